// The setup screen: two one-line fields for the drives and the masks, edited in turn with
// a small overwrite-only line editor that has its own help window.
#pragma once

#include <cstdint>

#include "shortstr.h"

// Asks for the drives (unless given on the command line) and the masks; Esc in the drive
// field ends the program, Esc in the mask field goes back to the drive field.
void SetupScreen();
// Edits `text` in place at (column, row) in at most `maximum` characters: Enter stores the
// trimmed result (an empty one leaves `text` as it was), Esc sets `aborted`.
void EditLine(int column, int row, int maximum, std::uint8_t attr, String& text, bool& aborted);
// The editing keys in a window over the screen until a key is pressed.
void ShowHelp();
