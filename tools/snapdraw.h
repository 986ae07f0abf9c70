// Pictures of screen snapshots: a snapshot of the script back end read back, and drawn as an
// SVG picture the way a PC's colour or monochrome adapter shows it.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace snapdraw {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;

// One snapshot as read.
struct Screen {
    std::string label;
    int mode = 3;
    int cursorCol = 1;
    int cursorRow = 1;
    std::string shape;                 // underline, block, hidden or custom
    unsigned customShape = 0;          // start line << 8 | end line, for custom
    std::vector<std::string> glyphs;   // kRows * kCols glyphs, UTF-8 each
    std::vector<unsigned char> attrs;  // kRows * kCols attribute bytes
};

// Reads every snapshot of `in` and keeps the `pick`-th (from 1; 0: the last) in `chosen`.
// A malformed input gives false and `error` names the line at fault and what is wrong.
bool ReadSnapshots(std::istream& in, long pick, Screen& chosen, std::string& error);

// The SVG picture of a screen, with `title` as its title.
std::string Svg(const Screen& screen, const std::string& title);

}  // namespace snapdraw
