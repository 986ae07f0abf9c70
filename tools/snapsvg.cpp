// snapsvg: draws a screen snapshot of the script back end as an SVG picture, the way a PC's
// colour or monochrome adapter shows it: glyphs, the 16 colours, blink, and the cursor.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "errline.h"
#include "snapdraw.h"

namespace {

constexpr const char* kUsage =
    "usage: snapsvg [-n K] [-t TITLE] < SNAPSHOTS > PICTURE.svg\n"
    "Draws one screen snapshot (as the script back end writes them to DOS_SCREEN) as an SVG\n"
    "picture of the PC's screen: code page 437 glyphs, the 16 colours, blinking text,\n"
    "mode 7 as a monochrome adapter shows it, and the cursor in its place and shape.\n"
    "  -n K       draw the K-th snapshot of the input (from 1); default: the last one\n"
    "  -t TITLE   the picture's title (default: the snapshot's label)\n"
    "  --help     this text\n"
    "Exit codes: 0 picture written, 1 malformed input or no such snapshot, 2 bad usage.\n";

struct Options {
    // Zero can't come from the command line, as -n refuses numbers below 1.
    long Pick = 0;  // 0: the last snapshot
    // Optional rather than empty, so that -t "" gives an empty title and not the label.
    std::optional<std::string> Title;
};

[[noreturn]] void Usage(const std::string& fault) {
    errline::Write(fault);
    std::cerr << kUsage;
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        }
        // Also catches -n or -t as the last word, so argv[++i] below stays within the arguments.
        if ((a != "-n" && a != "-t") || i + 1 >= argc) Usage("unknown option " + std::string(a));
        std::string value = argv[++i];
        if (a == "-t") {
            o.Title = value;
            continue;
        }
        std::string_view v = value;
        char* end = nullptr;
        o.Pick = std::strtol(value.c_str(), &end, 10);
        // strtol leaves end at the first character it can't use, so "3x" is refused; the empty
        // value needs its own test.
        if (v.empty() || *end != '\0' || o.Pick < 1) Usage("-n wants a snapshot number from 1");
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    errline::SetProgram(argv[0]);
    Options o = ParseOptions(argc, argv);
    snapdraw::Screen screen;
    std::string error;
    // The input is read to its end even when an early snapshot is picked, so a fault in a later
    // one also gives exit code 1, with nothing written to standard output.
    if (!snapdraw::ReadSnapshots(std::cin, o.Pick, screen, error)) {
        errline::Write(error);
        return 1;
    }
    std::cout << snapdraw::Svg(screen, o.Title ? *o.Title : "screen " + screen.Label);
    // The flush brings out write errors still hidden by buffering, such as a full disk, in time
    // for the exit code.
    return std::cout.flush() ? 0 : 1;
}
