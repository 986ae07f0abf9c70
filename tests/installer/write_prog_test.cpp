// Program tests of writing the target: only the two lists change, in their normal form,
// never with a clash among the keys, and only when both lists fit.
#include <unistd.h>

#include "installer_run.h"

#include <map>

namespace {

using namespace itest;

// --- writing ------------------------------------------------------------------------

TEST_F(InstallerTest, WriteReplacesOnlyTheTwoLists) {
    Target(kLayout, {"--at", "5000", "--opaque", "10", "--trailer", "300"});
    std::string layout = Replace(kLayout, "Character left: <Lft> | ^S", "Character left: <F2> | ^S");
    layout = Replace(layout, "Line down: <Dn>", "Line down: <Dn> | x39 ^K <AltX>");
    std::string expected = Make(layout, {"--at", "5000", "--opaque", "10", "--trailer", "300"});
    std::string keys =
        "<Enter> \"C\" <F2> <Enter> <Down> <Down> <Down> <Down> <Down> <Right> "
        "<Enter> \"9\" <Ctrl-K> <Alt-X> <Enter> <Esc> \"w\"";
    auto shots = Shots(Run(keys), 0);
    ASSERT_EQ(1u, shots.size());
    EXPECT_EQ(std::string(80, ' '), shots[0].Text(1));
    EXPECT_EQ("1,1", Cursor(shots[0]));
    EXPECT_EQ(expected, TargetBytes());
}

// Started eighteen levels of 250-character names down, where the host path is longer
// than PATH_MAX: the installer finds Q.EXE there, reads it and writes its keys back.
TEST_F(InstallerTest, ATargetDeeperThanTheHostsPathLimitIsInstalled) {
    const std::vector<std::string> chain = progtest::LongNames(40),
                                   down(chain.begin(), chain.begin() + 18);
    close(progtest::OpenDown(drive_.Path(), chain, true));
    const int dir = progtest::OpenDown(drive_.Path(), down);
    ASSERT_GE(dir, 0);
    progtest::WriteAt(dir, "Q.EXE", Make(kLayout));
    const std::string expected = Make(Replace(kLayout, "Line down: <Dn>", "Line down: <Dn> | x39 ^K"));
    cwd_ = drive_.Path();
    for (const std::string& name : down) cwd_ /= name;
    const std::string keys =
        "<Down> <Down> <Down> <Down> <Down> <Right> <Enter> \"9\" <Ctrl-K> <Enter> <Esc> \"w\"";
    auto shots = Shots(Run(keys), 0);
    EXPECT_EQ(1u, shots.size());
    EXPECT_EQ(expected, progtest::ReadAt(dir, "Q.EXE"));
    close(dir);
}

TEST_F(InstallerTest, WriteNormalisesTheLists) {
    // An entry of length 0, a secondary equal to its primary, bytes after the last entry.
    std::string layout = kLayout + "Tab: ~0 | ^I\nRestore line: ^U ^L | ^U ^L\n";
    Target(layout, {"--tail-fill", "5A"});
    std::string expected = Make(kLayout + "Tab: - | ^I\nRestore line: ^U ^L\n");
    auto shots = Shots(Run("<Esc> <Shift-F4>"), 0);  // scan code 87, "W"
    EXPECT_EQ(expected, TargetBytes());
}

// A standard descriptor the installer is started without is never the number of a file
// it opens: what it would write there (a snapshot, the line saying why a key script failed)
// must not land in the target.
TEST_F(InstallerTest, ClosedStandardDescriptorsNeverReachTheTarget) {
    const std::string before = Target(kLayout);
    const std::string written =
        Make(Replace(kLayout, "Character left: <Lft> | ^S", "Character left: <F2> | ^S"));
    const std::string write = "<Enter> \"C\" <F2> <Enter> <Esc> \"w\"";
    struct Case {
        const char* closing;                     // what the shell closes
        std::map<std::string, std::string> env;  // besides the fixture's
        std::string keys;
        int exitCode;
        const std::string& target;
    };
    const std::map<std::string, std::string> toStdout = {{"DOS_SCREEN", ""}};
    const Case cases[] = {
        {"2>&-", {{"DOS_VIDEO", "bad"}}, write, 2, before},
        {"2>&-", {}, write, 0, written},
        {">&-", toStdout, write, 0, written},
        {"<&- >&- 2>&-", toStdout, write, 0, written},
        // The script runs out in the list, while the target is open.
        {"<&- >&- 2>&-", toStdout, "<Down>", 125, before},
        {"<&- 2>&-", {}, "<Down>", 125, before},
    };
    for (const Case& c : cases) {
        drive_.File("Q.EXE", before);
        progtest::RunOptions o;
        o.program = "/bin/sh";
        o.args = {"-c", std::string("exec \"$0\" ") + c.closing, INSTALLER_BIN};
        o.keys = c.keys;
        o.cwd = drive_.Path();
        o.env = {{"DOS_DRIVES", "C=" + drive_.Path().string()}, {"DOS_VIDEO", "color"}};
        for (const auto& [name, value] : c.env) o.env[name] = value;
        RunResult r = progtest::Run(o);
        std::string what = std::string(c.closing) + ", keys " + c.keys;
        EXPECT_EQ(c.exitCode, r.exitCode) << what;
        EXPECT_EQ(c.target.size(), TargetBytes().size()) << what;
        EXPECT_TRUE(c.target == TargetBytes()) << what;
        if (!c.env.count("DOS_SCREEN") && c.exitCode != 2) {
            EXPECT_TRUE(r.screen.ends_with("=== end\n")) << what << "\n" << r.screen;
        }
    }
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
    auto shots =
        Shots(Run("<Enter> \"C\" <Ctrl-K> <Enter> <Esc> \"W\" <dump> \" \" <dump> <Esc> \"q\""), 0);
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
    auto shots =
        Shots(Run("<Right> <Enter> \"C\" <Ctrl-W> <Enter> <Esc> \"W\" \" \" <dump> <Esc> \"q\""), 0);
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
                           "\" \" <Esc> \"q\"",
                           "mono"),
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
    std::string layout =
        Replace(kClashLayout, "Character right: <Rgt> | ^K b", "Character right: <Rgt>");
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
    auto shots =
        Shots(Run("<Enter> <F9> \"7\" <Enter> <Esc> \"W\" <dump> \" \" <dump> <Esc> \"q\""), 0);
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

}  // namespace
