// What a terminal understands, as the terminal control finds it out at start and the
// cell encoder draws with it.
#pragma once

#include <array>
#include <string>

namespace termcaps {

// What the terminal understands, as found out at start (defaults: an xterm).
struct Caps {
    int Colours = 16;  // 16 or more: bright colours 90-97; 8: bold for bright; fewer: none
    std::string CursorUnderline = "\x1b[3 q";  // empty when the terminal has no shapes
    std::string CursorBlock = "\x1b[1 q";
    std::string CursorHide = "\x1b[?25l";
    std::string CursorShow = "\x1b[?25h";
    // Glyphs as Unicode in a UTF-8 locale; in any other, frames in the terminal's own
    // line-drawing set and the rest as the nearest ASCII.
    bool Utf8 = true;
    std::string LineDrawingOn, LineDrawingOff;  // terminfo smacs and rmacs
    std::array<char, 256> LineDrawing{};        // the byte drawing each code in that set, or 0
};

}  // namespace termcaps
