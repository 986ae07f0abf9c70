// The process entry: the layer starts before the program and ends it.
#include "about.h"
#include "dos.h"
#include "errline.h"
#include "startup.h"

int main(int argc, char** argv) {
    errline::SetProgram(argc > 0 ? argv[0] : "");
    platform::AnswerHelpOrVersion(argc, argv);
    const bool list = platform::ListModeAsked(argc, argv);
    platform::Start(argc, argv, list);
    if (list) kProgramAbout.ListMain();
    else ProgramMain();
    dos::Halt(0);
}
