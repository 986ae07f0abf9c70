// Snapshots of the shown screen as text, the script back end's picture of the PC:
//   === screen LABEL / mode M cursor COL,ROW SHAPE / 25 rows of 80 glyphs /
//   === attributes / 25 rows of 160 hex digits / === end
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace snapshot {

// The name of a cursor shape word: underline, block, hidden, or custom HHHH.
std::string ShapeName(std::uint16_t shape);

// The snapshot of 80 x 25 cells (video memory layout), in UTF-8 with LF line ends.
std::string Format(std::string_view label, std::uint8_t mode, const std::uint8_t* cells,
                   int cursorCol, int cursorRow, std::uint16_t shape);

// The snapshot of the emulated PC as it is now.
std::string Take(std::string_view label);

}  // namespace snapshot
