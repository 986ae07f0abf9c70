// The key sequence editor: records keys into one key of the command table in place, on its
// row of the list screen.  Scroll Lock chooses the mode: off, Backspace, Enter, Esc, "C" and
// "R" are editing commands; on (literal mode), every key is recorded, these included.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands.h"

// Row 2 during an edit: Backspace, C-clear, R-restore, Enter-accept, Scroll Lock literal.
constexpr std::string_view EditHelpLine =
    "\x1B-backspace  C-clear  R-restore  \x11\xD9-accept edit  <Scroll Lock> literal";

// The key's text in its field, cut or blank-padded to the field's width, in the attribute;
// the cursor goes just after the text, or one column past the field when it was cut.
void DrawKeySequence(const KeyRecord& key, int row, std::uint8_t attr);
// Edits the key on the row with the editing help line shown, then sets its flags from the
// outcome and redraws it: changed (conflict cleared), still conflicting, or plain.
void EditCommandKey(int row, KeyRecord& key);
// The edit itself; true when the final sequence differs from the one it began with.
bool EditKeySequence(int row, KeyRecord& key);
