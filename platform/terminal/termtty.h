// Terminal control: takes the terminal over (raw keys, alternate screen) and gives it back
// exactly as it was found, also from a fatal signal.
#pragma once

#include <string>
#include <string_view>

#include "termcaps.h"

namespace termtty {

// Standard input and output must be the terminal.  Saves its state, reads its
// capabilities, switches to raw keys and the alternate screen; false with a reason.
bool Open(std::string& error);
// Orderly give-back: every mode set at Open is reset, then the saved state is put back.
void Close();
// The same from a signal handler: only async-signal-safe calls.
void EmergencyClose();

const termcaps::Caps& Caps();
// The terminal's size in cells (80 x 25 when it will not say).
void Size(int& cols, int& rows);
// True once after each change of the terminal's size.
bool TakeResize();

void Write(std::string_view bytes);
void Bell();

enum class ReadResult { Data, Nothing, HungUp };
// Waits up to `timeoutMs` (-1: until something happens) for input and appends what has
// arrived.  A resize ends the wait early with Nothing.
ReadResult Read(std::string& into, int timeoutMs);

// The Scroll Lock state on a Linux virtual console (1 or 0), -1 on any other terminal.
int ScrollLockLed();

}  // namespace termtty
