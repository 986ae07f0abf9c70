// Program tests of the key editor: its screen, recording keys, the mode indicator, and
// the flags and colours an edit leaves.
#include "installer_run.h"

namespace {

using namespace itest;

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
    auto shots =
        Shots(Run("<Enter> <wait 10> <dump> <ScrollLock> <wait 50> <dump> <ScrollLock> <wait 50> "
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
    auto shots =
        Shots(Run("<Enter> \"C\" <F2> <Enter> <dump> <Down> <Enter> \"c\" \"r\" <Esc> <dump> "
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

}  // namespace
