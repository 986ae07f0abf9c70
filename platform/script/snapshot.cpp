// Snapshots of the shown screen: glyphs as the terminal shows them, attributes in hex.
#include "snapshot.h"

#include <cstdio>

#include "cp437.h"
#include "pcinternal.h"

namespace snapshot {

// Only the BIOS's own "cursor off" bit hides the cursor; every other unusual shape is
// shown as its word, so a test sees exactly what was set.
std::string ShapeName(std::uint16_t shape) {
    if (shape == pc::kCursorUnderline) return "underline";
    if (shape == pc::kCursorBlock) return "block";
    if ((shape & pc::kCursorHidden) != 0) return "hidden";
    char word[16];
    std::snprintf(word, sizeof word, "custom %04x", shape);
    return word;
}

std::string Format(std::string_view label, std::uint8_t mode, const std::uint8_t* cells,
                   int cursorCol, int cursorRow, std::uint16_t shape) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(16 * 1024);
    out += "=== screen ";
    out += label;
    out += "\nmode " + std::to_string(mode) + " cursor " + std::to_string(cursorCol) + "," +
           std::to_string(cursorRow) + " " + ShapeName(shape) + "\n";
    for (int i = 0; i < pc::kColumns * pc::kRows; ++i) {
        out += cp437::Glyph(cells[2 * i]);
        if (i % pc::kColumns == pc::kColumns - 1) out += '\n';
    }
    out += "=== attributes\n";
    for (int i = 0; i < pc::kColumns * pc::kRows; ++i) {
        std::uint8_t attr = cells[2 * i + 1];
        out += kHex[attr >> 4];
        out += kHex[attr & 0x0F];
        if (i % pc::kColumns == pc::kColumns - 1) out += '\n';
    }
    out += "=== end\n";
    return out;
}

std::string Take(std::string_view label) {
    return Format(label, pc::VideoMode(), pc::ShownMemory(), pc::CursorCol(), pc::CursorRow(),
                  pc::CursorShape());
}

}  // namespace snapshot
