// Bytes a terminal is sent when a program's screen turns from one picture to the next,
// against a full redraw of the second: the two first snapshots of a script-mode screen
// file (as a program dumps them at two pauses) go through the terminal's cell encoder.
// Prints "full N turn M".
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cp437.h"
#include "pc.h"
#include "termdraw.h"

void ProgramMain() {}

namespace {

struct Picture {
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(pc::kVideoBytes);
    termdraw::Frame frame;
};

std::uint16_t ShapeWord(const std::string& shape) {
    if (shape == "block") return pc::kCursorBlock;
    if (shape == "hidden") return pc::kCursorHidden;
    if (shape.rfind("custom ", 0) == 0)
        return static_cast<std::uint16_t>(std::stoul(shape.substr(7), nullptr, 16));
    return pc::kCursorUnderline;
}

// One snapshot after its "=== screen" line; false when the file ends first.
bool ReadPicture(std::istream& in, Picture& p) {
    std::string line;
    if (!std::getline(in, line)) return false;
    int mode = 3;
    char shape[32] = {};
    if (std::sscanf(line.c_str(), "mode %d cursor %d,%d %31[^\n]", &mode, &p.frame.Col, &p.frame.Row,
                    shape) < 3)
        return false;
    p.frame.Mono = mode == 7;
    p.frame.Shape = ShapeWord(shape);
    for (int row = 0; row < pc::kRows; ++row) {
        if (!std::getline(in, line)) return false;
        std::string bytes = cp437::FromUtf8(line);
        for (int col = 0; col < pc::kColumns && col < static_cast<int>(bytes.size()); ++col)
            p.cells[static_cast<std::size_t>((row * pc::kColumns + col) * 2)] =
                static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(col)]);
    }
    if (!std::getline(in, line) || line != "=== attributes") return false;
    for (int row = 0; row < pc::kRows; ++row) {
        if (!std::getline(in, line) || line.size() < 160) return false;
        for (int col = 0; col < pc::kColumns; ++col)
            p.cells[static_cast<std::size_t>((row * pc::kColumns + col) * 2 + 1)] =
                static_cast<std::uint8_t>(
                    std::stoul(line.substr(static_cast<std::size_t>(col * 2), 2), nullptr, 16));
    }
    p.frame.Cells = p.cells.data();
    return true;
}

std::size_t Bytes(const termdraw::Frame* before, const termdraw::Frame& after) {
    termcaps::Caps caps;
    termdraw::State state;
    termdraw::Reset(state, pc::kColumns, pc::kRows);
    std::string out;
    if (before) termdraw::Encode(state, caps, *before, out);
    out.clear();
    termdraw::Encode(state, caps, after, out);
    return out.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_pageturn SCREENFILE\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::vector<Picture> pictures;
    pictures.reserve(2);
    for (std::string line; pictures.size() < 2 && std::getline(in, line);) {
        if (line.rfind("=== screen", 0) != 0) continue;
        pictures.emplace_back();
        if (!ReadPicture(in, pictures.back())) {
            std::fprintf(stderr, "bench_pageturn: %s: a snapshot is cut short\n", argv[1]);
            return 1;
        }
    }
    if (pictures.size() < 2) {
        std::fprintf(stderr, "bench_pageturn: %s holds fewer than two snapshots\n", argv[1]);
        return 1;
    }
    std::printf("full %zu turn %zu\n", Bytes(nullptr, pictures[1].frame),
                Bytes(&pictures[0].frame, pictures[1].frame));
    return 0;
}
