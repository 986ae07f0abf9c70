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
};

// Answers a command line of exactly "--help" or "--version" on standard output and ends
// the process with exit code 0; any other command line returns and goes to the program.
void AnswerHelpOrVersion(int argc, char** argv);

}  // namespace platform

// Each program defines it, as it defines ProgramMain.
extern const platform::About kProgramAbout;
