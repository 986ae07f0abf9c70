// The run-time's text output: the printer device "LPT1" (its sink a host file, a shell
// command's pipe, or a printer that is switched off), "NUL", and text files on the drives.
#pragma once

#include <string>

namespace platform {

// Gives the printer's sink back: closes the file, or closes the command's pipe and gives
// the command a few seconds to finish.  Runs at the end of the program (it is also
// registered with atexit when the sink opens); a later write opens the sink anew.
void ClosePrinter();

// The last lines the printer's command wrote on its standard error (empty when it wrote
// none).  They never reach the program's screen; the layer shows them after the end.
std::string PrinterCommandReport();

}  // namespace platform
