// The run-time's side that the layer's start-up drives: the command tail, and the run's
// end (fatal signals, the exit chain) lent to the PC and the back ends; the console's
// power-on state.
#pragma once

namespace platform {

// The words of the command line in code page 437, as ParamStr gives them.
void SetCommandTail(int argc, char** argv);
// Takes the fatal signals and lends the PC the run's service point and end.
void StartRun();
// The console's own state at power-on: colours 7, the start colours taken from the cell
// under the cursor, the kit's frame set, no half-read extended key.
void ResetConsole();

}  // namespace platform
