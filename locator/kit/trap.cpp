// The critical-error trap and the drive facts: a silent handler for DOS critical errors for
// the whole run, the drive probe made under it, the drive count and the current drive.
#include "trap.h"

#include "dos.h"
#include "message.h"
#include "shortstr.h"

namespace {

constexpr std::uint16_t kFailFromVersion = 0x0300;
constexpr std::uint8_t kWriteProtectMark = 13;  // code 0 would read as "nothing trapped"
constexpr std::int16_t kMessageSeconds = 2;

struct TrapState {
    bool TrapFired = false;
    std::uint8_t TrapCode = 0;
    bool FailSupported = true;
    dos::CriticalErrorHandler SavedVector = nullptr;
    dos::ExitProcedure SavedExit = nullptr;
};
// The handler writes only these two fields while a DOS call is under way; the main flow
// reads them through CheckedIoResult and clears them by arming.
TrapState trap;

}  // namespace

std::uint8_t CriticalErrorTrap(std::uint16_t di) {
    trap.TrapFired = true;
    trap.TrapCode = static_cast<std::uint8_t>(di & 0xFF);
    return trap.FailSupported ? dos::kAnswerFail : dos::kAnswerIgnore;
}

void ArmCriticalErrorTrap() {
    dos::SetCriticalErrorVector(CriticalErrorTrap);
    trap.TrapFired = false;
    trap.TrapCode = 0;
}

void InstallCriticalErrorTrap() {
    trap.SavedVector = dos::GetCriticalErrorVector();
    trap.FailSupported = dos::DosVersion() >= kFailFromVersion;
    ArmCriticalErrorTrap();
    trap.SavedExit = dos::GetExitProc();
    dos::SetExitProc(RestoreCriticalErrorTrap);
}

std::uint16_t CheckedIoResult() {
    std::uint16_t r = dos::IoResult();
    if (trap.TrapFired) {
        std::uint8_t high = trap.TrapCode == 0 ? kWriteProtectMark : trap.TrapCode;
        r = static_cast<std::uint16_t>((high << 8) | (r & 0xFF));
        trap.TrapFired = false;
        trap.TrapCode = 0;
    }
    return r;
}

void RestoreCriticalErrorTrap() {
    dos::SetExitProc(trap.SavedExit);
    dos::SetCriticalErrorVector(trap.SavedVector);
    trap.TrapFired = false;
}

namespace {

// The probe, with the message box of a drive that is not ready shown (when `tell`) before
// the saved directory is made current again.
DriveState Probe(char letter, bool tell) {
    String saved = dos::GetCurrentDir(0);
    ArmCriticalErrorTrap();
    String drive = String::Of(letter) + ":";
    dos::ChangeDir(drive);
    std::uint16_t r = CheckedIoResult();
    DriveState state = (r >> 8) != 0                      ? DriveState::NotReady
                       : (r & 0xFF) == dos::kInvalidDrive ? DriveState::NotMapped
                                                          : DriveState::Ready;
    if (tell && state == DriveState::NotReady)
        MessageBox(String("Unable to successfully access Drive ") + drive.Copy(1, 1) + ".",
                   kMessageSeconds);
    dos::ChangeDir(saved);
    if (std::uint16_t back = dos::IoResult(); back != 0) dos::RunError(back);
    return state;
}

}  // namespace

DriveState ProbeDrive(char letter) { return Probe(letter, false); }

bool DriveAccessible(char letter) { return Probe(letter, true) != DriveState::NotReady; }

std::uint8_t DriveCount() { return dos::SelectDrive(dos::GetCurrentDrive()); }

char CurrentDriveLetter() { return static_cast<char>('A' + dos::GetCurrentDrive()); }
