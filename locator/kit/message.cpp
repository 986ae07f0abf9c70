// The timed message box, the seconds counter behind its wait, and the two-tone beep.
#include "message.h"

#include "console.h"
#include "dos.h"
#include "keys.h"
#include "screen.h"

std::uint8_t ColorScheme = 1;

namespace {

struct SecondsCounter {
    bool TimerRunning = false;
    std::uint16_t TimerSecond = 0;     // seconds field at the last poll that saw it change
    std::uint16_t ElapsedSeconds = 0;  // whole seconds counted since the wait began
};
SecondsCounter counter;

struct MessageColours {
    std::uint8_t Text, Box;
};
// By colour scheme 1 and 2; the shadow comes from the box attribute.
constexpr MessageColours kMessageColours[2] = {{78, 79}, {112, 112}};

constexpr int kBoxTop = 10, kBoxBottom = 12, kTextRow = 11;
constexpr int kMessageFrame = 3, kMessageShadow = 1;
constexpr int kWorkBuffer = 1;
constexpr unsigned kSettleMs = 70;

const MessageColours& ColoursOfScheme() { return kMessageColours[ColorScheme == 2 ? 1 : 0]; }

}  // namespace

bool SecondsElapsed(std::int16_t seconds) {
    if (seconds <= 0) return true;
    std::uint16_t hour, minute, second, hundredths;
    dos::GetTime(hour, minute, second, hundredths);
    if (!counter.TimerRunning) {
        counter.TimerSecond = second;
        counter.ElapsedSeconds = 0;
        counter.TimerRunning = true;
        // At the start of its current second, the clock's next change of the seconds
        // field comes one whole second later.
        dos::SetTime(hour, minute, second, 0);
        con::PauseMs(kSettleMs);
        return false;
    }
    if (second == counter.TimerSecond) return false;
    std::uint16_t s = second;
    if (counter.TimerSecond > s) s = static_cast<std::uint16_t>(s + 60);  // the minute turned
    counter.ElapsedSeconds =
        static_cast<std::uint16_t>(counter.ElapsedSeconds + s - counter.TimerSecond);
    counter.TimerSecond = second;
    if (counter.ElapsedSeconds < static_cast<std::uint16_t>(seconds)) return false;
    counter.TimerRunning = false;
    return true;
}

bool TimerIsRunning() { return counter.TimerRunning; }

void WaitKeyOrTimeout(std::int16_t seconds, std::uint8_t& key) {
    while (!SecondsElapsed(seconds) && !con::KeyWaiting()) {
    }
    if (!con::KeyWaiting()) return;
    key = ReadKey().Code;
    counter.TimerRunning = false;
}

void MessageBox(std::string_view text, std::int16_t seconds) {
    const MessageColours& colours = ColoursOfScheme();
    con::HiddenCursor();
    SaveScreen(kWorkBuffer);
    int length = static_cast<int>(text.size());
    int column = 40 - length / 2;
    int left = column - 3;
    int right = left + length + 6;
    ShadowBox(left, kBoxTop, right, kBoxBottom, colours.Box, kMessageFrame, kMessageShadow);
    WriteAt(text, column, kTextRow, colours.Text);
    std::uint8_t key = 0;
    WaitKeyOrTimeout(seconds, key);
    RestoreScreen(kWorkBuffer);
}

void Beep() {
    con::ToneOn(800);
    con::PauseMs(150);
    con::ToneOn(600);
    con::PauseMs(100);
    con::ToneOff();
}
