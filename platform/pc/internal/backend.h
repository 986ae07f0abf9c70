// What a console back end does for the emulated PC: feed it keys at its input points, let
// time pass, tell the time, sound tones, show the screen, and give the terminal back.
// Two back ends exist: a real terminal and the key-script mode.  Also the run around
// them: activity, service points and the end of the run, which the run-time lends.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The clock of a run that does not keep real time (script mode, the bare back end, and the
// replay clock a key recording is timed by) lets this pass at each key poll: recordings
// replay only while all of them agree.
constexpr std::uint64_t kPollUs = 1000;
constexpr std::uint64_t kDayUs = 24ull * 60 * 60 * 1000000;
// How long a lone Esc waits for the rest of a key's sequence when ESCDELAY does not say:
// too short for a user to feel before Esc acts, long enough for a terminal's sequence to
// come whole (the terminal back end's other tunables are in its termlimits.h).
constexpr std::uint32_t kEscDelayMs = 25;

// What a back end is started with, taken from the settings by the layer's start-up.
struct BackendOptions {
    std::string KeysPath;           // the key script ("-" standard input; empty: none)
    std::string ScreenPath;         // where snapshots go (empty: standard output)
    std::uint32_t StartCentis = 0;  // the clock at start, hundredths since midnight
    std::string RecordPath;         // where the terminal records the keys read (empty: nowhere)
    std::uint32_t EscDelayMs = kEscDelayMs;  // how long a lone Esc waits for the rest of a sequence
};

enum class InputKind { WaitKey, KeyWaiting, ShiftFlags };

struct Backend {
    // Takes the console over; false with a one-line reason when it cannot.
    bool (*Start)(const BackendOptions& options, std::string& error);
    // An input point, called with the keyboard buffer as it is.  For WaitKey it returns
    // only once a key is in the buffer (or ends the program); for KeyWaiting it may put
    // keys there (an idle poll waits a few milliseconds); for ShiftFlags it may change
    // the Scroll Lock state.
    void (*InputPoint)(InputKind kind);
    // Time passes (PauseMs, a delay loop); the screen drawn so far is shown.
    void (*PassTime)(std::uint64_t microseconds);
    // The back end's clock in microseconds since midnight (the DOS clock adds its offset).
    std::uint64_t (*NowUs)();
    // A tone starts (hz > 0) or stops (0).
    void (*Tone)(unsigned hz);
    // The video memory or the cursor may have changed: a terminal redraws at most every
    // 30 ms while the program is busy.
    void (*Touched)();
    // The program ends with `code`, after the exit procedures: final screen shown or
    // written, terminal given back.  Called exactly once.
    void (*Finish)(int code);
    // Async-signal-safe: gives the terminal back at once (a fatal signal).
    void (*EmergencyRestore)();
};

// The back end in use (set by the layer's start-up).
const Backend& CurrentBackend();
void UseBackend(const Backend& backend);

// --- the run around the PC and its back end ---
// Something other than reading the clock happened (a service ran): a script run that
// does such work between its input points is busy, not idle.
void NoteActivity();
std::uint64_t ActivityCount();

// What the run-time lends the PC and the back ends so that they never call it: where a
// pending end is noticed, how the run ends with a code (exit procedures first), and how a
// back end that could not show the end says so.  Until the run-time hooks in, a service
// point does nothing and the run ends at once.
struct RunHooks {
    void (*ServicePoint)();
    void (*EndRun)(int code);  // never returns
    void (*EndNotShown)(int code);
};
void UseRunHooks(const RunHooks& hooks);

// A fatal signal only sets a flag; the next service or input point ends the run here.
void ServicePoint();
// Ends the run with `code` through the run-time.
[[noreturn]] void EndRun(int code);
// A back end that could not show the run's end (a snapshot lost) says so: the process
// ends with `code`, unless the program has ended with a non-zero code of its own.
void EndNotShown(int code);

}  // namespace platform
