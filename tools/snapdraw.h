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
    std::string Label;
    int Mode = 3;
    int CursorCol = 1;
    int CursorRow = 1;
    std::string Shape;                 // underline, block, hidden or custom
    unsigned CustomShape = 0;          // start line << 8 | end line, for custom
    std::vector<std::string> Glyphs;   // kRows * kCols glyphs, UTF-8 each
    std::vector<unsigned char> Attrs;  // kRows * kCols attribute bytes
};

// Reads every snapshot of `in` and keeps the `pick`-th (from 1; 0: the last) in `chosen`.
// A malformed input gives false and `error` names the line at fault and what is wrong.
bool ReadSnapshots(std::istream& in, long pick, Screen& chosen, std::string& error);

// The SVG picture of a screen, with `title` as its title.
std::string Svg(const Screen& screen, const std::string& title);

}  // namespace snapdraw
