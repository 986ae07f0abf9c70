// Program tests of the keyboard installer: the real binary in the key-script back end on
// target files made by mkqexe, with snapshots, the target's bytes and exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "golden.h"
#include "progrun.h"
#include "tmuxpane.h"

namespace {

namespace fs = std::filesystem;
using progtest::RunResult;
using progtest::Snapshot;
using tmuxpane::Quote;

// A small layout of our own, with a key too long for its field, keys in both columns, a
// slot without a command, and characters above 127.
const std::string kLayout = R"(New line: ^M
Character left: <Lft> | ^S
Character right: <Rgt> | ^D
Word left: <CtrlLft> | ^G <Lft>
Word right: <CtrlRgt> | ^G <Rgt>
Line up: <Up> | ^E
Line down: <Dn>
Page up: <PgUp>
Page down: <PgDn>
Top of block: ^K <ShiftTab> <ShiftTab>
Bottom of block: <Esc> ^K | <AltB>
Begin block: ^K b | <F7>
End block: ^K k | <F8>
Find pattern: ^Q f | <AltF>
Exit editor: ^K x | <AltX>
17: ^G ^G
Insert control char: ^P | x80 xE1
)";

const std::string kListHelp =
    "↑-↓-scroll  PgUp-PgDn-page  ◄┘-modify  R-restore defaults  ESC-exit";
const std::string kEditHelp =
    "←-backspace  C-clear  R-restore  ◄┘-accept edit  <Scroll Lock> literal";

std::string Repeat(const std::string& glyph, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
}

const std::string kTitle = Repeat("═", 30) + " Installing: Q.EXE " + Repeat("═", 31);

std::string Pad(const std::string& ascii, std::size_t width) {
    return ascii + std::string(width > ascii.size() ? width - ascii.size() : 0, ' ');
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// "COL,ROW" of a snapshot's cursor.
std::string Cursor(const Snapshot& s) {
    std::size_t at = s.header.find("cursor ");
    if (at == std::string::npos) return {};
    std::size_t end = s.header.find(' ', at + 7);
    return s.header.substr(at + 7, end - at - 7);
}

// Every row's text and attributes, for comparing two screens.
std::string Whole(const Snapshot& s) {
    std::string all;
    for (const auto& r : s.rows) all += r + "\n";
    for (const auto& a : s.attrs) all += a + "\n";
    return all;
}

// The number of snapshots a case gave; in a table of cases a miss goes on to the next case.
bool Count(const std::vector<Snapshot>& shots, std::size_t n) {
    EXPECT_EQ(n, shots.size());
    return shots.size() == n;
}

class InstallerTest : public ::testing::Test {
protected:
    // Bytes of a target made by mkqexe from a layout and options.
    std::string Make(const std::string& layout, const std::vector<std::string>& options = {}) {
        fs::path layoutFile = scratch_.Path() / "layout.txt";
        fs::path out = scratch_.Path() / "made.bin";
        std::ofstream(layoutFile, std::ios::binary) << layout;
        std::string command = Quote(MKQEXE_BIN) + " --layout " + Quote(layoutFile.string());
        for (const std::string& o : options) command += " " + o;
        command += " " + Quote(out.string());
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return progtest::ReadFile(out);
    }
    // Puts a target made by mkqexe as Q.EXE on drive C and gives its bytes.
    std::string Target(const std::string& layout, const std::vector<std::string>& options = {}) {
        std::string bytes = Make(layout, options);
        drive_.File("Q.EXE", bytes);
        return bytes;
    }
    std::string TargetBytes() const { return progtest::ReadFile(drive_.Path() / "Q.EXE"); }

    RunResult Run(const std::string& keys, const std::string& video = "color") {
        progtest::RunOptions o;
        o.program = INSTALLER_BIN;
        o.keys = keys;
        o.cwd = drive_.Path();
        o.env["DOS_DRIVES"] = "C=" + drive_.Path().string();
        o.env["DOS_VIDEO"] = video;
        o.env["DOS_ADAPTER"] = video == "mono" ? "mda" : "vga";
        return progtest::Run(o);
    }
    // The snapshots of a run that ended with the exit code.
    std::vector<Snapshot> Shots(const RunResult& r, int exitCode) {
        EXPECT_EQ(exitCode, r.exitCode) << r.err;
        return progtest::ParseSnapshots(r.screen);
    }

    progtest::TempDir drive_;
    progtest::TempDir scratch_;
};

// --- start-up failures --------------------------------------------------------------

TEST_F(InstallerTest, EveryFailureEndsWithItsMessageAndExitCode1) {
    struct Case {
        const char* what;
        std::vector<std::string> options;  // empty with noFile: no Q.EXE at all
        bool noFile;
        bool readOnly;
        std::string message;
    } cases[] = {
        {"missing target", {}, true, false, "Executable file Q.EXE not found"},
        {"read-only target", {}, false, true, "Executable file Q.EXE not found"},
        {"no marker", {"--no-marker"}, false, false, "Unable to locate keyboard installation area"},
        {"no marker in a long file", {"--no-marker", "--at", "150000"}, false, false,
         "Unable to locate keyboard installation area"},
        {"area cut short", {"--cut", "633"}, false, false, "I/O error reading fromQ.EXE"},
        {"only the marker", {"--cut", "0"}, false, false, "I/O error reading fromQ.EXE"},
        {"ListSize 299", {"--list-size", "299"}, false, false,
         "Command list is wrong size. Q.EXE may be corrupted."},
        {"ListSize 301", {"--list-size", "301"}, false, false,
         "Command list is wrong size. Q.EXE may be corrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(drive_.Path() / "Q.EXE");
        std::string before;
        if (!c.noFile) before = Target(kLayout, c.options);
        if (c.readOnly) fs::permissions(drive_.Path() / "Q.EXE", fs::perms(0444));
        RunResult r = Run("");
        auto shots = Shots(r, 1);
        if (!Count(shots, 1)) continue;
        const Snapshot& s = shots.back();
        EXPECT_EQ(std::string(80, ' '), s.Text(1));
        EXPECT_EQ(Pad(c.message, 80), s.Text(2));
        EXPECT_EQ(std::string(80, ' '), s.Text(3));
        EXPECT_EQ("1,3", Cursor(s));
        EXPECT_EQ(0x07, s.Attr(2, 1));
        if (!c.noFile) {
            EXPECT_EQ(before, TargetBytes());
        }
        if (c.readOnly) fs::permissions(drive_.Path() / "Q.EXE", fs::perms(0644));
    }
}

TEST_F(InstallerTest, ShortAndEmptyFilesHaveNoArea) {
    for (std::string bytes : {std::string(), std::string(20, 'D'), std::string("DEREDO ZEVURU")}) {
        drive_.File("Q.EXE", bytes);
        RunResult r = Run("");
        auto shots = Shots(r, 1);
        ASSERT_FALSE(shots.empty());
        EXPECT_EQ(Pad("Unable to locate keyboard installation area", 80), shots.back().Text(2));
    }
}

TEST_F(InstallerTest, DirectoryNamedLikeTheTargetIsNotOpened) {
    drive_.Dir("Q.EXE");
    auto shots = Shots(Run(""), 1);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(Pad("Executable file Q.EXE not found", 80), shots.back().Text(2));
}

// --- finding the area ---------------------------------------------------------------

// "W" without edits rewrites both lists in their normal form at the area offset; made with
// a tail fill, the file must come out as mkqexe makes it with a zero tail, byte for byte.
TEST_F(InstallerTest, AreaFoundWhereverTheMarkerLies) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"at the file's start", {"--at", "0"}},
        {"across the first window's end", {"--at", "65509"}},
        {"ending at the first window's end", {"--at", "65488"}},
        {"one byte before the window's end", {"--at", "65487"}},
        {"area running past the window", {"--at", "65388"}},
        {"across the second window's end", {"--at", "130990"}},
        {"in the fourth window", {"--at", "200000"}},
        {"area ending the file", {"--at", "70000", "--trailer", "0"}},
        {"first of two markers", {"--at", "1000", "--second-marker", "3000"}},
        {"first of two, across windows", {"--at", "65500", "--second-marker", "66300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> dirty = c.options;
        dirty.insert(dirty.end(), {"--tail-fill", "EE"});
        std::string before = Target(kLayout, dirty);
        std::string expected = Make(kLayout, c.options);
        ASSERT_NE(before, expected);
        auto shots = Shots(Run("<dump> <Esc> \"W\""), 0);
        if (!Count(shots, 2)) continue;
        // The keys come from the area: the primary list lies at its offset 334.
        EXPECT_EQ(Pad("<Lft>", 22), shots[0].Text(4, 31, 22));
        EXPECT_EQ(Pad("<CtrlS>", 23), shots[0].Text(4, 57, 23));
        EXPECT_EQ(expected, TargetBytes());
    }
}

TEST_F(InstallerTest, MarkerBeforeTheOtherIsTheOneUsed) {
    // The area with empty lists comes first here.
    Target(kLayout, {"--at", "3000", "--second-marker", "100"});
    auto shots = Shots(Run("<dump> <Esc> \"q\""), 0);
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(std::string(22, ' '), shots[0].Text(4, 31, 22));
}

// --- the list screen ----------------------------------------------------------------

std::string GoldenPath(const std::string& name) { return std::string(GOLDEN_DIR) + "/" + name; }

// The dump with that number, as the back end wrote it.
std::string DumpBlock(const std::string& screen, int number) {
    std::string head = "=== screen dump " + std::to_string(number) + "\n";
    std::size_t at = screen.find(head);
    if (at == std::string::npos) return {};
    std::size_t end = screen.find("=== end\n", at);
    return screen.substr(at, end + 8 - at);
}

// Compares a dump with a golden file kept beside the tests (QUILLANE_UPDATE_GOLDEN=1
// rewrites it).
void ExpectGolden(const std::string& screen, int dump, const std::string& name) {
    std::string block = DumpBlock(screen, dump);
    ASSERT_FALSE(block.empty()) << "no dump " << dump;
    golden::Expect(block, GoldenPath(name));
}

TEST_F(InstallerTest, ListScreenLayoutAndColours) {
    Target(kLayout);
    RunResult r = Run("<dump> <Esc> \"q\"");
    auto shots = Shots(r, 0);
    ASSERT_EQ(2u, shots.size());
    ExpectGolden(r.screen, 1, "list_screen.txt");
    const Snapshot& s = shots[0];
    EXPECT_EQ("mode 3 cursor 31,4 underline", s.header);
    EXPECT_EQ(kTitle, s.Text(1));
    EXPECT_EQ(std::string(7, ' '), s.Text(2, 1, 7));
    EXPECT_EQ(kListHelp, s.Text(2, 8, 67));
    EXPECT_EQ(Repeat("═", 80), s.Text(3));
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
    for (int col : {31, 52, 57, 79}) EXPECT_EQ(0x0F, s.Attr(4, col)) << col;
}

TEST_F(InstallerTest, MonochromeScheme) {
    Target(kLayout);
    auto shots = Shots(Run("<dump> <Esc> \"q\"", "mono"), 0);
    ASSERT_EQ(2u, shots.size());
    const Snapshot& s = shots[0];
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
        {"<PgDn> <PgDn> " + repeat("<Up>", 23) + repeat("<Down>", 10) + "<PgUp>", "31,4",
         "Page up", ""},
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
    auto shots = Shots(Run("<dump> \"c\" \"C\" <F9> <ext 1> \"x\" \"W\" <Tab> <Ctrl-A> <Ctrl-F> "
                           "<Ctrl-H> <F1> <dump> <Esc> \"q\""),
                       0);
    ASSERT_EQ(3u, shots.size());
    EXPECT_EQ(Whole(shots[0]), Whole(shots[1]));
    EXPECT_EQ(shots[0].header, shots[1].header);
}

TEST_F(InstallerTest, EnterOnASeparatorDoesNothing) {
    Target(kLayout);
    std::string tenDown;
    for (int i = 0; i < 10; ++i) tenDown += "<Down> ";
    auto shots = Shots(Run("<dump> " + tenDown + "<Enter> <dump> <Down> <dump> <Esc> \"q\""), 0);
    ASSERT_EQ(4u, shots.size());
    EXPECT_EQ("31,14", Cursor(shots[1]));
    EXPECT_EQ(kListHelp, shots[1].Text(2, 8, 67));
    EXPECT_EQ(Whole(shots[0]), Whole(shots[1]));
    EXPECT_EQ("31,15", Cursor(shots[2]));
}

TEST_F(InstallerTest, RestoreAndInsBringBackTheDefaults) {
    for (const char* restore : {"\"r\"", "<Ins>"}) {
        SCOPED_TRACE(restore);
        Target(kLayout);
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
        EXPECT_EQ("57,5", Cursor(s));
    }
}

// --- the prompt ---------------------------------------------------------------------

TEST_F(InstallerTest, QuitLeavesTheTargetAsItWas) {
    struct Case {
        const char* keys;
    } cases[] = {
        {"<Esc> \"q\""},
        {"<Esc> \"Q\""},
        {"<Esc> \"x\" <F1> <Enter> \"q\""},
        {"<Esc> <PgDn>"},        // scan code 81, "Q"
        {"<ext 27> \"q\""},      // Alt-] leaves the list like Esc
        {"<Enter> \"C\" <F2> <Enter> <Esc> \"q\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string before = Target(kLayout);
        auto shots = Shots(Run(c.keys), 0);
        if (!Count(shots, 1)) continue;
        const Snapshot& s = shots[0];
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(std::string(80, ' '), s.Text(row)) << row;
        EXPECT_EQ("1,1", Cursor(s));
        for (const std::string& attrs : s.attrs) EXPECT_EQ(Repeat("07", 80), attrs);
        EXPECT_EQ(before, TargetBytes());
    }
}

TEST_F(InstallerTest, PromptRowsAndRefusedKeys) {
    Target(kLayout);
    auto shots = Shots(Run("<Esc> <dump> \"x\" <F1> <dump> \"q\""), 0);
    ASSERT_EQ(3u, shots.size());
    for (const Snapshot& s : {shots[0], shots[1]}) {
        EXPECT_EQ(Pad("W to install keyboard, Q to quit: ", 80), s.Text(1));
        EXPECT_EQ(std::string(80, ' '), s.Text(2));
        EXPECT_EQ(0x0F, s.Attr(1, 1));
        EXPECT_EQ(0x0F, s.Attr(2, 40));
        EXPECT_EQ("35,1", Cursor(s));
        EXPECT_EQ(Repeat("═", 80), s.Text(3));  // the list below stays
        EXPECT_EQ(Pad("Character left", 27), s.Text(4, 1, 27));
    }
}

// --- the key editor -----------------------------------------------------------------

TEST_F(InstallerTest, KeyEditorScreen) {
    Target(kLayout);
    // The wait lets the editor draw its mode indicator before the dump.
    RunResult r = Run("<Enter> <wait 10> <dump> <Enter> <Esc> \"q\"");
    auto shots = Shots(r, 0);
    ASSERT_EQ(2u, shots.size());
    ExpectGolden(r.screen, 1, "key_editor.txt");
    const Snapshot& s = shots[0];
    EXPECT_EQ("36,4", Cursor(s));
    EXPECT_EQ(std::string(5, ' '), s.Text(2, 1, 5));
    EXPECT_EQ(kEditHelp, s.Text(2, 6, 70));
    for (int col : {1, 6, 80}) EXPECT_EQ(0x3F, s.Attr(2, col));
    EXPECT_EQ("Command", s.Text(1, 70, 7));
    EXPECT_EQ(0x0F, s.Attr(1, 70));
    EXPECT_EQ(Repeat("═", 4), s.Text(1, 77, 4));
    EXPECT_EQ(Pad("<Lft>", 22), s.Text(4, 31, 22));
    for (int col : {31, 52}) EXPECT_EQ(0x3F, s.Attr(4, col));
    EXPECT_EQ(0x0F, s.Attr(4, 57));
}

TEST_F(InstallerTest, RecordingKeys) {
    Target(kLayout);
    struct Case {
        std::string keys;  // typed into the primary of "Character left" (<Lft>, 2 bytes)
        std::string text;  // the sequence's whole text; the field shows 22 characters
        bool literal;
    } cases[] = {
        {"\"C\"", "", false},
        {"\"C\" <F2>", "<F2>", false},
        {"\"C\" \"12345\" <F1>", "12345", false},
        {"\"C\" \"12345\" <F1> \"6\"", "123456", false},
        {"\"C\" \"123456\" \"7\" <F1> <Tab>", "123456", false},
        {"\"C\" \"1234\" <F1>", "1234<F1>", false},
        {"<F1> <F2> \"1\"", "<Lft><F1><F2>", false},
        {"\"C\" <F1> \"1\" <Backspace>", "<F1>", false},
        {"\"C\" <F1> \"1\" <Backspace> <Backspace>", "", false},
        {"\"C\" <F1> \"1\" <Backspace> <Backspace> <Backspace>", "", false},
        {"\"W?\" <Space> \"a\\x82\"", "<Lft>", false},
        {"\"7\" <Tab> <Ctrl-K>", "<Lft>7<CtrlI><CtrlK>", false},
        {"\"09\" <Ctrl-Backspace>", "<Lft>09<CtrlBks>", false},
        {"\"c\"", "", false},
        {"\"c\" <F5> \"r\"", "<Lft>", false},
        {"\"C\" <Shift-Tab> <Shift-Tab> <Shift-Tab>", "<ShiftTab><ShiftTab><ShiftTab>", false},
        {"<ScrollLock> <Enter> <Esc> <Backspace>", "<Lft><CtrlM><Esc><CtrlH>", true},
        {"<ScrollLock> \"Cr\"", "<Lft>Cr", true},
        {"<ScrollLock> \"abc\" <F1>", "<Lft>abc", true},
        {"<ScrollLock> \"abc\" <F1> \"d\" \"e\"", "<Lft>abcd", true},
        {"<ScrollLock> <F1> <F2> \"x\"", "<Lft><F1><F2>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string end = c.literal ? "<ScrollLock> <Enter>" : "<Enter>";
        auto shots = Shots(Run("<Enter> " + c.keys + " <dump> " + end + " <Esc> \"q\""), 0);
        if (!Count(shots, 2)) continue;
        const Snapshot& s = shots[0];
        std::size_t shown = c.text.size() < 22 ? c.text.size() : 22;
        EXPECT_EQ(Pad(c.text.substr(0, shown), 22), s.Text(4, 31, 22));
        EXPECT_EQ(c.literal ? "Literal" : "Command", s.Text(1, 70, 7));
        // Just after the text, or one column past the field when the text was cut.
        EXPECT_EQ(std::to_string(31 + shown) + ",4", Cursor(s));
    }
}

TEST_F(InstallerTest, ModeIndicatorFollowsScrollLockWithoutAKey) {
    Target(kLayout);
    auto shots = Shots(Run("<Enter> <wait 10> <dump> <ScrollLock> <wait 50> <dump> <ScrollLock> <wait 50> "
                           "<dump> <Enter> <dump> <Esc> \"q\""),
                       0);
    ASSERT_EQ(5u, shots.size());
    EXPECT_EQ("Command", shots[0].Text(1, 70, 7));
    EXPECT_EQ("Literal", shots[1].Text(1, 70, 7));
    EXPECT_EQ("Command", shots[2].Text(1, 70, 7));
    // After the edit the title line's rule covers the indicator again.
    EXPECT_EQ(kTitle, shots[3].Text(1));
    EXPECT_EQ(0x0B, shots[3].Attr(1, 70));
}

TEST_F(InstallerTest, FlagsAndColoursAfterAnEdit) {
    Target(kLayout);
    auto shots = Shots(Run("<Enter> \"C\" <F2> <Enter> <dump> <Down> <Enter> \"c\" \"r\" <Esc> <dump> "
                           "<Down> <Enter> \"c\" <Enter> <dump> <Enter> <Enter> <dump> <Esc> \"q\"",
                           "mono"),
                       0);
    ASSERT_EQ(5u, shots.size());
    EXPECT_EQ(Pad("<F2>", 22), shots[0].Text(4, 31, 22));
    EXPECT_EQ(0x0F, shots[0].Attr(4, 31));  // changed
    EXPECT_EQ(0x0F, shots[0].Attr(2, 8));   // the list's help line is back
    EXPECT_EQ(kListHelp, shots[0].Text(2, 8, 67));
    EXPECT_EQ(kTitle, shots[0].Text(1));
    EXPECT_EQ("31,4", Cursor(shots[0]));
    EXPECT_EQ(Pad("<Rgt>", 22), shots[1].Text(5, 31, 22));
    EXPECT_EQ(0x07, shots[1].Attr(5, 31));  // cleared and restored: not changed
    // A key changed by one edit and left as it was by the next is no longer changed.
    EXPECT_EQ(0x0F, shots[2].Attr(6, 31));
    EXPECT_EQ(std::string(22, ' '), shots[3].Text(6, 31, 22));
    EXPECT_EQ(0x07, shots[3].Attr(6, 31));
}

// --- writing ------------------------------------------------------------------------

TEST_F(InstallerTest, WriteReplacesOnlyTheTwoLists) {
    Target(kLayout, {"--at", "5000", "--opaque", "10", "--trailer", "300"});
    std::string layout = Replace(kLayout, "Character left: <Lft> | ^S", "Character left: <F2> | ^S");
    layout = Replace(layout, "Line down: <Dn>", "Line down: <Dn> | x39 ^K <AltX>");
    std::string expected = Make(layout, {"--at", "5000", "--opaque", "10", "--trailer", "300"});
    std::string keys = "<Enter> \"C\" <F2> <Enter> <Down> <Down> <Down> <Down> <Down> <Right> "
                       "<Enter> \"9\" <Ctrl-K> <Alt-X> <Enter> <Esc> \"w\"";
    auto shots = Shots(Run(keys), 0);
    ASSERT_EQ(1u, shots.size());
    EXPECT_EQ(std::string(80, ' '), shots[0].Text(1));
    EXPECT_EQ("1,1", Cursor(shots[0]));
    EXPECT_EQ(expected, TargetBytes());
}

TEST_F(InstallerTest, WriteNormalisesTheLists) {
    // An entry of length 0, a secondary equal to its primary, bytes after the last entry.
    std::string layout = kLayout + "Tab: ~0 | ^I\nRestore line: ^U ^L | ^U ^L\n";
    Target(layout, {"--tail-fill", "5A"});
    std::string expected = Make(kLayout + "Tab: - | ^I\nRestore line: ^U ^L\n");
    auto shots = Shots(Run("<Esc> <Shift-F4>"), 0);  // scan code 87, "W"
    EXPECT_EQ(expected, TargetBytes());
}

// --- the conflict check -------------------------------------------------------------

const std::string kClashLayout = R"(Character left: <Lft> | x01
Character right: <Rgt> | ^K b
Word left: ^Q s | ^Q s
Word right: ^J | ^J x
Line up: ^W
Line down: ^W z
18: ^K b b
)";

TEST_F(InstallerTest, ClashesAreMarkedAndNothingIsWritten) {
    std::string before = Target(kClashLayout);
    // Character left's primary becomes Ctrl-K, the beginning of Character right's secondary
    // (and of slot 18's, which has no row).
    auto shots = Shots(Run("<Enter> \"C\" <Ctrl-K> <Enter> <Esc> \"W\" <dump> \" \" <dump> <Esc> \"q\""), 0);
    ASSERT_EQ(3u, shots.size());
    const Snapshot& message = shots[0];
    EXPECT_EQ(Pad("Command conflicts found and marked. Press a key to correct...", 80),
              message.Text(1));
    for (int col : {1, 80}) EXPECT_EQ(0x3F, message.Attr(1, col));
    const Snapshot& list = shots[1];
    EXPECT_EQ(kTitle, list.Text(1));
    EXPECT_EQ(kListHelp, list.Text(2, 8, 67));
    EXPECT_EQ(0x4F, list.Attr(4, 31));
    EXPECT_EQ(0x4F, list.Attr(5, 57));
    EXPECT_EQ(0x0F, list.Attr(5, 31));
    EXPECT_EQ(0x0F, list.Attr(4, 57));
    EXPECT_EQ(0x0F, list.Attr(8, 31));  // Line up / Line down clash, both unchanged: no mark
    EXPECT_EQ(0x0F, list.Attr(9, 31));
    EXPECT_EQ(before, TargetBytes());
}

TEST_F(InstallerTest, EqualSequencesClash) {
    Target(kClashLayout);
    // Character left's secondary becomes Ctrl-W: equal to Line up's primary, and the
    // beginning of Line down's.
    auto shots = Shots(Run("<Right> <Enter> \"C\" <Ctrl-W> <Enter> <Esc> \"W\" \" \" <dump> <Esc> \"q\""), 0);
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(0x4F, shots[0].Attr(4, 57));
    EXPECT_EQ(0x4F, shots[0].Attr(8, 31));
    EXPECT_EQ(0x4F, shots[0].Attr(9, 31));
    EXPECT_EQ(0x0F, shots[0].Attr(4, 31));
}

TEST_F(InstallerTest, EditsAfterAClash) {
    Target(kClashLayout);
    // Marked keys: Character left's primary, Character right's secondary.  The first is
    // edited without change and stays marked; the second is changed and loses its mark.
    auto shots = Shots(Run("<Enter> \"C\" <Ctrl-K> <Enter> <Esc> \"W\" \" \" <Enter> <Enter> "
                           "<Down> <Right> <Enter> \"C\" \"1\" <Enter> <dump> <Esc> \"q\""),
                       0);
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(0x4F, shots[0].Attr(4, 31));
    EXPECT_EQ(0x0F, shots[0].Attr(5, 57));
    EXPECT_EQ(Pad("1", 23), shots[0].Text(5, 57, 23));
}

TEST_F(InstallerTest, ClashStaysFoundAfterTheKeyIsOpenedAgain) {
    std::string before = Target(kClashLayout);
    // The second edit of Character left leaves Ctrl-K as it is: the key is still changed
    // from the target, and its clash must not be written.
    auto shots = Shots(Run("<Enter> \"C\" <Ctrl-K> <Enter> <Enter> <Enter> <dump> <Esc> \"W\" <dump> "
                           "\" \" <Esc> \"q\"", "mono"),
                       0);
    ASSERT_EQ(3u, shots.size());
    EXPECT_EQ(0x07, shots[0].Attr(4, 31));  // shown as the last edit left it: unchanged
    EXPECT_EQ(Pad("Command conflicts found and marked. Press a key to correct...", 80),
              shots[1].Text(1));
    EXPECT_EQ(before, TargetBytes());
}

TEST_F(InstallerTest, InsAtTheMessageRestoresAsTheListStarts) {
    std::string before = Target(kClashLayout);
    auto shots = Shots(Run("<Enter> \"C\" <Ctrl-K> <Enter> <Esc> \"W\" <Ins> <dump> <Esc> \"q\""), 0);
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(Pad("<Lft>", 22), shots[0].Text(4, 31, 22));
    EXPECT_EQ(0x0F, shots[0].Attr(4, 31));
    EXPECT_EQ(0x0F, shots[0].Attr(5, 57));
    EXPECT_EQ(before, TargetBytes());
}

TEST_F(InstallerTest, ClashFreeEditsAreWritten) {
    Target(kClashLayout);
    // Character right's secondary made equal to its primary is dropped, not a clash; the
    // clash between the unchanged Line up and Line down is left alone.
    std::string layout = Replace(kClashLayout, "Character right: <Rgt> | ^K b", "Character right: <Rgt>");
    layout = Replace(layout, "Word left: ^Q s | ^Q s", "Word left: ^Q s");
    std::string expected = Make(layout);
    auto shots = Shots(Run("<Down> <Right> <Enter> \"C\" <Right> <Enter> <Esc> \"W\""), 0);
    EXPECT_EQ(expected, TargetBytes());
}

// --- the lists' space ---------------------------------------------------------------

// A primary list that needs 298 bytes: 34 six-byte keys, one of three bytes, 28 no-key.
std::string FullLayout() {
    std::string layout;
    for (int slot = 2; slot < 36; ++slot) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "x%02X", slot);
        layout += std::to_string(slot) + ": ^A " + hex + " a b c d\n";
    }
    layout += "36: ^A ^A ^A\n";
    return layout;
}

TEST_F(InstallerTest, ListsMustFitIn299Bytes) {
    // Character left (slot 1) has no key: 2 bytes more make 299 bytes, 3 make 300.
    std::string before = Target(FullLayout());
    auto shots = Shots(Run("<Enter> <F9> \"7\" <Enter> <Esc> \"W\" <dump> \" \" <dump> <Esc> \"q\""), 0);
    ASSERT_EQ(3u, shots.size());
    EXPECT_EQ(Pad("Command keys exceed available space. Press a key to continue...", 80),
              shots[0].Text(1));
    EXPECT_EQ(0x3F, shots[0].Attr(1, 1));
    EXPECT_EQ(kTitle, shots[1].Text(1));
    EXPECT_EQ(Pad("<F9>7", 22), shots[1].Text(4, 31, 22));
    EXPECT_EQ(before, TargetBytes());

    std::string expected = Make(FullLayout() + "1: <F9>\n");
    Shots(Run("<Enter> <F9> <Enter> <Esc> \"W\""), 0);
    EXPECT_EQ(expected, TargetBytes());
}

// --- the terminal back end, under tmux ---------------------------------------------

// The installer on drive C, under tmux in a window larger than the PC's screen; its exit
// code shows in the window when it ends.
bool StartInTerminal(const tmuxpane::Pane& pane, const fs::path& drive,
                     std::map<std::string, std::string> env) {
    env["DOS_DRIVES"] = "C=" + drive.string();
    env["TERM"] = "xterm-256color";
    std::string script = "cd " + Quote(drive.string()) + "; " + Quote(INSTALLER_BIN) + "; echo EXIT=$?; sleep 60";
    return pane.Start(env, script, 82, 27);
}

// The first line of the screen that holds the text.
std::string LineWith(const std::string& screen, const std::string& text) {
    std::size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    std::size_t begin = screen.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return screen.substr(begin, screen.find('\n', at) - begin);
}

TEST_F(InstallerTest, TerminalEditAndWrite) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Target(kLayout);
    std::string expected =
        Make(Replace(kLayout, "Character left: <Lft> | ^S", "Character left: <F2> | ^S"));
    tmuxpane::Pane tmux("qinst");
    ASSERT_TRUE(StartInTerminal(tmux, drive_.Path(), {{"DOS_VIDEO", "color"}}));
    ASSERT_TRUE(tmux.Shows("Installing: Q.EXE"));
    EXPECT_NE(std::string::npos, LineWith(tmux.Screen(), "Character left").find("P: <Lft>"));
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.Shows("<Scroll Lock> literal"));
    EXPECT_NE(std::string::npos, LineWith(tmux.Screen(), "Installing:").find("Command"));
    tmux.Keys("F12");  // the terminal's Scroll Lock
    ASSERT_TRUE(tmux.Shows("Literal"));
    tmux.Keys("F12");
    ASSERT_TRUE(tmux.Shows("═Command═"));
    tmux.Keys("C F2");
    ASSERT_TRUE(tmux.Shows("P: <F2>"));
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.Shows("ESC-exit"));
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.Shows("W to install keyboard, Q to quit:"));
    tmux.Keys("w");
    ASSERT_TRUE(tmux.Shows("EXIT=0"));
    EXPECT_EQ(expected, TargetBytes());
}

TEST_F(InstallerTest, TerminalKeepsTheFatalMessage) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    tmuxpane::Pane tmux("qinst");
    ASSERT_TRUE(StartInTerminal(tmux, drive_.Path(), {}));
    ASSERT_TRUE(tmux.Shows("EXIT=1"));
    // The alternate screen is gone; the message stays in the terminal.
    std::string screen = tmux.Screen();
    EXPECT_NE(std::string::npos, screen.find("Executable file Q.EXE not found\nEXIT=1"))
        << screen;
}

}  // namespace
