// The console back end in use.  Until the layer's start-up picks one, a bare one stands
// in (unit tests and benchmarks run on it): keys come only from PushKey, a virtual clock
// from noon moves as time is passed and as keys are polled for, and nothing is shown.
#include "backend.h"

#include <cstdlib>

namespace platform {
namespace {

// A program that waits for a key no one will type ends as a stuck key script does.
constexpr int kNoKeyComing = 125;

std::uint64_t bareClockUs = kDayUs / 2;

bool BareStart(const BackendOptions&, std::string&) { return true; }
// A key is waited for only while the buffer is empty.
void BareInput(InputKind kind) {
    if (kind == InputKind::KeyWaiting) bareClockUs += kPollUs;
    if (kind == InputKind::WaitKey) EndRun(kNoKeyComing);
}
void BarePassTime(std::uint64_t us) { bareClockUs += us; }
std::uint64_t BareNow() { return bareClockUs % kDayUs; }
void BareTone(unsigned) {}
void BareTouched() {}
void BareFinish(int) {}
void BareRestore() {}

constexpr Backend kBare = {
    BareStart, BareInput, BarePassTime, BareNow, BareTone, BareTouched, BareFinish, BareRestore,
};

const Backend* current = &kBare;

// The run's hooks and the activity count outlive a power-on reset.
RunHooks runHooks{};
std::uint64_t activity = 0;

}  // namespace

const Backend& CurrentBackend() { return *current; }

void UseBackend(const Backend& backend) { current = &backend; }

// A busy program's screen is shown while it works, not only at its next video write.
void NoteActivity() {
    ++activity;
    CurrentBackend().Touched();
}
std::uint64_t ActivityCount() { return activity; }

void UseRunHooks(const RunHooks& hooks) { runHooks = hooks; }

void ServicePoint() {
    if (runHooks.ServicePoint != nullptr) runHooks.ServicePoint();
}

void EndRun(int code) {
    if (runHooks.EndRun != nullptr) runHooks.EndRun(code);
    std::exit(code);
}

void EndNotShown(int code) {
    if (runHooks.EndNotShown != nullptr) runHooks.EndNotShown(code);
}

}  // namespace platform
