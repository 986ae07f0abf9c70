// Program tests of the setup screen: its layout, the line editor's keys, the help window,
// the two fields in turn, and the ends it offers.
#include "quillane_run.h"

namespace {

using namespace qtest;

const std::string kFarewell = "Thanks for using Quillane by Pellomar";

// Drives C and D on fixtures: A.TXT and B.DAT on C, D.TXT on D; E is not mapped.
struct SetupTree {
    TempDir c, d;
    SetupTree() {
        c.File("A.TXT", "a", Stamp());
        c.File("B.DAT", "b", Stamp());
        d.File("D.TXT", "d", Stamp());
    }
    RunResult Locate(const std::string& keys, const std::vector<std::string>& args = {}) {
        return Quillane(c, {args,
                            keys,
                            {{"DOS_DRIVES", "C=" + c.Path().string() + ";D=" + d.Path().string()}}});
    }
};

TEST(SetupScreenTest, TheScreenAsLaidOut) {
    SetupTree s;
    RunResult r = s.Locate("<dump> <Esc>");
    ExpectGolden(Dump(r, 1), "setup.txt");
    // Esc in the drive field ends the program.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Line(progtest::Final(r), 1), kFarewell);
}

TEST(SetupScreenTest, TheHelpWindowAndTheScreenItLeavesBehind) {
    SetupTree s;
    RunResult r = s.Locate("<dump> <F1> <dump> \"z\" <dump> <Esc>");
    ExpectGolden(Dump(r, 2), "help.txt");
    EXPECT_EQ(Whole(Dump(r, 3)), Whole(Dump(r, 1))) << "the key closing the help is not typed";

    // In the mask field, closed by an extended key: both of its codes are taken.
    r = s.Locate("<Enter> <dump> <F1> <Down> <dump> <Esc> <Esc>");
    EXPECT_EQ(Whole(Dump(r, 2)), Whole(Dump(r, 1)));
    EXPECT_EQ(r.exitCode, 0);
}

// The drive field after the keys: its 21 cells from column 29, and the cursor column.
TEST(LineEditorTest, KeysOfTheDriveField) {
    const std::string full = "\"DEFGHIJKLMNOPQRSTUV\" ";  // with the starting "C", 20 characters
    struct Case {
        std::string keys;
        const char* text;
        int cursor;
    };
    const Case cases[] = {
        {"", "C", 30},  // editing starts behind the text
        {"\",d\"", "C,D", 32},
        {"\"'\" \"`\" \"~\" <Ctrl-A> <key 127> <key 200> <Tab>", "C", 30},  // refused
        {"\"{|} !#&(\"", "C{|} !#&(", 38},
        {"\"\\x83\\xa0\"", "CAA", 32},     // accented letters with a plain capital are taken
        {"\"\\x84\\x81\\xa4\"", "C", 30},  // those with one of their own are not
        {"<Home>", "C", 29},
        {"<Home> \"x\"", "X", 30},  // typing overwrites
        {"<Home> \"ab\"", "AB", 31},
        // Letters whose codes are the second codes of F1, Home, Left, Right, End and Del.
        {"<Home> \";gkmos\"", ";GKMOS", 35},
        {"<Backspace>", "", 29},
        {"<Backspace> <Backspace>", "", 29},  // at the first column: refused
        {"<Left>", "C", 29},
        {"<Left> <Left>", "C", 29},
        {"<Left> <Del>", "", 29},
        {"<Del>", "C", 30},  // behind the last character: nothing to delete
        {"<Right>", "C", 30},
        {"<Home> <Right>", "C", 30},
        {"<Home> <End>", "C", 30},
        {"<Backspace> <End> <Right>", "", 29},
        {"<F2> <Up> <PgDn> <Alt-X>", "C", 30},
        {"\"de\" <Left> <Left> <Backspace>", "DE", 29},
        {"\"de\" <Home> <Right> <Del>", "CE", 30},
        {full, "CDEFGHIJKLMNOPQRSTUV", 49},
        {full + "\"W\"", "CDEFGHIJKLMNOPQRSTUV", 49},         // a full field takes nothing more
        {full + "<Home> \"Z\"", "CDEFGHIJKLMNOPQRSTUV", 29},  // not even over a character
        {full + "<Home> <End>", "CDEFGHIJKLMNOPQRSTUV", 49},
        {full + "<Right>", "CDEFGHIJKLMNOPQRSTUV", 49},
        {full + "<Del>", "CDEFGHIJKLMNOPQRSTUV", 49},
        {full + "<Backspace>", "CDEFGHIJKLMNOPQRSTU", 48},
        {full + "<Left> <Del>", "CDEFGHIJKLMNOPQRSTU", 48},
        {full + "<Home> <Del>", "DEFGHIJKLMNOPQRSTUV", 29},
        {full + "<Backspace> \"W\"", "CDEFGHIJKLMNOPQRSTUW", 49},
    };
    SetupTree s;
    for (const Case& c : cases) {
        RunResult r = s.Locate(c.keys + " <dump> <Esc>");
        Snapshot shot = Dump(r, 1);
        EXPECT_EQ(Line(shot, 11, 29, 21), c.text) << c.keys;
        EXPECT_EQ(Cursor(shot), std::to_string(c.cursor) + ",11") << c.keys;
        EXPECT_EQ(CursorShape(shot), "block") << c.keys;
        EXPECT_EQ(shot.Attr(11, 29), 113) << c.keys;
        EXPECT_EQ(shot.Attr(11, 49), 113) << c.keys;
        EXPECT_EQ(r.exitCode, 0) << c.keys;
    }
}

TEST(LineEditorTest, WhatEnterKeepsAndTheSearchUses) {
    SetupTree s;
    struct Case {
        std::string keys;
        const char* scanned;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"<Enter> <Enter>", " Drives Scanned: C ", {"A.TXT", "B.DAT"}},
        {"<Backspace> \"c,d\" <Enter> <Enter>", " Drives Scanned: C,D ", {"A.TXT", "B.DAT", "D.TXT"}},
        // Enter on an empty field keeps the text it started with.
        {"<Backspace> <Enter> <Backspace> <Backspace> <Backspace> <Enter>",
         " Drives Scanned: C ",
         {"A.TXT", "B.DAT"}},
        // Blanks around the masks are trimmed off.
        {"\"d\" <Enter> <Home> \" *.txt , b.* \" <Enter>",
         " Drives Scanned: C,D ",
         {"A.TXT", "B.DAT", "D.TXT"}},
        {"<Enter> <Home> \"b\" <Enter>", " Drives Scanned: C ", {"B.DAT"}},
    };
    for (const Case& c : cases) {
        RunResult r = s.Locate(c.keys + " " + kToTheEnd);
        Snapshot shot = Dump(r, 1);
        EXPECT_EQ(shot.Text(23, 4, static_cast<int>(std::string(c.scanned).size())), c.scanned)
            << c.keys;
        std::vector<std::string> names;
        for (const std::string& line : Results(shot)) names.push_back(line.substr(0, line.find('|')));
        EXPECT_EQ(names, c.found) << c.keys;
        EXPECT_EQ(r.exitCode, 0) << c.keys;
    }
}

TEST(SetupLoopTest, DriveFieldAndMaskFieldInTurn) {
    SetupTree s;
    RunResult r =
        s.Locate("<dump> <Enter> <dump> <Esc> <dump> <Backspace> \"d\" <Enter> <dump> <Enter> " +
                 std::string(kToTheEnd));
    const std::string driveBar = "  F1 - Help" + std::string(47, ' ') + "Esc - Exit Quillane";
    const std::string maskBar = "  F1 - Help" + std::string(39, ' ') + "Esc - Re-enter Drive String";
    const std::string drivePrompt =
        "    Enter the search drives and <Enter>. Seperate each drive with a COMMA.";
    const std::string maskPrompt =
        "      Enter the file masks and <Enter>. Seperate each mask with a COMMA.";

    Snapshot drives = Dump(r, 1);
    EXPECT_EQ(Line(drives, 25), driveBar);
    EXPECT_EQ(Line(drives, 23), drivePrompt);
    EXPECT_EQ(drives.Attr(25, 59), 116);
    EXPECT_EQ(drives.Attr(25, 63), 112);

    Snapshot masks = Dump(r, 2);
    EXPECT_EQ(Line(masks, 25), maskBar);
    EXPECT_EQ(masks.Attr(25, 51), 116);
    EXPECT_EQ(masks.Attr(25, 55), 112);
    EXPECT_EQ(Line(masks, 23), maskPrompt);
    EXPECT_EQ(Cursor(masks), "18,15");
    EXPECT_EQ(Line(masks, 15, 15, 51), "*.*");
    EXPECT_EQ(Line(masks, 11, 29, 21), "C") << "the drive field keeps its text";

    Snapshot back = Dump(r, 3);
    EXPECT_EQ(Line(back, 25), driveBar);
    EXPECT_EQ(back.Attr(25, 51), 112);
    EXPECT_EQ(Line(back, 23), drivePrompt);
    EXPECT_EQ(Cursor(back), "30,11");

    EXPECT_EQ(Line(Dump(r, 4), 25), maskBar);
    EXPECT_EQ(Dump(r, 5).Text(23, 4, 19), " Drives Scanned: D ");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(SetupLoopTest, EscInTheMaskFieldThenInTheDriveFieldEndsTheProgram) {
    SetupTree s;
    RunResult r = s.Locate("<Enter> <Esc> <Esc>");
    EXPECT_EQ(r.exitCode, 0);
    Snapshot end = progtest::Final(r);
    EXPECT_EQ(Line(end, 1), kFarewell);
    EXPECT_EQ(Line(end, 2), "");
    EXPECT_EQ(Cursor(end), "1,3");
}

TEST(SetupLoopTest, DrivesFromTheCommandLineCanStillBeEdited) {
    SetupTree s;
    RunResult r =
        s.Locate("<dump> <Esc> <dump> \"c\" <Enter> <Enter> " + std::string(kToTheEnd), {"/D=D"});
    Snapshot masks = Dump(r, 1);
    EXPECT_EQ(Cursor(masks), "18,15");
    EXPECT_EQ(Line(masks, 11, 28, 23), "") << "the drive field is not shown first";
    Snapshot drives = Dump(r, 2);
    EXPECT_EQ(Line(drives, 11, 29, 21), "D");
    EXPECT_EQ(Cursor(drives), "30,11");
    EXPECT_EQ(Dump(r, 3).Text(23, 4, 21), " Drives Scanned: D,C ");
}

TEST(SetupLoopTest, ADriveTextLongerThanTheFieldIsShownWholeAndTakesNoMore) {
    SetupTree s;
    const std::string drives = "CDCDCDCDCDCDCDCDCDCDCDCD";  // 24 characters, 20 fit the field
    RunResult r = s.Locate(
        "<Esc> <dump> \"E\" <End> \"E\" <dump> <Backspace> <dump> <Enter> <Enter> "
        "<until \"- Continue\"> <Enter> " +
            std::string(kToTheEnd),
        {"/D=" + drives});
    EXPECT_EQ(Dump(r, 1).Text(11, 29, 24), drives);
    EXPECT_EQ(Cursor(Dump(r, 1)), "49,11");
    EXPECT_EQ(Dump(r, 2).Text(11, 29, 24), drives);
    EXPECT_EQ(Dump(r, 3).Text(11, 29, 23), "CDCDCDCDCDCDCDCDCDCCDCD");
    EXPECT_EQ(Cursor(Dump(r, 3)), "48,11");
    EXPECT_EQ(r.exitCode, 0);
    // 23 drives searched: C and D in turn.
    std::string scanned = " Drives Scanned: C";
    for (int i = 1; i < 23; ++i) scanned += i % 2 ? ",D" : ",C";
    EXPECT_EQ(Dump(r, 4).Text(23, 4, 27), scanned.substr(0, 27));
}

// The editor takes at most 60 characters of its starting text: a longer mask text from the
// command line is shown whole, but Enter keeps only its first 60.
TEST(SetupLoopTest, EnterKeepsTheFirstSixtyCharactersOfALongerMaskText) {
    SetupTree s;
    std::string masks;
    for (int i = 0; i < 4; ++i) masks += "ZZZZZZZZ.ZZZ,";
    masks += "A.TXT,ZZ";  // up to character 60
    ASSERT_EQ(60u, masks.size());
    masks += ",B.DAT,ZZZ";  // characters 61 to 70
    RunResult r = s.Locate("<Enter> <dump> <Enter> " + std::string(kToTheEnd), {"/M=" + masks});
    EXPECT_EQ(Dump(r, 1).Text(15, 15, 66), masks.substr(0, 66)) << "shown whole";
    EXPECT_EQ(Dump(r, 1).Text(16, 1, 4), masks.substr(66)) << "shown whole";
    EXPECT_EQ(Results(Dump(r, 2)), (std::vector<std::string>{"A.TXT|C:\\|01/04/03|09:05.08"}));
    EXPECT_EQ(r.exitCode, 0);
}

// What the line editor leaves on the screen, cell by cell against a screen of the same
// field holding a short text: cells that a long text covered and a shorter one does not
// show the setup screen again (pattern, frame, shadow), and nothing else differs but the
// field's own cells and the text.
TEST(LineEditorTest, AShorterTextLeavesNothingOfTheLongerOneBehind) {
    // 60 characters the editor takes, then 11 it only shows: the text runs into row 16.
    const std::string masks = "*." + std::string(53, '1') + "22222" + std::string(11, '3');
    std::string drives;
    for (int i = 0; i < 30; ++i) drives += "CD";  // runs into row 12
    auto keys = [](const std::string& key, int n) {
        std::string k;
        for (int i = 0; i < n; ++i) k += key + " ";
        return k;
    };
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string keys;  // from the start of the field being edited
        int column, row, maximum;
        std::string text;  // the field's text at the dump
    };
    // Editing starts behind the field's last cell, so Backspace takes characters 50, 49, ...
    const std::string ones = "*." + std::string(50, '1') + "22222";
    const Case cases[] = {
        {"three Backspaces", {"/M=" + masks}, keys("<Backspace>", 3), 15, 15, 50, ones},
        {"back into the field",
         {"/M=" + masks},
         keys("<Backspace>", 21),
         15,
         15,
         50,
         "*." + std::string(32, '1') + "22222"},
        {"Del at the start", {"/M=" + masks}, "<Home> " + keys("<Del>", 3), 15, 15, 50, masks.substr(3, 57)},
        {"after the help window", {"/M=" + masks}, "<F1> <Space> " + keys("<Backspace>", 3), 15, 15, 50, ones},
        {"again after Esc",
         {"/M=" + masks},
         "<Backspace> <Esc> <Enter> " + keys("<Backspace>", 3),
         15,
         15,
         50,
         ones},
        {"the drive field",
         {"/D=" + drives},
         "<Esc> " + keys("<Backspace>", 20),
         29,
         11,
         20,
         drives.substr(20)},
    };
    SetupTree s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool maskField = c.row == 15;
        // The same field with its short default text, reached the same way.
        Snapshot want =
            Dump(s.Locate(maskField ? "<Enter> <dump> <Esc> <Esc>" : "<Esc> <dump> <Esc>",
                          maskField ? std::vector<std::string>{} : std::vector<std::string>{"/D=D"}),
                 1);
        RunResult r = s.Locate((maskField ? "<Enter> " : "") + c.keys + " <dump> <Esc>" +
                                   (maskField ? " <Esc>" : ""),
                               c.args);
        EXPECT_EQ(r.exitCode, 0);
        Snapshot got = Dump(r, 1);
        const int start = (c.row - 1) * 80 + c.column - 1;
        const int length = static_cast<int>(c.text.size());
        for (int cell = 0; cell < 80 * 25; ++cell) {
            int row = cell / 80 + 1, col = cell % 80 + 1;
            if (cell >= start && cell < start + length) {
                EXPECT_EQ(got.Text(row, col, 1), c.text.substr(static_cast<std::size_t>(cell - start), 1))
                    << row << "," << col;
                EXPECT_EQ(got.Attr(row, col), 113) << row << "," << col;
            } else if (cell < start || cell > start + c.maximum) {
                EXPECT_EQ(got.Text(row, col, 1), want.Text(row, col, 1)) << row << "," << col;
                EXPECT_EQ(got.Attr(row, col), want.Attr(row, col)) << row << "," << col;
            }
        }
    }
}

}  // namespace
