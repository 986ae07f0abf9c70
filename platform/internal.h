// Services the layer's own modules share; the programs never include this.
#pragma once

#include <cstdint>

namespace platform {

// Sets the pending I/O result (0 clears it) and the find error variable.
void SetIoResult(std::uint16_t result);
void SetDosError(int error);
// Raises critical error `code` through the critical-error vector and gives the handler's
// answer (dos::kAnswerFail or dos::kAnswerIgnore).
std::uint8_t RaiseCriticalError(std::uint8_t code);
// Something other than reading the clock happened (a service ran): a script run that
// does such work between its input points is busy, not idle.
void NoteActivity();
std::uint64_t ActivityCount();

// Where a pending end is noticed: a fatal signal (SIGTERM, SIGHUP, SIGINT) only sets a
// flag, and the next service or input point ends the program through the exit chain.
void ServicePoint();
// The console's own state at power-on: colours 7, the start colours taken from the cell
// under the cursor, the kit's frame set, no half-read extended key.
void ResetConsole();

}  // namespace platform
