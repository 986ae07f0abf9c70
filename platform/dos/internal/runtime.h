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

// A line kept for standard error after the end: the layer's own (written after the
// program's name, made visible), or another program's, relayed as it is.
struct EndLine {
    std::string Text;
    bool Relayed = false;
};

// Keeps host text (one line, or several ended by line feeds) for standard error after the
// end, as dos::ReportAtEnd does with a program's line; `relayed` for what the printer's
// command wrote.
void KeepForEnd(std::string_view text, bool relayed = false);
// The lines kept so far, handed over and forgotten.
std::vector<EndLine> TakeEndLines();

}  // namespace platform
