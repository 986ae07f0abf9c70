// What a console back end does for the emulated PC: feed it keys at its input points, let
// time pass, tell the time, sound tones, show the screen, and give the terminal back.
// Two back ends exist: a real terminal and the key-script mode.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct Settings;

enum class InputKind { WaitKey, KeyWaiting, ShiftFlags };

struct Backend {
    // Takes the console over; false with a one-line reason when it cannot.
    bool (*start)(const Settings& settings, std::string& error);
    // An input point, called with the keyboard buffer as it is.  For WaitKey it returns
    // only once a key is in the buffer (or ends the program); for KeyWaiting it may put
    // keys there (an idle poll waits a few milliseconds); for ShiftFlags it may change
    // the Scroll Lock state.
    void (*input_point)(InputKind kind);
    // Time passes (PauseMs, a delay loop); the screen drawn so far is shown.
    void (*pass_time)(std::uint64_t microseconds);
    // The back end's clock in microseconds since midnight (the DOS clock adds its offset).
    std::uint64_t (*now_us)();
    // A tone starts (hz > 0) or stops (0).
    void (*tone)(unsigned hz);
    // The video memory or the cursor may have changed: a terminal redraws at most every
    // 30 ms while the program is busy.
    void (*touched)();
    // The program ends with `code`, after the exit procedures: final screen shown or
    // written, terminal given back.  Called exactly once.
    void (*finish)(int code);
    // Async-signal-safe: gives the terminal back at once (a fatal signal).
    void (*emergency_restore)();
};

// The back end in use (set by the layer's start-up).
const Backend& CurrentBackend();
void UseBackend(const Backend& backend);

}  // namespace platform
