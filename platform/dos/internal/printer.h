// The run-time's text output: the printer device "LPT1" (its sink a host file, a shell
// command's pipe, or a printer that is switched off), "NUL", and text files on the drives.
#pragma once

namespace platform {

// Gives the printer's sink back: closes the file, or lets the command read what is left in
// its pipe, closes the pipe and gives the command a few seconds to finish; one still
// running then, or one that had stopped taking bytes, is stopped.  False when the command
// failed: it ended before it read every byte, with a non-zero status or by a signal, or had
// to be stopped.  What the command wrote on its standard error (never the program's
// screen) and how it failed are left for the end of the run.  Runs at the end of the
// program (it is also registered with atexit when the sink opens); a later write opens the
// sink anew.  `hurried` (an end a fatal signal asked for) stops a command still running at
// once, as the signal's grace leaves no time to wait for it.
bool ClosePrinter(bool hurried = false);
// At an end that cannot wait (a second fatal signal, a crash): the printer's command and
// all it started are killed at once, so that none outlives the run.  Safe in a signal
// handler.
void AbandonPrinter();

}  // namespace platform
