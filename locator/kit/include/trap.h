// The critical-error trap and the drive facts: a silent handler for DOS critical errors for
// the whole run, the drive probe made under it, the drive count and the current drive.
#pragma once

#include <cstdint>

// Saves the critical-error vector and the DOS version, arms the trap and chains its
// restoration to the program's exit.  Called once at start-up.
void InstallCriticalErrorTrap();
// The handler DOS calls inside a failing call: records the code (low byte of DI) and
// answers Fail from DOS 3.0 on, else Ignore.
std::uint8_t CriticalErrorTrap(std::uint16_t di);
// Points the vector at the handler and forgets any trapped error.
void ArmCriticalErrorTrap();
// The pending I/O result (reading clears it) in the low byte; in the high byte the
// trapped critical-error code, 13 for code 0, or 0 when nothing was trapped.
std::uint16_t CheckedIoResult();
// The exit procedure: the previous exit procedure and critical-error vector come back.
void RestoreCriticalErrorTrap();
// What a probe of a drive found: DOS reads it; a critical error (no disk in it, a host
// directory that is not there); or DOS refuses the letter without one (no drive mapped).
enum class DriveState { Ready, NotReady, NotMapped };
// Probes the drive under the trap, silently.  The current drive and directory are as
// before afterwards.
DriveState ProbeDrive(char letter);
// The probe of the results page: false, after a message box, when a critical error
// occurred; a letter DOS refuses is searched and finds nothing.
bool DriveAccessible(char letter);
// The number of logical drives DOS reports.
std::uint8_t DriveCount();
// The letter of the current drive ("A" for drive 0).
char CurrentDriveLetter();
