// DOS's small pieces of state: the I/O result, the find error variable, the critical-error
// vector with the run-time's own handler, the DOS version and the Ctrl-Break state.
#include "dosstate.h"

#include "backend.h"
#include "dos.h"
#include "settings.h"

namespace {

struct DosState {
    std::uint16_t IoResult = 0;
    int DosError = 0;
    dos::CriticalErrorHandler Vector = dos::RuntimeCriticalErrorHandler;
    bool BreakChecking = true;
};
DosState state;

}  // namespace

namespace platform {

void SetIoResult(std::uint16_t result) { state.IoResult = result; }
void SetDosError(int error) { state.DosError = error; }

std::uint8_t RaiseCriticalError(std::uint8_t code) {
    platform::NoteActivity();
    // DOS hands the handler the error code in the low byte of DI.
    std::uint8_t answer = state.Vector(code);
    return answer == dos::kAnswerIgnore ? dos::kAnswerIgnore : dos::kAnswerFail;
}

}  // namespace platform

namespace dos {

std::uint16_t IoResult() {
    std::uint16_t r = state.IoResult;
    state.IoResult = 0;
    return r;
}

int DosError() { return state.DosError; }

CriticalErrorHandler GetCriticalErrorVector() { return state.Vector; }

void SetCriticalErrorVector(CriticalErrorHandler handler) {
    state.Vector = handler ? handler : RuntimeCriticalErrorHandler;
}

// The run-time fails the call without asking; the I/O result (150 + code) reports it.
std::uint8_t RuntimeCriticalErrorHandler(std::uint16_t) { return kAnswerFail; }

std::uint16_t DosVersion() { return platform::CurrentSettings().DosVersion; }

bool GetCBreak() { return state.BreakChecking; }
void SetCBreak(bool on) { state.BreakChecking = on; }

}  // namespace dos
