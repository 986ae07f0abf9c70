// The Ctrl-Break guard: DOS's Ctrl-Break checking is off for the whole run of the installer
// and the user's setting comes back at every end of it, through the exit-procedure chain.
#pragma once

#include <cstdint>

// DOS's Ctrl-Break checking state: 0 off, 1 on.
std::uint8_t GetBreakState();
void SetBreakState(std::uint8_t state);
// Start-up: heads the exit-procedure chain with RestoreBreakState, saves the state, turns
// checking off.  Runs once, before the display set-up.
void InstallBreakGuard();
// Exit procedure: puts the displaced procedure back at the head of the chain, so the rest
// of the chain still runs, then restores the state saved at start-up.
void RestoreBreakState();
