// The terminal back end: shows the emulated PC on the user's terminal and feeds it the
// keys typed there, with the host's clock and the terminal's bell.
#include "terminal.h"

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <deque>
#include <string>

#include "backend.h"
#include "cp437.h"
#include "errline.h"
#include "keyinput.h"
#include "keyrecord.h"
#include "monoclock.h"
#include "pcinternal.h"
#include "termdraw.h"
#include "termlimits.h"
#include "termtty.h"
#include "typeahead.h"

namespace {

using termlimits::kBusyFrameUs;
using termlimits::kIdlePollMs;
using termlimits::kKeyWaitSliceMs;
using termlimits::kReadsAtOnce;

// A key put in the keyboard buffer, to be recorded once the program has read it.
struct FedKey {
    std::uint16_t Word = 0;
    std::uint64_t WaitMs = 0;  // the <wait> it came after
};

// A recorded session replays in script mode, whose clock runs only as the program lets time
// pass: 1 ms a KeyWaiting poll, the length of every pause and delay, and a jump to the end
// of a <wait> where the program blocks for a key.  This clock runs alongside the host's in
// the same way (an idle poll counts what it really waited), so that a <wait> of its time
// brings a key to the same point of the program in the replay as here.
struct ReplayClock {
    std::uint64_t Us = 0;
    std::uint64_t StampUs = 0;   // the clock for a key fed now: the start of this input point,
                                 // or the end of the time that passed
    std::uint64_t FromUs = 0;    // where a replay's next <wait> starts: the point after the
                                 // last key was read, or the point of a Scroll Lock toggle
    bool FromDue = true;         // `FromUs` is set at the next input point
    bool Timed = false;          // the program polled or let time pass since `FromUs`
    std::deque<FedKey> Unread;   // keys fed and not yet read, oldest first
    std::uint64_t ReadSeen = 0;  // the keyboard buffer's count of keys read, as last seen
};

struct TerminalState {
    bool Started = false;
    termdraw::State Screen;
    std::string Frame;     // bytes of the frame being sent, kept to reuse its buffer
    std::string Read;      // bytes of the last read, kept to reuse its buffer
    keyinput::Input Keys;  // what the terminal sent, on its way to the keyboard buffer
    std::uint64_t LastFrameUs = 0;
    unsigned ToneHz = 0;
    bool ScrollToggled = false;             // F12 presses, on top of a virtual console's own LED
    std::uint64_t ActivityAtPoint = ~0ull;  // ActivityCount at the last input point
    ReplayClock Replay;                     // what a recording needs of the session
};
TerminalState term;

void Present() {
    if (termtty::TakeResize()) {
        int cols = 80, rows = 25;
        termtty::Size(cols, rows);
        termdraw::Reset(term.Screen, cols, rows);
    }
    termdraw::Frame f;
    f.Cells = pc::ShownMemory();
    f.Mono = pc::ShownSegment() == pc::kMonoSegment;
    f.Col = pc::CursorCol();
    f.Row = pc::CursorRow();
    f.Shape = pc::CursorShape();
    term.Frame.clear();
    termdraw::Encode(term.Screen, termtty::Caps(), f, term.Frame);
    if (!term.Frame.empty()) termtty::Write(term.Frame);
    term.LastFrameUs = MonotonicUs();
}

// Reads what the terminal has sent, waiting up to `timeoutMs` for the first of it, and
// decodes it at once: nothing waits in the terminal.
void ReadInput(int timeoutMs) {
    for (int n = 0; n < kReadsAtOnce; ++n) {
        term.Read.clear();
        termtty::ReadResult r = termtty::Read(term.Read, n == 0 ? timeoutMs : 0);
        if (r == termtty::ReadResult::HungUp) {
            // The terminal is gone and no key can come again: end as on a hangup.
            raise(SIGHUP);
            platform::EndRun(128 + SIGHUP);
        }
        if (r != termtty::ReadResult::Data) return;
        keyinput::Arrived(term.Keys, term.Read, MonotonicUs());
    }
}

// The <wait> before an event fed now: only where the program polled or let time pass, as
// a key that comes while the program blocks for it needs none.
std::uint64_t WaitBefore() {
    const ReplayClock& c = term.Replay;
    return c.Timed ? (c.StampUs - c.FromUs + 500) / 1000 : 0;
}

// A key is recorded once it is read, at the first input point (or the end) after it was
// taken from the keyboard buffer.  That point is where the replay, which types one key at a
// time, starts waiting for the next one.  A key dropped or left in the buffer was not read.
void NoteKeysRead() {
    ReplayClock& c = term.Replay;
    c.StampUs = c.Us;
    if (!keyrecord::Recording()) return;
    for (std::uint64_t read = pc::KeysRead(); c.ReadSeen < read; ++c.ReadSeen) {
        if (c.Unread.empty()) continue;
        keyrecord::Key(c.Unread.front().Word, c.Unread.front().WaitMs);
        c.Unread.pop_front();
        c.FromDue = true;
    }
    if (!c.FromDue) return;
    c.FromDue = false;
    c.FromUs = c.Us;
    c.Timed = false;
}

// A key fed while the one before it is still unread is in the buffer when that one is
// read: the replay types it straight after, with no <wait>.
void RecordKeyFed(std::uint16_t word) {
    if (!keyrecord::Recording()) return;
    ReplayClock& c = term.Replay;
    bool next = !c.Unread.empty() || c.FromDue;
    c.Unread.push_back({word, next ? 0 : WaitBefore()});
}

// A replay toggles Scroll Lock and goes straight on with the actions after it.
void RecordScrollLock() {
    if (!keyrecord::Recording()) return;
    ReplayClock& c = term.Replay;
    keyrecord::ScrollLock(WaitBefore());
    c.FromUs = c.StampUs;
    c.Timed = false;
}

void ReplayTime(std::uint64_t us, bool timed) {
    term.Replay.Us += us;
    if (timed) term.Replay.Timed = true;
}

void ToggleScrollLock() {
    term.ScrollToggled = !term.ScrollToggled;
    pc::SetScrollLock(!pc::ScrollLock());
    RecordScrollLock();
}

// A virtual console has a real Scroll Lock key and LED; F12 still toggles on top of it.
void FollowConsoleLed() {
    int led = termtty::ScrollLockLed();
    if (led < 0) return;
    bool on = (led == 1) != term.ScrollToggled;
    if (on == pc::ScrollLock()) return;
    pc::SetScrollLock(on);
    RecordScrollLock();
}

// Moves the keys typed ahead into the PC's buffer while it has room.  A Scroll Lock
// toggle waits at an input point for the buffer to empty, so that an F12 typed after a
// key toggles only once that key has been read.
void Admit(bool inputPoint) {
    typeahead::Typed t;
    while (typeahead::Take(term.Keys.Typed, MonotonicUs(), !pc::KeyBufferFull(),
                           inputPoint && pc::KeyBufferEmpty(), t)) {
        if (t.Kind == typeahead::What::ScrollLock) {
            ToggleScrollLock();
            continue;
        }
        pc::PushKey(t.Word);
        RecordKeyFed(t.Word);
    }
}

// Keys decided and moved on; `inputPoint`: the program is looking for keys now.
void Feed(bool inputPoint = true) {
    keyinput::Decide(term.Keys, MonotonicUs());
    Admit(inputPoint);
}

// How long to wait for more input: until a started escape sequence must be decided,
// else `otherwise`.
int InputWaitMs(int otherwise) { return keyinput::WaitMs(term.Keys, MonotonicUs(), otherwise); }

// Nothing but clock reads and input points since the last input point: the program is
// waiting for the user.  One that works between its polls (a search watching for Esc) is
// busy: it is neither slowed by idle waits nor by a frame at every poll.
bool IdleSinceLastPoint() {
    std::uint64_t activity = platform::ActivityCount();
    bool idle = activity == term.ActivityAtPoint;
    term.ActivityAtPoint = activity;
    return idle;
}

bool FrameDue() { return MonotonicUs() - term.LastFrameUs >= kBusyFrameUs; }

void WaitForKey() {
    while (pc::KeyBufferEmpty()) {
        std::uint64_t from = MonotonicUs();
        ReadInput(InputWaitMs(kKeyWaitSliceMs));
        ReplayTime(MonotonicUs() - from, false);
        term.Replay.StampUs = term.Replay.Us;  // a replay's clock jumps to the key
        Feed();
        Present();  // a resize woke the wait: redraw
    }
}

// An idle poll with nothing typed gives the processor back for a moment.
void IdlePoll(bool idle) {
    std::uint64_t waited = 0;
    if (idle && pc::KeyBufferEmpty()) {
        std::uint64_t from = MonotonicUs();
        ReadInput(InputWaitMs(kIdlePollMs));
        waited = MonotonicUs() - from;
        Feed();
    }
    ReplayTime(std::max(waited, platform::kPollUs), true);
}

void InputPoint(platform::InputKind kind) {
    if (!term.Started) return;
    NoteKeysRead();
    bool idle = IdleSinceLastPoint() || kind == platform::InputKind::WaitKey;
    if (idle || FrameDue()) Present();
    ReadInput(0);
    Feed();
    switch (kind) {
        case platform::InputKind::ShiftFlags: FollowConsoleLed(); break;
        case platform::InputKind::KeyWaiting: IdlePoll(idle); break;
        case platform::InputKind::WaitKey: WaitForKey(); break;
    }
}

void PassTime(std::uint64_t us) {
    if (term.Started) Present();
    ReplayTime(us, true);
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    std::uint64_t ns = static_cast<std::uint64_t>(due.tv_nsec) + us * 1000u;
    due.tv_sec += static_cast<time_t>(ns / 1000000000u);
    due.tv_nsec = static_cast<long>(ns % 1000000000u);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    if (!term.Started) return;
    // Keys typed meanwhile enter the buffer as they would have on a PC.
    term.Replay.StampUs = term.Replay.Us;
    ReadInput(0);
    Feed(false);
}

std::uint64_t NowUs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    std::uint64_t seconds =
        static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return seconds * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// A new pitch is a new tone: the bell rings once for it.
void Tone(unsigned hz) {
    if (term.Started && hz > 0 && hz != term.ToneHz) termtty::Bell();
    term.ToneHz = hz;
}

void Touched() {
    if (term.Started && MonotonicUs() - term.LastFrameUs >= kBusyFrameUs) Present();
}

bool BlankCode(std::uint8_t c) { return c == 0 || c == ' ' || c == 255; }

// Rows 1 to the cursor's row of the final screen, as the user's terminal keeps them (plain
// text in the locale's character set); an empty cursor row is where the shell's prompt
// goes, as DOS's would.
std::string FinalText() {
    bool utf8 = termtty::Caps().Utf8;
    const std::uint8_t* cells = pc::ShownMemory();
    int last = std::clamp(pc::CursorRow(), 1, pc::kRows);
    std::string text;
    for (int row = 1; row <= last; ++row) {
        const std::uint8_t* line = cells + (row - 1) * pc::kColumns * 2;
        int n = pc::kColumns;
        while (n > 0 && BlankCode(line[2 * (n - 1)])) --n;
        for (int c = 0; c < n; ++c) {
            if (utf8) text += cp437::Glyph(line[2 * c]);
            else text += cp437::Ascii(line[2 * c]);
        }
        if (row < last || n > 0) text += '\n';
    }
    return text;
}

void Finish(int) {
    if (!term.Started) return;
    NoteKeysRead();
    std::string lost = keyrecord::Close();
    term.Started = false;
    termtty::Close();
    termtty::Write(FinalText());
    if (!lost.empty()) errline::Write(lost);
}

bool Start(const platform::BackendOptions& options, std::string& error) {
    term.Replay = ReplayClock{};
    term.Replay.ReadSeen = pc::KeysRead();
    term.Keys = keyinput::Input{};
    term.Keys.EscDelayUs = options.EscDelayMs * 1000ull;
    if (!options.RecordPath.empty() && !keyrecord::Open(options.RecordPath, error)) return false;
    if (!termtty::Open(error)) {
        keyrecord::Close();
        return false;
    }
    int cols = 80, rows = 25;
    termtty::Size(cols, rows);
    termdraw::Reset(term.Screen, cols, rows);
    term.Started = true;
    Present();
    return true;
}

void EmergencyRestore() { termtty::EmergencyClose(); }

constexpr platform::Backend kTerminal = {
    Start, InputPoint, PassTime, NowUs, Tone, Touched, Finish, EmergencyRestore,
};

}  // namespace

namespace platform {

const Backend& TerminalBackend() { return kTerminal; }

}  // namespace platform
