// Ctrl-Break guard of the installer.
#include "breakguard.h"

#include "dos.h"

namespace {

struct BreakGuard {
    std::uint8_t SavedBreakState = 1;
    dos::ExitProcedure PreviousExitHandler = nullptr;
};
BreakGuard guard;

}  // namespace

std::uint8_t GetBreakState() { return dos::GetCBreak() ? 1 : 0; }

void SetBreakState(std::uint8_t state) { dos::SetCBreak(state != 0); }

void InstallBreakGuard() {
    // A second call would find RestoreBreakState here and make it its own predecessor.
    guard.PreviousExitHandler = dos::GetExitProc();
    dos::SetExitProc(RestoreBreakState);
    // Must come before the switch-off below, or 0 would be saved as the user's setting.
    guard.SavedBreakState = GetBreakState();
    SetBreakState(0);
}

void RestoreBreakState() {
    dos::SetExitProc(guard.PreviousExitHandler);
    // A saved 1 turns checking on again, a saved 0 leaves it off.
    SetBreakState(guard.SavedBreakState);
}
