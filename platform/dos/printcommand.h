// The printer's command (DOS_LPT1='|COMMAND'): a shell command that reads the printer's
// bytes from a pipe, started at the first byte printed, in a session of its own without the
// terminal.  What it writes on its standard error never reaches the program's screen; it is
// kept for the user until the end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "printfeed.h"

namespace platform {

// Starts `sh -c command`; false, with errno set, when it could not be started.
bool StartPrintCommand(const std::string& command);
// Whether a command was started and not yet given its end.
bool PrintCommandStarted();
// Feeds the running command: Refused when it refused the bytes (it ended, or its pipe
// closed) or a host call failed, Stalled when it took no byte for the stall limit.
Fed FeedPrintCommand(std::string_view s);
// Gives the command its end (see ClosePrinter); false when it failed.
bool FinishPrintCommand(bool hurried);
// Kills the command's process group at once, for an end that cannot wait for it (a second
// fatal signal, a crash).  Safe in a signal handler.
void KillPrintCommandNow();

}  // namespace platform
