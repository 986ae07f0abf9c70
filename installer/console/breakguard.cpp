// Ctrl-Break guard of the installer.
#include "breakguard.h"

#include "dos.h"

namespace {

struct BreakGuard {
    std::uint8_t savedBreakState = 1;
    dos::ExitProcedure previousExitHandler = nullptr;
};
BreakGuard guard;

}  // namespace

std::uint8_t GetBreakState() { return dos::GetCBreak() ? 1 : 0; }

void SetBreakState(std::uint8_t state) { dos::SetCBreak(state != 0); }

void InstallBreakGuard() {
    guard.previousExitHandler = dos::GetExitProc();
    dos::SetExitProc(RestoreBreakState);
    guard.savedBreakState = GetBreakState();
    SetBreakState(0);
}

void RestoreBreakState() {
    dos::SetExitProc(guard.previousExitHandler);
    SetBreakState(guard.savedBreakState);
}
