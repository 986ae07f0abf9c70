// What --help and --version tell: the program's part, which each program defines, and the
// layer's answer to those two command lines before the program starts.
#pragma once

#include <string_view>

namespace platform {

struct About {
    std::string_view Version;      // "2.00"
    std::string_view Arguments;    // the synopsis after the name; empty for none
    std::string_view Description;  // what the program does, lines ending in "\n"
    std::string_view Options;      // its options, lines ending in "\n"
    std::string_view Manual;       // the name of its manual page, section 1
    // A list mode, for scripts and pipes: a command line that starts with "--list" runs
    // ListMain instead of the program's main run, with no screen and no keys.  The
    // synopsis after "--list"; both empty and null for a program without one.
    std::string_view ListArguments = {};
    void (*ListMain)() = nullptr;
};

// Answers a command line of exactly "--help" (or "-h") or "--version" on standard output and ends
// the process with exit code 0; any other command line returns and goes to the program.
void AnswerHelpOrVersion(int argc, char** argv);
// Whether the command line asks for the program's list mode.
bool ListModeAsked(int argc, char** argv);

}  // namespace platform

// Each program defines it, as it defines ProgramMain.
extern const platform::About kProgramAbout;
