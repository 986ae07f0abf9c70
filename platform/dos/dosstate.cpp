// DOS's small pieces of state: the I/O result, the find error variable, the critical-error
// vector with the run-time's own handler, the DOS version and the Ctrl-Break state.
#include "dosstate.h"

#include "backend.h"
#include "dos.h"
#include "settings.h"

namespace {

struct DosState {
    std::uint16_t ioResult = 0;
    int dosError = 0;
    dos::CriticalErrorHandler vector = dos::RuntimeCriticalErrorHandler;
    bool breakChecking = true;
};
DosState state;

}  // namespace

namespace platform {

void SetIoResult(std::uint16_t result) { state.ioResult = result; }
void SetDosError(int error) { state.dosError = error; }

std::uint8_t RaiseCriticalError(std::uint8_t code) {
    platform::NoteActivity();
    // DOS hands the handler the error code in the low byte of DI.
    std::uint8_t answer = state.vector(code);
    return answer == dos::kAnswerIgnore ? dos::kAnswerIgnore : dos::kAnswerFail;
}

}  // namespace platform

namespace dos {

std::uint16_t IoResult() {
    std::uint16_t r = state.ioResult;
    state.ioResult = 0;
    return r;
}

int DosError() { return state.dosError; }

CriticalErrorHandler GetCriticalErrorVector() { return state.vector; }

void SetCriticalErrorVector(CriticalErrorHandler handler) {
    state.vector = handler ? handler : RuntimeCriticalErrorHandler;
}

// The run-time fails the call without asking; the I/O result (150 + code) reports it.
std::uint8_t RuntimeCriticalErrorHandler(std::uint16_t) { return kAnswerFail; }

std::uint16_t DosVersion() { return platform::CurrentSettings().DosVersion; }

bool GetCBreak() { return state.breakChecking; }
void SetCBreak(bool on) { state.breakChecking = on; }

}  // namespace dos
