// The process entry: the layer starts before the program and ends it.
#include "platform/dos.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    platform::Start(argc, argv);
    ProgramMain();
    dos::Halt(0);
}
