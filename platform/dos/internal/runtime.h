// The run-time's side that the layer's start-up drives: the command tail, and the run's
// end (fatal signals, the exit chain) lent to the PC and the back ends; the lines the layer
// keeps for the user until the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The words of the command line in code page 437, as ParamStr gives them.
void SetCommandTail(int argc, char** argv);
// Takes the fatal signals and lends the PC the run's service point and end.
void StartRun();

// Ends the run as the signal `sig` would, in order: the exit procedures run, the terminal
// goes back, then the signal takes its default course (the exit status a shell shows for
// it).  For a failure that the signal stands for, such as a write to a pipe no one reads.
[[noreturn]] void EndAsSignalled(int sig);

// Keeps host text (one line, or several ended by line feeds) for standard error after the
// end, as dos::ReportAtEnd does with a program's line: each is written after the program's
// name and `lead`, made visible, as every error line is.
void KeepForEnd(std::string_view text, std::string_view lead = {});
// The lines kept so far, handed over and forgotten.
std::vector<std::string> TakeEndLines();

}  // namespace platform
