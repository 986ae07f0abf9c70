// Cell encoder: the shown video memory and cursor as the bytes that bring a terminal up to
// date, sending only the cells that changed since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc.h"
#include "termcaps.h"

namespace termdraw {

// One picture of the PC: 80 x 25 character/attribute pairs, the mode and the cursor.
struct Frame {
    const std::uint8_t* Cells = nullptr;  // pc::kVideoBytes bytes
    bool Mono = false;                    // mode 7: drawn as an MDA shows it
    int Col = 1, Row = 1;                 // cursor, 1-based
    std::uint16_t Shape = pc::kCursorUnderline;
};

enum class CursorKind : std::uint8_t { Unknown, Underline, Block, Hidden };

// The pen: what the terminal's next glyph is drawn with.
struct Pen {
    int Fg = -1, Bg = -1;  // SGR colour numbers (30-37, 90-97 / 40-47), -1 the default
    bool Bold = false, Underline = false, Blink = false, Reverse = false;
    bool operator==(const Pen&) const = default;
};

// What the terminal shows, as far as the encoder knows; owned by the caller.
struct State {
    int Width = 80, Height = 25;  // the terminal's size
    bool Clear = true;            // the next frame starts by clearing the terminal
    bool Mono = false;
    std::array<std::uint16_t, pc::kColumns * pc::kRows> Cells{};  // char | attr << 8
    std::array<bool, pc::kColumns * pc::kRows> Known{};
    Pen PenUsed;
    bool PenKnown = false;
    int CursorCol = 0, CursorRow = 0;  // terminal cursor, 1-based; 0: unknown
    CursorKind Shown = CursorKind::Unknown;
    bool Visible = false;
    bool VisibleKnown = false;
    bool LineDrawing = false;  // the terminal's line-drawing set is on
    bool LineDrawingKnown = false;
};

// Forgets what the terminal shows (start, resize): the next frame clears and redraws.
void Reset(State& state, int width, int height);
// Appends the bytes that make the terminal show `frame`, and notes them in `state`.
void Encode(State& state, const termcaps::Caps& caps, const Frame& frame, std::string& out);

// The cursor shape a BIOS shape word stands for.
CursorKind ShapeKind(std::uint16_t shape);
// The pen a cell's attribute is drawn with.
Pen PenFor(std::uint8_t attr, bool mono, const termcaps::Caps& caps);

// The notice shown on the last line of a terminal too small for the PC's screen.
std::string SmallNotice(int width, int height);

// The bytes of a terminal's line-drawing set (terminfo acsc: pairs of a VT100 letter and
// the terminal's byte for it) for the codes it can draw: the frames, the shades, the block.
std::array<char, 256> LineDrawingOf(std::string_view acsc);

}  // namespace termdraw
