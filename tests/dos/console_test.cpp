// The emulated PC and the console services on it, in process (the script back end stands
// in unstarted: no keys, a virtual clock).
#include <gtest/gtest.h>

#include "backend.h"
#include "console.h"
#include "consolehost.h"
#include "dos.h"
#include "pcinternal.h"

namespace {

// Drives the emulated PC and its console services directly and checks results in video memory, the
// cursor, the clock and the keyboard buffer. The fixture resets the machine before each of its
// tests, and the helpers read the screen back as text or attributes. Tests call a service and then
// compare cells, so they rest on the 80-column layout set up here. Rows and columns count from 1
// throughout.
class Console : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine comes first: ResetConsole takes its start colours from the cell under the
        // cursor, so the screen must already be blank grey by then.
        pc::Reset(3, pc::Adapter::Vga);
        platform::ResetConsole();
    }
    static std::string Row(int row) { return con::ReadScreenText(80, row, 1).Str(); }
    static std::uint8_t Attr(int row, int col) {
        // Each cell is two bytes, character then attribute. Row 25, column 80 gives (24 * 80 + 79)
        // * 2 + 1 = 3999, the last byte of the 4000 shown.
        return pc::ShownMemory()[((row - 1) * 80 + (col - 1)) * 2 + 1];
    }
    static std::string Text(int row, int col, int n) { return Row(row).substr(col - 1, n); }
};

TEST_F(Console, PowerOnScreenIsBlankGreyWithUnderlineCursorAtHome) {
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' '));
    EXPECT_EQ(Attr(1, 1), 7);
    EXPECT_EQ(Attr(25, 80), 7);
    EXPECT_EQ(pc::CursorShape(), pc::kCursorUnderline);
    EXPECT_EQ(con::WhereX(), 1);
    EXPECT_EQ(con::WhereY(), 1);
    EXPECT_EQ(con::TextAttr(), 7);
}

TEST_F(Console, ShownMemoryFollowsTheMode) {
    EXPECT_EQ(pc::ShownSegment(), pc::kColourSegment);
    pc::BiosSetVideoMode(7);
    EXPECT_EQ(pc::BiosGetVideoMode(), 7);
    EXPECT_EQ(pc::ShownSegment(), pc::kMonoSegment);
    EXPECT_EQ(pc::ShownMemory(), pc::VideoMemory(pc::kMonoSegment));
    EXPECT_NE(pc::VideoMemory(pc::kMonoSegment), pc::VideoMemory(pc::kColourSegment));
    // A segment that is neither screen gives the colour memory, even now that mode 7 shows the
    // mono one.
    EXPECT_EQ(pc::VideoMemory(0x1234), pc::VideoMemory(pc::kColourSegment));
}

TEST_F(Console, EgaInformationAnswersOnlyOnEgaAndVga) {
    struct Case {
        pc::Adapter adapter;
        bool answers;
    };
    for (Case c : {Case{pc::Adapter::Vga, true}, Case{pc::Adapter::Ega, true},
                   Case{pc::Adapter::Cga, false}, Case{pc::Adapter::Mda, false}}) {
        pc::Reset(3, c.adapter);
        // The marker 0xFFFF tells an answer from silence: an adapter without the service must
        // leave cx as it was.
        std::uint16_t cx = 0xFFFF;
        pc::BiosEgaInformation(cx);
        EXPECT_EQ(cx != 0xFFFF, c.answers) << static_cast<int>(c.adapter);
    }
}

// The retrace wait of the direct-video module, counted in reads of the status port.
int RetraceWaitReads() {
    std::uint64_t before = pc::StatusPortReads();
    // Vertical retrace ends the wait at once. A horizontal retrace already under way is let pass,
    // so that the inner loop catches the start of a fresh one.
    for (;;) {
        std::uint8_t s = pc::PortIn(pc::kStatusPort);
        if (s & pc::kStatusVertical) break;
        if (s & pc::kStatusHorizontal) continue;
        while ((pc::PortIn(pc::kStatusPort) & pc::kStatusHorizontal) == 0) {
        }
        break;
    }
    return static_cast<int>(pc::StatusPortReads() - before);
}

TEST_F(Console, StatusPortEndsEveryRetraceWaitWithinAFewReads) {
    bool sawVertical = false;
    for (int i = 0; i < 1000; ++i) {
        int reads = RetraceWaitReads();
        EXPECT_GE(reads, 1);
        // The longest wait allowed reads horizontal, then neither, then horizontal again. Without
        // a vertical retrace the shortest is two reads: neither, then horizontal.
        EXPECT_LE(reads, 3);
    }
    for (int i = 0; i < 200; ++i)
        sawVertical |= (pc::PortIn(pc::kStatusPort) & pc::kStatusVertical) != 0;
    EXPECT_TRUE(sawVertical);
    EXPECT_EQ(pc::PortIn(0x3BA), 0xFF);  // other ports are not there
}

TEST_F(Console, HeldVerticalRetraceEndsEachWaitAtTheFirstRead) {
    pc::HoldVerticalRetrace(true);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(RetraceWaitReads(), 1);
    pc::HoldVerticalRetrace(false);
}

TEST_F(Console, ColoursComposeAsTheRunTimeDoes) {
    con::SetForeground(14);
    con::SetBackground(1);
    EXPECT_EQ(con::TextAttr(), 0x1E);
    // 14 + 128 is 0x8E, and over background 1 this gives 0x9E, so blink is bit 7 of the attribute
    // and not part of the background.
    con::SetForeground(14 + 128);  // blink rides on the foreground
    EXPECT_EQ(con::TextAttr(), 0x9E);
    // 12 is binary 1100; its low three bits leave 4, hence 0x40. The blink bit and foreground 14
    // stay, which makes 0xCE.
    con::SetBackground(12);  // only 0-7: the bright bit is dropped
    EXPECT_EQ(con::TextAttr(), 0xCE);
    con::RestoreStartColors();
    EXPECT_EQ(con::TextAttr(), 7);
}

TEST_F(Console, StartColoursAreTheCellUnderTheCursorLessBlink) {
    pc::ShownMemory()[1] = 0x9F;
    // SetUp has already taken the start colours, so the console is reset again to pick up the
    // changed cell. 0x9F without the blink bit is 0x1F.
    platform::ResetConsole();
    con::SetForeground(2);
    con::RestoreStartColors();
    EXPECT_EQ(con::TextAttr(), 0x1F);
}

TEST_F(Console, ClearScreenUsesTheConsoleColoursAndHomesTheCursor) {
    con::Write("xyz");
    con::CursorTo(10, 10);
    con::SetBackground(4);
    con::ClearScreen();
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EQ(Attr(1, 1), 0x47);
    EXPECT_EQ(Attr(25, 80), 0x47);
    EXPECT_EQ(con::WhereX(), 1);
    EXPECT_EQ(con::WhereY(), 1);
}

TEST_F(Console, CursorToIgnoresCellsOffTheScreen) {
    con::CursorTo(80, 25);
    EXPECT_EQ(con::WhereX(), 80);
    EXPECT_EQ(con::WhereY(), 25);
    // Each pair has one coordinate just off the screen and a valid 5 for the other, so a move that
    // was clamped or half applied would show.
    for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
        con::CursorTo(c, r);
        EXPECT_EQ(con::WhereX(), 80);
        EXPECT_EQ(con::WhereY(), 25);
    }
}

TEST_F(Console, WriteHandlesLineEndsBackspaceAndWrap) {
    con::SetForeground(10);
    // Backspace only steps the cursor back onto the d, which X then overwrites.
    con::Write("ab\r\ncd\bX");
    EXPECT_EQ(Text(1, 1, 3), "ab ");
    EXPECT_EQ(Text(2, 1, 3), "cX ");
    EXPECT_EQ(Attr(2, 1), 0x0A);
    con::CursorTo(79, 3);
    // Columns 79 and 80 take 1 and 2; the 3 wraps to the next row and leaves the cursor in column
    // 2.
    con::Write("123");
    EXPECT_EQ(Text(3, 79, 2), "12");
    EXPECT_EQ(Text(4, 1, 1), "3");
    EXPECT_EQ(con::WhereX(), 2);
    EXPECT_EQ(con::WhereY(), 4);
    con::Write("\r");
    EXPECT_EQ(con::WhereX(), 1);
    con::Write("\b");  // nothing left of column 1
    EXPECT_EQ(con::WhereX(), 1);
}

TEST_F(Console, LineFeedOnTheLastRowScrollsInConsoleColours) {
    con::WriteLn("first");
    con::CursorTo(1, 25);
    con::SetBackground(1);
    // The text lands on row 25 and its line end moves everything up one, so it is read back on row
    // 24. The new bottom row gets background 1 with the default foreground 7, which is 0x17.
    con::WriteLn("last");
    EXPECT_EQ(Text(24, 1, 4), "last");
    EXPECT_EQ(Text(1, 1, 5), std::string(5, ' '));  // "first" scrolled away
    EXPECT_EQ(Row(25), std::string(80, ' '));
    EXPECT_EQ(Attr(25, 1), 0x17);
    EXPECT_EQ(con::WhereY(), 25);
    EXPECT_EQ(con::WhereX(), 1);
}

TEST_F(Console, InsertAndDeleteLineMoveTheRowsBelowTheCursor) {
    for (int row = 1; row <= 25; ++row)
        con::DirectWrite(std::string(1, static_cast<char>('A' + row - 1)), row, 1, 7);
    // Column 5 shows that whole rows move, whatever column the cursor is in: the letters checked
    // stand in column 1.
    con::CursorTo(5, 3);
    con::InsertLine();
    EXPECT_EQ(Text(2, 1, 1), "B");
    EXPECT_EQ(Text(3, 1, 1), " ");
    EXPECT_EQ(Text(4, 1, 1), "C");
    EXPECT_EQ(Text(25, 1, 1), "X");  // "Y" fell off the bottom
    // Deleting undoes the insertion except at the bottom, where a blank row comes in because Y is
    // already lost.
    con::DeleteLine();
    EXPECT_EQ(Text(3, 1, 1), "C");
    EXPECT_EQ(Text(24, 1, 1), "X");
    EXPECT_EQ(Text(25, 1, 1), " ");
    EXPECT_EQ(con::WhereY(), 3);
}

TEST_F(Console, DirectWriteAndReadBackLeaveTheCursor) {
    con::CursorTo(4, 4);
    // Columns 78 to 80 hold three characters, so the last two run on into row 11.
    con::DirectWrite("Hello", 10, 78, 0x1F);
    EXPECT_EQ(Text(10, 78, 3), "Hel");
    EXPECT_EQ(Text(11, 1, 2), "lo");
    EXPECT_EQ(Attr(11, 2), 0x1F);
    EXPECT_EQ(con::ReadScreenText(5, 10, 78).Str(), "Hello");
    EXPECT_EQ(con::WhereX(), 4);
    // Nothing is stored or read past the end of video memory.
    con::DirectWrite("xyz", 25, 79, 7);
    // Ten cells are asked for but only two remain before the end of the screen, so the result is
    // shorter than the count.
    EXPECT_EQ(con::ReadScreenText(10, 25, 79).Str(), "xy");
}

TEST_F(Console, FrameRectDrawsTheSelectedSetAndCentresTheTitle) {
    con::DirectWrite("inside", 3, 3, 0x70);
    // The corners are column 1, row 2 and column 10, row 4. The text inside begins at column 3, so
    // a blank is left next to each side.
    con::FrameRect(1, 2, 10, 4, 0x1F, 0x1E, "");
    EXPECT_EQ(Row(2).substr(0, 10), "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8");  // the kit's set
    EXPECT_EQ(Row(3).substr(0, 10), "\xB3 inside \xB3");
    EXPECT_EQ(Row(4).substr(0, 10), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE");
    EXPECT_EQ(Attr(3, 3), 0x70);  // interior untouched
    EXPECT_EQ(Attr(2, 1), 0x1F);
    // The string's order matters: as the row below shows, its second character is the horizontal
    // line, its fourth the top right corner and its sixth the top left.
    con::SelectFrameChars("\xB3\xC4\xD9\xBF\xC0\xDA");
    con::FrameRect(1, 2, 10, 4, 0x1F, 0x1E, "Hi");
    // Eight cells lie between the corners; a title of two leaves three on each side and starts at
    // column 5.
    EXPECT_EQ(Row(2).substr(0, 10), "\xDA\xC4\xC4\xC4Hi\xC4\xC4\xC4\xBF");
    EXPECT_EQ(Attr(2, 5), 0x1E);
    EXPECT_EQ(Attr(2, 4), 0x1F);
}

TEST_F(Console, CursorShapes) {
    con::BlockCursor();
    EXPECT_EQ(pc::CursorShape(), pc::kCursorBlock);
    con::HiddenCursor();
    EXPECT_EQ(pc::CursorShape(), pc::kCursorHidden);
    con::NormalCursor();
    EXPECT_EQ(pc::CursorShape(), pc::kCursorUnderline);
}

TEST_F(Console, ExtendedKeyGivesZeroThenItsScanCode) {
    // The low byte is the character, and zero there marks an extended key. WaitKey then hands out
    // the high byte, 0x3B or 59, on the next call.
    pc::PushKey(0x3B00);  // F1
    pc::PushKey(0x1E61);  // a
    EXPECT_TRUE(con::KeyWaiting());
    EXPECT_EQ(con::WaitKey(), 0);
    EXPECT_TRUE(con::KeyWaiting());  // the scan code still waits
    EXPECT_EQ(con::WaitKey(), 59);
    EXPECT_EQ(con::WaitKey(), 'a');
    EXPECT_FALSE(con::KeyWaiting());
}

TEST_F(Console, ServicesCountAsActivityButClockAndPausesDoNot) {
    std::uint64_t before = platform::ActivityCount();
    std::uint16_t h, m, s, c;
    dos::GetTime(h, m, s, c);
    dos::SetTime(h, m, s, 0);
    con::PauseMs(5);
    con::DelayLoop(100);
    EXPECT_EQ(platform::ActivityCount(), before);
    con::DirectWrite("x", 1, 1, 7);
    EXPECT_GT(platform::ActivityCount(), before);
}

TEST_F(Console, DosClockIsSetByOffsetAndRunsWithPauses) {
    dos::SetTime(10, 20, 30, 0);
    std::uint16_t h, m, s, c;
    dos::GetTime(h, m, s, c);
    EXPECT_EQ((std::vector<int>{h, m, s, c}), (std::vector<int>{10, 20, 30, 0}));
    con::PauseMs(1500);
    con::DelayLoop(5000);  // 10 ms
    dos::GetTime(h, m, s, c);
    // 1500 ms and 10 ms add 1.51 s to 10:20:30.00. The exact hundredths can be compared because
    // the clock is virtual.
    EXPECT_EQ((std::vector<int>{h, m, s, c}), (std::vector<int>{10, 20, 31, 51}));
    dos::SetTime(24, 0, 0, 0);  // no such time: the clock stays
    dos::GetTime(h, m, s, c);
    EXPECT_EQ(s, 31);
    dos::SetTime(23, 59, 59, 99);
    // 20 ms after 23:59:59.99 is one hundredth past midnight.
    con::PauseMs(20);  // over midnight
    dos::GetTime(h, m, s, c);
    EXPECT_EQ((std::vector<int>{h, m, s, c}), (std::vector<int>{0, 0, 0, 1}));
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsTheRest) {
    // No fixture is used here, so the test resets the machine itself.
    pc::Reset(3, pc::Adapter::Vga);
    for (int i = 0; i < 20; ++i) {
        // Fullness is checked before each push: i = 15 is the first to find fifteen keys stored,
        // and the pushes from there on are lost.
        EXPECT_EQ(pc::KeyBufferFull(), i >= 15) << i;
        pc::PushKey(static_cast<std::uint16_t>('a' + i));
    }
    int n = 0;
    while (!pc::KeyBufferEmpty()) {
        EXPECT_EQ(pc::PopKey(), 'a' + n);
        ++n;
        EXPECT_EQ(pc::KeysRead(), static_cast<std::uint64_t>(n));
    }
    EXPECT_EQ(n, 15);
    EXPECT_FALSE(pc::KeyBufferFull());
    pc::PushKey('x');
    pc::ClearKeyBuffer();  // keys thrown away are not read
    EXPECT_EQ(pc::KeysRead(), 15u);
}

}  // namespace
