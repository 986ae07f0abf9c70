// The run-time's side that the layer's start-up drives: the command tail, and the run's
// end (fatal signals, the exit chain) lent to the PC and the back ends.
#pragma once

namespace platform {

// The words of the command line in code page 437, as ParamStr gives them.
void SetCommandTail(int argc, char** argv);
// Takes the fatal signals and lends the PC the run's service point and end.
void StartRun();

}  // namespace platform
