// The script back end: keys come from a key script, the screen goes out as text
// snapshots, and the clock is virtual, so a run is the same every time.
#include "scriptcon.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "appendfile.h"
#include "backend.h"
#include "errline.h"
#include "hostcall.h"
#include "keyscript.h"
#include "scriptsteps.h"
#include "pcinternal.h"
#include "snapshot.h"

namespace {

using platform::kDayUs;
using platform::kPollUs;
constexpr std::uint64_t kIdleLimitUs = 60ull * 1000000;  // spinning this long idle fails
constexpr int kScriptFailed = 125;

struct ScriptState {
    keyscript::Script Keys;
    keyscript::Cursor At;
    int Screen = -1;
    bool OwnScreen = false;
    std::string ScreenName;  // for a message: DOS_SCREEN's path, or standard output
    std::string Lost;        // why a snapshot could not be written; none is tried after it
    std::uint64_t ClockUs = 12ull * 60 * 60 * 1000000;  // since midnight of the first day
    bool Waiting = false;
    std::uint64_t WaitUntilUs = 0;
    bool UntilPending = false;
    bool ScreenChanged = false;  // the shown screen changed since <until> last searched it
    std::string UntilText;       // code page 437
    std::string UntilWritten;    // as the script wrote it
    int Dumps = 0;
    // What the PC looked like at the last input point, to tell a busy program from one
    // that spins idle.
    bool PointSeen = false;
    std::uint64_t ActivityAtPoint = 0;
    std::uint16_t SegmentAtPoint = 0;
    std::uint8_t ShownAtPoint[pc::kVideoBytes] = {};
    std::uint64_t IdleSinceUs = 0;
    bool FinalWritten = false;
    std::string Failure;  // why the script could not go on
};
ScriptState script;

void LoseScreen(int error) {
    if (script.Lost.empty())
        script.Lost = "DOS_SCREEN: cannot write " + script.ScreenName + ": " + std::strerror(error);
}

// False when the snapshot is lost (a full disk, a reader gone away).
bool WriteSnapshot(const std::string& label) {
    if (script.Screen < 0 || !script.Lost.empty()) return false;
    std::string text = snapshot::Take(label);
    bool ok = hostcall::WriteAll(script.Screen, text.data(), text.size(), hostcall::Kind::Console);
    if (!ok) LoseScreen(errno);
    return ok;
}

bool ScreenHas(const std::string& text) {
    const std::uint8_t* cells = pc::ShownMemory();
    char chars[pc::kColumns * pc::kRows];
    for (int i = 0; i < pc::kColumns * pc::kRows; ++i) chars[i] = static_cast<char>(cells[i * 2]);
    for (int r = 0; r < pc::kRows; ++r) {
        std::string_view row(chars + r * pc::kColumns, pc::kColumns);
        if (row.find(text) != std::string_view::npos) return true;
    }
    return false;
}

// The script cannot go on: a key typed is not read, nothing is left to type, or a screen
// it waits for has not come.
bool Stuck() {
    if (!pc::KeyBufferEmpty()) return true;
    return !script.Waiting && (script.UntilPending || keyscript::AtEnd(script.Keys, script.At));
}

std::string StuckReason() {
    if (!pc::KeyBufferEmpty()) return "the program does not read the key typed";
    if (script.UntilPending)
        return "the screen never showed \"" + script.UntilWritten + "\" (<until> of the key script)";
    return "the key script is used up";
}

// The failure of the run: the screen as it stands, the exit procedures, one line on
// standard error (written when the back end finishes), exit code 125.
[[noreturn]] void Fail(const std::string& why) {
    if (script.Failure.empty()) {
        script.Failure = why;
        WriteSnapshot("exit " + std::to_string(kScriptFailed));
        script.FinalWritten = true;
    }
    platform::EndRun(kScriptFailed);
}

// Carries out actions until a key is typed or an action has to wait.
void Run() {
    while (pc::KeyBufferEmpty()) {
        if (script.Waiting) {
            if (script.ClockUs < script.WaitUntilUs) return;
            script.Waiting = false;
        }
        if (script.UntilPending) {
            // The screen is searched again only once it has changed.
            if (!script.ScreenChanged) return;
            script.ScreenChanged = false;
            if (!ScreenHas(script.UntilText)) return;
            script.UntilPending = false;
        }
        keyscript::Step a;
        if (!keyscript::Next(script.Keys, script.At, a)) return;
        script.IdleSinceUs = script.ClockUs;
        switch (a.Kind) {
            case keyscript::ActionKind::Key: pc::PushKey(a.Word); break;
            case keyscript::ActionKind::Text: break;  // typed as keys, never a step
            case keyscript::ActionKind::ScrollLock: pc::SetScrollLock(!pc::ScrollLock()); break;
            case keyscript::ActionKind::Wait:
                script.Waiting = true;
                script.WaitUntilUs = script.ClockUs + std::uint64_t{a.Ms} * 1000u;
                break;
            case keyscript::ActionKind::Until:
                script.UntilPending = true;
                script.ScreenChanged = true;  // not searched for this text yet
                script.UntilText = keyscript::UntilText(a.Written);
                script.UntilWritten = a.Written;
                break;
            case keyscript::ActionKind::Dump:
                // A run whose screens are lost has no result: it ends as a failed script.
                if (!WriteSnapshot("dump " + std::to_string(++script.Dumps)))
                    platform::EndRun(kScriptFailed);
                break;
        }
    }
}

// Any DOS or console work, or a change of the shown screen, since the last input point
// makes the program busy; only clock reads, clock sets and pauses leave it idle.
void NoteInputPoint() {
    std::uint64_t activity = platform::ActivityCount();
    std::uint16_t segment = pc::ShownSegment();
    const std::uint8_t* shown = pc::ShownMemory();
    bool changed = !script.PointSeen || segment != script.SegmentAtPoint ||
                   std::memcmp(shown, script.ShownAtPoint, pc::kVideoBytes) != 0;
    if (changed) {
        script.SegmentAtPoint = segment;
        std::memcpy(script.ShownAtPoint, shown, pc::kVideoBytes);
        script.ScreenChanged = true;
    }
    if (changed || activity != script.ActivityAtPoint) {
        script.IdleSinceUs = script.ClockUs;
        script.ActivityAtPoint = activity;
        script.PointSeen = true;
    }
}

// Every KeyWaiting poll lets a millisecond of the clock pass, so that a program polling
// for a key sees a pending <wait> end, and a program spinning idle reaches the limit.
void InputPoint(platform::InputKind kind) {
    NoteInputPoint();
    Run();
    if (kind == platform::InputKind::WaitKey) {
        // Blocked: a pending wait ends at once, anything else cannot go on.
        while (pc::KeyBufferEmpty()) {
            if (!script.Waiting) Fail(StuckReason() + " while the program waits for a key");
            script.ClockUs = script.WaitUntilUs;
            Run();
        }
        return;
    }
    if (kind == platform::InputKind::KeyWaiting) script.ClockUs += kPollUs;
    if (Stuck() && script.ClockUs - script.IdleSinceUs >= kIdleLimitUs)
        Fail(StuckReason() + " and the program has waited idle for 60 seconds");
}

void PassTime(std::uint64_t us) { script.ClockUs += us; }

std::uint64_t NowUs() { return script.ClockUs % kDayUs; }

void Tone(unsigned) {}
void Touched() {}

// Reads and parses the key script; no script at all is an empty one.
bool LoadScript(const std::string& path, std::string& error) {
    if (path.empty()) return true;
    bool fromStdin = path == "-";
    const std::string name = fromStdin ? std::string("standard input") : path;
    int fd = fromStdin
                 ? STDIN_FILENO
                 : hostcall::Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0, hostcall::Kind::Console);
    std::string fault;
    keyscript::ReadResult read =
        fd < 0 ? keyscript::ReadResult::HostError : keyscript::Read(fd, script.Keys, fault);
    int err = errno;
    if (fd >= 0 && !fromStdin) hostcall::Close(fd, hostcall::Kind::Console);
    if (read == keyscript::ReadResult::HostError) {
        error = "DOS_KEYS: cannot read " + name + ": " + std::strerror(err);
        return false;
    }
    if (read == keyscript::ReadResult::NoMemory) fault = keyscript::kNoMemory;
    if (read != keyscript::ReadResult::Read) {
        error = "DOS_KEYS: " + name + ": " + fault;
        return false;
    }
    return true;
}

bool Start(const platform::BackendOptions& options, std::string& error) {
    script = ScriptState{};
    script.ClockUs = std::uint64_t{options.StartCentis} * 10000u;
    if (!LoadScript(options.KeysPath, error)) return false;
    if (options.ScreenPath.empty()) {
        script.Screen = STDOUT_FILENO;
    } else {
        script.Screen = appendfile::Open("DOS_SCREEN", options.ScreenPath, error);
        if (script.Screen < 0) return false;
        script.OwnScreen = true;
    }
    script.ScreenName = options.ScreenPath.empty() ? "standard output" : options.ScreenPath;
    return true;
}

void CloseScreen() {
    if (script.Screen < 0) return;
    // Each snapshot went out whole as it was taken; only a file of our own is closed.
    if (script.OwnScreen && hostcall::Close(script.Screen, hostcall::Kind::Console) != 0)
        LoseScreen(errno);
    script.Screen = -1;
}

void Finish(int code) {
    if (!script.FinalWritten) WriteSnapshot("exit " + std::to_string(code));
    script.FinalWritten = true;
    CloseScreen();
    if (!script.Failure.empty()) errline::Write("key script: " + script.Failure);
    if (!script.Lost.empty()) {
        errline::Write(script.Lost);
        platform::EndNotShown(kScriptFailed);
    }
}

// Nothing of the terminal is taken, so nothing needs giving back.
void EmergencyRestore() {}

constexpr platform::Backend kScript = {
    Start, InputPoint, PassTime, NowUs, Tone, Touched, Finish, EmergencyRestore,
};

}  // namespace

namespace platform {

const Backend& ScriptBackend() { return kScript; }

}  // namespace platform
