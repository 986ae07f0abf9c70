// Installer display set-up, colour schemes, line output, and the Ctrl-Break guard.
#include <gtest/gtest.h>

#include <string>

#include "breakguard.h"
#include "console.h"
#include "display.h"
#include "dos.h"
#include "pcinternal.h"
#include "video.h"

namespace {

// Each cell takes two bytes, the character first, and rows and columns count from 1, so row 5
// column 1 is read from byte (4 * 80 + 0) * 2 = 640.
std::string RowText(int row, int col = 1, int count = 80) {
    const std::uint8_t* m = pc::VideoMemory(video::VideoSegment);
    std::string s;
    for (int c = col; c < col + count; ++c) s += static_cast<char>(m[((row - 1) * 80 + c - 1) * 2]);
    return s;
}

// The attribute is the odd byte of the cell: row 5 column 75 gives (320 + 74) * 2 + 1 = 789.
int AttrAt(int row, int col) {
    return pc::VideoMemory(video::VideoSegment)[((row - 1) * 80 + col - 1) * 2 + 1];
}

// Start modes 0 and 1 must end as 2 and 3, which have 80 columns. Snow checking goes with the Cga
// adapter alone, while the colour scheme follows the resulting mode: 2 and 7 get the mono one,
// even on a Vga adapter.
TEST(DetectDisplay, ModesAdaptersAndSchemes) {
    struct Case {
        int startMode;
        pc::Adapter adapter;
        int mode;
        std::uint16_t segment;
        int snow;
        bool mono;
    } cases[] = {
        {1, pc::Adapter::Vga, 3, pc::kColourSegment, 0, false},
        {0, pc::Adapter::Vga, 2, pc::kColourSegment, 0, true},
        {7, pc::Adapter::Mda, 7, pc::kMonoSegment, 0, true},
        {7, pc::Adapter::Vga, 7, pc::kMonoSegment, 0, true},  // whatever the EGA test says
        {3, pc::Adapter::Cga, 3, pc::kColourSegment, 1, false},
        {3, pc::Adapter::Ega, 3, pc::kColourSegment, 0, false},
        {3, pc::Adapter::Vga, 3, pc::kColourSegment, 0, false},
        {2, pc::Adapter::Cga, 2, pc::kColourSegment, 1, true},
        {1, pc::Adapter::Cga, 3, pc::kColourSegment, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start mode " + std::to_string(c.startMode) + ", adapter " +
                     std::to_string(static_cast<int>(c.adapter)));
        pc::Reset(static_cast<std::uint8_t>(c.startMode), c.adapter);
        DetectDisplay();
        EXPECT_EQ(c.mode, ScreenMode);
        // Asking the BIOS as well shows that the mode was really switched, not just recorded in
        // ScreenMode.
        EXPECT_EQ(c.mode, pc::BiosGetVideoMode());
        EXPECT_EQ(80, video::ScreenColumns);
        EXPECT_EQ(c.segment, video::VideoSegment);
        EXPECT_EQ(c.snow, video::SnowCheck);
        // In mono, edit and conflict share 0x70 and a changed key differs from a plain one; in
        // colour, plain and changed are both 0x0F.
        if (c.mono) {
            EXPECT_EQ(0x07, PlainAttr);
            EXPECT_EQ(0x0F, LabelAttr);
            EXPECT_EQ(0x0F, ChangedAttr);
            EXPECT_EQ(0x70, EditAttr);
            EXPECT_EQ(0x70, ConflictAttr);
        } else {
            EXPECT_EQ(0x0F, PlainAttr);
            EXPECT_EQ(0x0B, LabelAttr);
            EXPECT_EQ(0x0F, ChangedAttr);
            EXPECT_EQ(0x3F, EditAttr);
            EXPECT_EQ(0x4F, ConflictAttr);
        }
    }
}

// An odd fill character goes to the right: "abc" in 8 leaves 5, so 2 before and 3 after. Text as
// wide as the field or wider gets no fill, and both text and width stop at 80, so "ab" in 200 gets
// 39 on each side.
TEST(PadText, CentreAndRight) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {PadCenter("abc", '*', 8).Str(), "**abc***"},
        {PadCenter("abcd", '*', 8).Str(), "**abcd**"},
        {PadCenter("abcdefgh", '*', 8).Str(), "abcdefgh"},
        {PadCenter("abcdefghij", '*', 8).Str(), "abcdefghij"},
        {PadCenter("", '-', 3).Str(), "---"},
        {PadCenter(std::string(90, 'x'), '-', 80).Str(), std::string(80, 'x')},
        {PadCenter("ab", '-', 200).Str(), std::string(39, '-') + "ab" + std::string(39, '-')},
        {PadRight("ab", 5).Str(), "ab   "},
        {PadRight("abcde", 5).Str(), "abcde"},
        {PadRight("abcdef", 3).Str(), "abcdef"},
        {PadRight("", 2).Str(), "  "},
        {PadRight("ab", 200).Str(), "ab" + std::string(78, ' ')},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, c.got);
    // The title line of the installer: 30 rule characters, the text, 31 more.
    std::string title = PadCenter(" Installing: Q.EXE ", '\xCD', 80).Str();
    // The text has 19 characters, leaving 61 to share out.
    EXPECT_EQ(std::string(30, '\xCD') + " Installing: Q.EXE " + std::string(31, '\xCD'), title);
}

class LineOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::Reset(3, pc::Adapter::Vga);
        // This has to come before PutText, because it selects the segment that the text is written
        // to.
        DetectDisplay();
        BlankLine = ShortString<80>::Repeat(' ', 80);
        // Filling row 5 with a distinct character and attribute lets a test tell cells left alone
        // from cells cleared.
        video::PutText(std::string(80, 'x'), 5, 1, 0x1E);
    }
};

TEST_F(LineOutputTest, ClearToEndOfLineFromAColumn) {
    ClearToEndOfLine(75, 5, 0x4F);
    EXPECT_EQ(std::string(74, 'x') + std::string(6, ' '), RowText(5));
    EXPECT_EQ(0x1E, AttrAt(5, 74));
    EXPECT_EQ(0x4F, AttrAt(5, 75));
    EXPECT_EQ(0x4F, AttrAt(5, 80));
    EXPECT_EQ(' ', RowText(6, 1, 1)[0]);
    EXPECT_EQ(0x07, AttrAt(6, 1));  // row 6 untouched
    ClearToEndOfLine(81, 5, 0x70);  // past the row: nothing
    EXPECT_EQ(0x1E, AttrAt(5, 74));
    ClearToEndOfLine(1, 5, 0x70);
    EXPECT_EQ(std::string(80, ' '), RowText(5));
    EXPECT_EQ(0x70, AttrAt(5, 1));
}

// The start column is 41 - length / 2, rounded down: 5 characters start at 41 - 2 = 39, 67 at 41 -
// 33 = 8. An odd blank thus falls on the left, unlike in PadCenter.
TEST_F(LineOutputTest, WriteCenteredLineClearsTheRowFirst) {
    struct Case {
        std::string text;
        int column;
    } cases[] = {
        {std::string(80, 'a'), 1}, {std::string(90, 'b'), 1}, {std::string(20, 'c'), 31},
        {std::string(5, 'd'), 39}, {std::string(67, 'e'), 8}, {std::string(70, 'f'), 6},
    };
    // The row is not refilled between cases, so the 20 characters of the third would leave part of
    // the 90 before them visible if the row were not cleared.
    for (const Case& c : cases) {
        WriteCenteredLine(5, 0x3F, c.text);
        std::size_t n = std::min<std::size_t>(c.text.size(), 80);
        std::string want =
            std::string(static_cast<std::size_t>(c.column - 1), ' ') + c.text.substr(0, n);
        want += std::string(80 - want.size(), ' ');
        EXPECT_EQ(want, RowText(5)) << c.text.size() << " characters";
        EXPECT_EQ(0x3F, AttrAt(5, 1));
        EXPECT_EQ(0x3F, AttrAt(5, 80));
    }
    // Empty text still clears the row and colours it.
    WriteCenteredLine(5, 0x0B, "");
    EXPECT_EQ(std::string(80, ' '), RowText(5));
    EXPECT_EQ(0x0B, AttrAt(5, 40));
}

TEST_F(LineOutputTest, TextAttrAndReset) {
    SetTextAttr(0x3F);
    EXPECT_EQ(0x3F, con::TextAttr());
    SetTextAttr(0x0B);
    EXPECT_EQ(0x0B, con::TextAttr());
    // This moves the cursor and puts text on the screen, so that the reset has something to undo.
    con::Write("abc");
    ResetScreen();
    EXPECT_EQ(0x07, con::TextAttr());
    EXPECT_EQ(1, con::WhereX());
    EXPECT_EQ(1, con::WhereY());
    EXPECT_EQ(std::string(80, ' '), RowText(1));
    EXPECT_EQ(0x07, AttrAt(1, 1));
}

// The test compares only its address. Since it flips the setting, a guard that called it instead
// of just putting it back would fail the check on the restored state.
void OtherExitProcedure() { dos::SetCBreak(!dos::GetCBreak()); }

TEST(BreakGuard, OffForTheRunAndRestoredByTheExitChain) {
    // Starting with true shows that the guard switches checking off; starting with false shows
    // that the restore does not simply switch it on.
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "checking on before" : "checking off before");
        dos::SetCBreak(before);
        // Set before the guard is installed, so that there is a known procedure for it to
        // displace.
        dos::SetExitProc(OtherExitProcedure);
        InstallBreakGuard();
        EXPECT_FALSE(dos::GetCBreak());
        EXPECT_EQ(0, GetBreakState());
        // The chain calls its head, which puts back the procedure it displaced.
        dos::ExitProcedure head = dos::GetExitProc();
        // An assertion that stops the test, because head is called next.
        ASSERT_EQ(&RestoreBreakState, head);
        head();
        EXPECT_EQ(before, dos::GetCBreak());
        EXPECT_EQ(&OtherExitProcedure, dos::GetExitProc());
        // Clears the chain, so that the procedure set here does not outlast the test.
        dos::SetExitProc(nullptr);
    }
}

}  // namespace
