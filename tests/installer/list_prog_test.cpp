// Program tests of the command list screen and the prompt that ends it.
#include "installer_run.h"

namespace {

using namespace itest;

// --- the list screen ----------------------------------------------------------------

TEST_F(InstallerTest, ListScreenLayoutAndColours) {
    Target(kLayout);
    RunResult r = Run("<dump> <Esc> \"q\"");
    auto shots = Shots(r, 0);
    // A run gives one snapshot for each <dump> key and a last one of the screen at its end.
    ASSERT_EQ(2u, shots.size());
    ExpectGolden(r.screen, 1, "list_screen.txt");
    const Snapshot& s = shots[0];
    // The header gives the cursor as column,row, while Text and Attr take the row first. Column 31
    // is where the first key field starts, after the 27 columns of the name and the 3 of "P: ".
    EXPECT_EQ("mode 3 cursor 31,4 underline", s.header);
    EXPECT_EQ(kTitle, s.Text(1));
    EXPECT_EQ(std::string(7, ' '), s.Text(2, 1, 7));
    EXPECT_EQ(kListHelp, s.Text(2, 8, 67));
    EXPECT_EQ(Repeat("═", 80), s.Text(3));
    // The widths add up to the full row: 27 + 3 + 22 + 4 + 23 + 1 = 80. The first key field
    // therefore covers columns 31 to 52 and the second 57 to 79.
    EXPECT_EQ(Pad("Character left", 27) + "P: " + Pad("<Lft>", 22) + " S: " + Pad("<CtrlS>", 23) + " ",
              s.Text(4));
    EXPECT_EQ(Repeat("─", 80), s.Text(14));  // position 11, a separator
    EXPECT_EQ(Pad("Cursor to left side", 27) + "P:", s.Text(15, 1, 29));
    EXPECT_EQ(Pad("New line", 27) + "P: <CtrlM>", s.Text(25, 1, 37));
    // The key too long for its field shows its first 22 characters.
    EXPECT_EQ("<CtrlK><ShiftTab><Shif", s.Text(21, 31, 22));
    for (int row : {1, 2, 3, 14}) {
        for (int col : {1, 40, 80}) EXPECT_EQ(0x0B, s.Attr(row, col)) << row << "," << col;
    }
    for (int col : {1, 27, 28, 29, 30, 53, 54, 56, 80}) EXPECT_EQ(0x0B, s.Attr(4, col)) << col;
    // These are the first and last columns of both fields. "<Lft>" fills only 5 of 22 columns, so
    // column 52 shows that the padding has the field's colour too.
    for (int col : {31, 52, 57, 79}) EXPECT_EQ(0x0F, s.Attr(4, col)) << col;
}

TEST_F(InstallerTest, MonochromeScheme) {
    Target(kLayout);
    auto shots = Shots(Run("<dump> <Esc> \"q\"", "mono"), 0);
    ASSERT_EQ(2u, shots.size());
    const Snapshot& s = shots[0];
    // rfind with position 0 matches only at the start, so this checks the mode and leaves the
    // cursor part of the header open.
    EXPECT_EQ(0, s.header.rfind("mode 7 ", 0)) << s.header;
    EXPECT_EQ(kTitle, s.Text(1));
    EXPECT_EQ(0x0F, s.Attr(1, 1));
    EXPECT_EQ(0x0F, s.Attr(4, 1));
    EXPECT_EQ(0x07, s.Attr(4, 31));
}

TEST_F(InstallerTest, MovingAndPaging) {
    Target(kLayout);
    auto repeat = [](const std::string& key, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += key + " ";
        return s;
    };
    // The list shows 22 positions, on rows 4 to 25. A page is 21 positions, so one line carries
    // over: the second <PgDn> brings "New line" from row 25 to row 4. The third is cut short by
    // the list's end, or "Set marker 1" would be on row 4. With 23 <Up> and 10 <Down> after two
    // pages the cursor goes from position 43 to 20 and then 30, and <PgUp> puts position 9, "Page
    // up", on row 4. <End> goes to the second column and <Home> to the first, but neither changes
    // the column when the cursor is already on that line.
    struct Case {
        std::string keys;
        const char* cursor;
        const char* row4;   // command name on row 4
        const char* row25;  // and on row 25 (empty: not checked)
    } cases[] = {
        {"", "31,4", "Character left", "New line"},
        {"<Up>", "31,4", "Character left", "New line"},
        {"<Down>", "31,5", "Character left", ""},
        {repeat("<Down>", 21), "31,25", "Character left", "New line"},
        {repeat("<Down>", 22), "31,25", "Character right", "Insert line"},
        {"<Right>", "57,4", "Character left", ""},
        {"<Right> <Left>", "31,4", "Character left", ""},
        {"<PgDn>", "31,25", "Character left", "New line"},
        {"<PgDn> <PgDn>", "31,25", "New line", "Set marker 1"},
        {"<PgDn> <PgDn> <PgDn>", "31,25", "Print marked block", "Insert control char"},
        {"<PgDn> <PgDn> <PgDn> <PgDn>", "31,25", "Print marked block", "Insert control char"},
        {"<End>", "57,25", "Print marked block", "Insert control char"},
        {"<End> <Down>", "57,25", "Print marked block", "Insert control char"},
        {"<End> <Home>", "31,4", "Character left", "New line"},
        {"<Right> <Home>", "57,4", "Character left", ""},
        {"<End> <Left> <End>", "31,25", "Print marked block", ""},
        {"<PgDn> <PgDn> " + repeat("<Up>", 23) + repeat("<Down>", 10), "31,14",
         "Previous cursor position", ""},
        {"<PgDn> <PgDn> " + repeat("<Up>", 23) + repeat("<Down>", 10) + "<PgUp>", "31,4", "Page up",
         ""},
        {"<PgDn> <PgDn> " + repeat("<Up>", 21) + "<PgUp>", "31,4", "Character left", "New line"},
        {"<PgDn> <PgDn> <PgUp>", "31,4", "New line", "Set marker 1"},
        // The control keys of the same moves.
        {"<Ctrl-X>", "31,5", "Character left", ""},
        {"<Ctrl-Z> <Ctrl-E>", "31,4", "Character left", ""},
        {"<Ctrl-X> <Ctrl-W>", "31,4", "Character left", ""},
        {"<Ctrl-D>", "57,4", "Character left", ""},
        {"<Ctrl-D> <Ctrl-S>", "31,4", "Character left", ""},
        {"<Ctrl-C> <Ctrl-C>", "31,25", "New line", ""},
        {"<Ctrl-C> <Ctrl-C> <Ctrl-R>", "31,4", "New line", ""},
        {"<Ctrl-B>", "57,25", "Print marked block", ""},
        {"<Ctrl-B> <Ctrl-T>", "31,4", "Character left", ""},
        // Extended keys whose scan codes equal those codes.
        {"<Alt-O>", "31,5", "Character left", ""},
        {"<ext 26>", "31,5", "Character left", ""},
        {"<Alt-O> <Alt-I>", "31,4", "Character left", ""},
        {"<Right> <Alt-R>", "31,4", "Character left", ""},
        {"<ext 3> <ext 3>", "31,25", "New line", ""},
        {"<PgDn> <PgDn> <Alt-E>", "31,4", "New line", ""},
        {"<End> <Alt-T>", "31,4", "Character left", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The target is made once for all cases, because each run quits with "q" and leaves the
        // file as it was. Alt-O has scan code 24, the code of Ctrl-X, so both must move down.
        auto shots = Shots(Run(c.keys + " <dump> <Esc> \"q\""), 0);
        if (!Count(shots, 2)) continue;
        const Snapshot& s = shots[0];
        EXPECT_EQ(c.cursor, Cursor(s));
        EXPECT_EQ(Pad(c.row4, 27), s.Text(4, 1, 27));
        if (*c.row25) {
            EXPECT_EQ(Pad(c.row25, 27), s.Text(25, 1, 27));
        }
    }
}

TEST_F(InstallerTest, KeysWithoutEffectOnTheList) {
    Target(kLayout);
    // Letters that mean something in the key editor or at the prompt must do nothing here. F9 is
    // among the keys because its scan code, 67, is the code of "C".
    auto shots = Shots(Run("<dump> \"c\" \"C\" <F9> <ext 1> \"x\" \"W\" <Tab> <Ctrl-A> <Ctrl-F> "
                           "<Ctrl-H> <F1> <dump> <Esc> \"q\""),
                       0);
    ASSERT_EQ(3u, shots.size());
    EXPECT_EQ(Cells(shots[0]), Cells(shots[1]));
    // The header holds the cursor, so this catches a move that changes no cell.
    EXPECT_EQ(shots[0].header, shots[1].header);
}

TEST_F(InstallerTest, EnterOnASeparatorDoesNothing) {
    Target(kLayout);
    std::string tenDown;
    // Ten steps from position 1 reach position 11, the separator on row 14. The cursor does stop
    // on separators.
    for (int i = 0; i < 10; ++i) tenDown += "<Down> ";
    auto shots = Shots(Run("<dump> " + tenDown + "<Enter> <dump> <Down> <dump> <Esc> \"q\""), 0);
    ASSERT_EQ(4u, shots.size());
    EXPECT_EQ("31,14", Cursor(shots[1]));
    // The list's help line is still shown, so Enter did not open the key editor. The <Down> that
    // follows then moves to row 15, as it does in the list.
    EXPECT_EQ(kListHelp, shots[1].Text(2, 8, 67));
    EXPECT_EQ(Cells(shots[0]), Cells(shots[1]));
    EXPECT_EQ("31,15", Cursor(shots[2]));
}

TEST_F(InstallerTest, RestoreAndInsBringBackTheDefaults) {
    // The scan code of Ins, 82, is the code of the letter R, so both keys must restore.
    for (const char* restore : {"\"r\"", "<Ins>"}) {
        SCOPED_TRACE(restore);
        Target(kLayout);
        // The first key of row 4 is cleared and accepted empty, then the second key of row 5
        // becomes F3. The run is in monochrome, where a changed key has attribute 0F and an
        // unchanged one 07; in colour an unchanged key already has 0F.
        auto shots = Shots(Run(std::string("<Enter> \"C\" <Enter> <Down> <Right> <Enter> \"C\" <F3> "
                                           "<Enter> <dump> ") +
                                   restore + " <dump> <Esc> \"q\"",
                               "mono"),
                           0);
        if (!Count(shots, 3)) continue;
        EXPECT_EQ(std::string(22, ' '), shots[0].Text(4, 31, 22));
        EXPECT_EQ(0x0F, shots[0].Attr(4, 31));  // changed
        EXPECT_EQ(Pad("<F3>", 23), shots[0].Text(5, 57, 23));
        const Snapshot& s = shots[1];
        EXPECT_EQ(Pad("<Lft>", 22), s.Text(4, 31, 22));
        EXPECT_EQ(Pad("<CtrlD>", 23), s.Text(5, 57, 23));
        EXPECT_EQ(0x07, s.Attr(4, 31));
        EXPECT_EQ(0x07, s.Attr(5, 57));
        // One restore brings back both keys, not just the one under the cursor, and the cursor
        // stays where it was.
        EXPECT_EQ("57,5", Cursor(s));
    }
}

// --- the prompt ---------------------------------------------------------------------

TEST_F(InstallerTest, QuitLeavesTheTargetAsItWas) {
    // The third case gives the prompt keys it must refuse before it accepts "q". The last one
    // accepts a changed key in the editor and then quits, so the change must be dropped and not
    // written.
    struct Case {
        const char* keys;
    } cases[] = {
        {"<Esc> \"q\""},
        {"<Esc> \"Q\""},
        {"<Esc> \"x\" <F1> <Enter> \"q\""},
        {"<Esc> <PgDn>"},    // scan code 81, "Q"
        {"<ext 27> \"q\""},  // Alt-] leaves the list like Esc
        {"<Enter> \"C\" <F2> <Enter> <Esc> \"q\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string before = Target(kLayout);
        // No case has a <dump>, so the only snapshot is the one at the end: a cleared screen with
        // the cursor at home.
        auto shots = Shots(Run(c.keys), 0);
        if (!Count(shots, 1)) continue;
        const Snapshot& s = shots[0];
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), s.Text(row)) << row;
        EXPECT_EQ("1,1", Cursor(s));
        // The attributes of a row are text with two hex digits for each cell, so 80 cells of 07
        // make 160 characters.
        for (const std::string& attrs : s.attrs) EXPECT_EQ(Repeat("07", 80), attrs);
        EXPECT_EQ(before, TargetBytes());
    }
}

TEST_F(InstallerTest, PromptRowsAndRefusedKeys) {
    Target(kLayout);
    auto shots = Shots(Run("<Esc> <dump> \"x\" <F1> <dump> \"q\""), 0);
    ASSERT_EQ(3u, shots.size());
    // The refused keys "x" and F1 come between the two dumps, so the same checks on both show that
    // they are neither echoed nor move the cursor.
    for (const Snapshot& s : {shots[0], shots[1]}) {
        EXPECT_EQ(Pad("W to install keyboard, Q to quit: ", 80), s.Text(1));
        EXPECT_EQ(std::string(80, ' '), s.Text(2));
        EXPECT_EQ(0x0F, s.Attr(1, 1));
        EXPECT_EQ(0x0F, s.Attr(2, 40));
        // The prompt is 34 characters long with its trailing space, so the cursor waits in column
        // 35.
        EXPECT_EQ("35,1", Cursor(s));
        EXPECT_EQ(Repeat("═", 80), s.Text(3));  // the list below stays
        EXPECT_EQ(Pad("Character left", 27), s.Text(4, 1, 27));
    }
}

}  // namespace
