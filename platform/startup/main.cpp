// The process entry: the layer starts before the program and ends it.
#include "dos.h"
#include "startup.h"

int main(int argc, char** argv) {
    platform::Start(argc, argv);
    ProgramMain();
    dos::Halt(0);
}
