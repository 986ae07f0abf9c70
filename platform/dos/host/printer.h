// The run-time's text output: the printer device "LPT1" (its sink a host file, a shell
// command's pipe, or a printer that is switched off), "NUL", and text files on the drives.
#pragma once

namespace platform {

// Gives the printer's sink back: closes the file, or closes the command's pipe and gives
// the command a few seconds to finish.  The last lines the command wrote on its standard
// error (never the program's screen) are left for the end of the run.  Runs at the end of
// the program (it is also registered with atexit when the sink opens); a later write opens
// the sink anew.
void ClosePrinter();

}  // namespace platform
