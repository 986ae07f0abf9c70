// The timed message box, the seconds counter behind its wait, and the two-tone beep.
#pragma once

#include <cstdint>
#include <string_view>

// The program's colour scheme, chosen once at start-up: 1 colour, 2 monochrome.  The
// message box takes its colours from it.
extern std::uint8_t ColorScheme;

// A framed box in the middle of the screen with the text (at most 69 characters) until
// the seconds have passed or a key is pressed; the screen under it comes back.
void MessageBox(std::string_view text, std::int16_t seconds);
// Waits until the seconds have passed or a key is pressed; a key (an extended key's
// second code) goes into `key`, which is left alone when the time ran out.
void WaitKeyOrTimeout(std::int16_t seconds, std::uint8_t& key);
// One poll of the seconds counter driven by the DOS clock; true when the wait is over.
bool SecondsElapsed(std::int16_t seconds);
// Answers a refused key: 800 Hz, then 600 Hz.
void Beep();

// Whether a timed wait is in progress (the counter has started and not yet stopped).
bool TimerIsRunning();
