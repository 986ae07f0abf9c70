// The layer's start-up and the programs' entry point.  The layer starts before the
// program's own start-up and ends last (through dos::Halt).
#pragma once

namespace platform {

// Puts /dev/null on a closed standard descriptor, reads the settings, sets up the PC, the
// drives, the command tail and the back end; a `screenless` run keeps the bare back end,
// which shows nothing and needs no terminal.
// A bad setting ends the process here: one line on standard error, exit code 2.
void Start(int argc, char** argv, bool screenless = false);

}  // namespace platform

// Each program defines its main run; the layer calls it after its start-up and ends the
// program with exit code 0 when it returns.
void ProgramMain();
