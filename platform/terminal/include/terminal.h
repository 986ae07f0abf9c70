// The terminal back end: the PC's screen drawn on a real terminal, its keys decoded.
#pragma once

#include "backend.h"

namespace platform {

const Backend& TerminalBackend();

// The colours of the terminal named by TERM, 0 when terminfo does not know it.  A known
// terminal whose entry has no colour capability (vt100, dumb) shows one colour.
int TerminalColours();

}  // namespace platform
