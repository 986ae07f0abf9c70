// The seconds counter on the DOS clock, the timed key wait and the message box, on the
// layer's virtual clock (no back end started: no keys but those pushed here).
#include <gtest/gtest.h>

#include <cstring>

#include "console.h"
#include "dos.h"
#include "message.h"
#include "pcinternal.h"
#include "screen.h"

namespace {

struct Clock {
    std::uint16_t hour, minute, second, hundredths;
};

Clock Now() {
    Clock c{};
    dos::GetTime(c.hour, c.minute, c.second, c.hundredths);
    return c;
}

// Hundredths of a second since midnight, so two readings can be subtracted within one day;
// 12:01:01.00 gives 4326100. The 60L makes the sum long, as it would not fit in 16 bits.
long Centis(const Clock& c) {
    return ((c.hour * 60L + c.minute) * 60 + c.second) * 100 + c.hundredths;
}

class MessageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pc::Reset(3, pc::Adapter::Vga);
        InitScreenBuffers(2);
    }
    // A key left over from one test would end the next test's wait at once, so the buffer is
    // emptied before each.
    void SetUp() override {
        pc::ClearKeyBuffer();
        ColorScheme = 1;
    }
};

// The counter counts turns of the seconds field, not elapsed time. From 12:00:59.50 the first poll
// sets the clock back to 59.00 and lets 70 ms pass; the turns to 0 and to 1 then end the wait near
// 12:01:01.00, about 1.93 s after that poll.
TEST_F(MessageTest, TwoSecondsStartedHalfWayThroughASecond) {
    dos::SetTime(12, 0, 59, 50);
    ASSERT_FALSE(SecondsElapsed(2));  // the first poll starts the counter
    EXPECT_TRUE(TimerIsRunning());
    Clock started = Now();
    // The clock went back to the start of its second, then the counter let 70 ms pass.
    EXPECT_EQ(started.second, 59);
    EXPECT_EQ(started.hundredths, 7);
    bool done = false;
    Clock at{};
    while (!done) {
        con::PauseMs(10);
        // The clock is read before the poll, so a poll that still says no at 12:01:01.00 or later
        // fails here instead of looping on.
        at = Now();
        done = SecondsElapsed(2);
        if (!done) {
            ASSERT_LT(Centis(at), Centis({12, 1, 1, 0})) << "still waiting at " << at.second;
        }
    }
    EXPECT_EQ(at.minute, 1);
    EXPECT_EQ(at.second, 1);
    EXPECT_LT(at.hundredths, 10);  // the second field turned twice: 59 to 0 to 1
    EXPECT_FALSE(TimerIsRunning());
}

TEST_F(MessageTest, NoSecondsMeansDoneWithoutTouchingTheClock) {
    for (std::int16_t n : {0, -1, -32768}) {
        dos::SetTime(10, 20, 30, 55);
        EXPECT_TRUE(SecondsElapsed(n)) << n;
        EXPECT_FALSE(TimerIsRunning());
        // A counter that had started would have set the clock back to the start of its second,
        // losing the 55.
        EXPECT_EQ(Now().hundredths, 55) << "the clock was not set";
    }
}

TEST_F(MessageTest, AKeyEndsTheWaitAndIsTaken) {
    dos::SetTime(8, 0, 0, 0);
    const long start = Centis(Now());
    // The high byte is the scan code and the low byte the character, here 0x61 for 'a'.
    pc::PushKey(0x1E61);  // "a"
    std::uint8_t key = 0;
    WaitKeyOrTimeout(2, key);
    EXPECT_EQ(key, 'a');
    EXPECT_TRUE(pc::KeyBufferEmpty());
    EXPECT_FALSE(TimerIsRunning()) << "a key stops the counter";
    EXPECT_LT(Centis(Now()) - start, 100) << "no whole second waited";
}

TEST_F(MessageTest, AnExtendedKeyGivesItsSecondCode) {
    // A low byte of zero marks a key without a character. It is read as two codes, 0 and then the
    // scan code 0x48, and the wait hands back the second.
    pc::PushKey(0x4800);  // Up
    std::uint8_t key = 0;
    WaitKeyOrTimeout(2, key);
    EXPECT_EQ(key, 0x48);
    EXPECT_FALSE(con::KeyWaiting()) << "both codes are read";
}

TEST_F(MessageTest, TimeRunningOutLeavesTheKeyAlone) {
    dos::SetTime(9, 30, 0, 0);
    // 99 is a marker: it must still be there after the wait, as running out of time writes no key.
    std::uint8_t key = 99;
    WaitKeyOrTimeout(1, key);
    EXPECT_EQ(key, 99);
    Clock c = Now();
    EXPECT_EQ(c.second, 1);
    EXPECT_EQ(c.minute, 30);
}

TEST_F(MessageTest, ZeroSecondsStillTakesAWaitingKey) {
    pc::PushKey(0x011B);  // Esc
    std::uint8_t key = 0;
    WaitKeyOrTimeout(0, key);
    EXPECT_EQ(key, 27);
    EXPECT_TRUE(pc::KeyBufferEmpty());
}

TEST_F(MessageTest, TheScreenUnderTheBoxComesBack) {
    std::uint8_t* shown = pc::VideoMemory(pc::kColourSegment);
    // As 13 is odd, the byte values repeat only after 256 steps, so cells put back one column or
    // one row off would show up in the comparison.
    for (int i = 0; i < pc::kVideoBytes; ++i) shown[i] = static_cast<std::uint8_t>(i * 13 + 1);
    std::uint8_t before[pc::kVideoBytes];
    std::memcpy(before, shown, sizeof before);
    // With a key already pushed, the box closes and takes it, whether it was given a time or 0
    // seconds.
    for (std::int16_t seconds : {2, 0}) {
        pc::PushKey(0x3920);
        MessageBox("Quillaned Aborted by User.", seconds);
        EXPECT_EQ(0, std::memcmp(before, shown, sizeof before)) << seconds;
        EXPECT_TRUE(pc::KeyBufferEmpty()) << seconds;
    }
    MessageBox("Quillaned Aborted by User.", 1);  // closed by the time
    EXPECT_EQ(0, std::memcmp(before, shown, sizeof before));
    EXPECT_EQ(pc::CursorShape(), pc::kCursorHidden) << "the cursor stays hidden";
}

}  // namespace
