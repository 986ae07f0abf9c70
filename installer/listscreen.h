// The command list screen: the commands of the command table with their primary and
// secondary key sequences on rows 4 to 25, 22 at a time, a cursor to move over them, the
// key editor on Enter, restoring the defaults, and Esc to leave.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands.h"

// Row 2 while the list is active: arrows-scroll, PgUp-PgDn-page, Enter-modify, R, ESC.
constexpr std::string_view ListHelpLine =
    "\x18-\x19-scroll  PgUp-PgDn-page  \x11\xD9-modify  R-restore defaults  ESC-exit";

// Runs the screen on the command table until Esc; rows 2 to 25 keep what they show.
void CommandListScreen();
// Rows 4 to 25 from a display position (1 to 61), stopping after position 61.
void DrawCommandPage(int position);
// One row: a separator rule for slot 63, else the name, "P:", "S:" and both keys.
void DrawCommandRow(int slot, int row);
// Waits for a key the screen acts on: extended cursor keys become their control-key codes,
// letters are upper-cased, anything outside the accepted set is read and ignored.
std::uint8_t ReadNavigationKey();
