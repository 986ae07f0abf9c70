// Cell encoder: diffs the video memory against what the terminal was last sent, moves the
// cursor only where the next changed cell is not the next one written, sends the pen as a
// delta of SGR parameters, and leaves the cursor where the PC has it.
#include "termdraw.h"

#include <algorithm>

#include "cp437.h"

namespace termdraw {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) is ANSI's
// (black, red, green, yellow, blue, magenta, cyan, white) with bits 0 and 2 swapped.
constexpr int AnsiColour(int pc) { return (pc & 2) | (pc & 1) << 2 | (pc & 4) >> 2; }

void Number(std::string& out, int n) { out += std::to_string(n); }

void MoveTo(State& s, int row, int col, std::string& out) {
    if (s.cursorRow == row && s.cursorCol == col) return;
    out += "\x1b[";
    Number(out, row);
    out += ';';
    Number(out, col);
    out += 'H';
    s.cursorRow = row;
    s.cursorCol = col;
}

// One SGR parameter for each part of the pen that differs from the terminal's.
void SetPen(State& s, const Pen& pen, std::string& out) {
    if (s.penKnown && s.pen == pen) return;
    std::string params;
    auto add = [&params](int n) {
        if (!params.empty()) params += ';';
        params += std::to_string(n);
    };
    Pen from = s.pen;
    if (!s.penKnown) {
        add(0);
        from = Pen{};
    }
    if (pen.bold != from.bold) add(pen.bold ? 1 : 22);
    if (pen.underline != from.underline) add(pen.underline ? 4 : 24);
    if (pen.blink != from.blink) add(pen.blink ? 5 : 25);
    if (pen.reverse != from.reverse) add(pen.reverse ? 7 : 27);
    if (pen.fg != from.fg) add(pen.fg < 0 ? 39 : pen.fg);
    if (pen.bg != from.bg) add(pen.bg < 0 ? 49 : pen.bg);
    out += "\x1b[";
    out += params;
    out += 'm';
    s.pen = pen;
    s.penKnown = true;
}

// An MDA shows attributes x000 x000 as nothing at all.
bool MonoBlank(std::uint8_t attr) { return (attr & 0x77) == 0; }

void DrawNotice(State& s, std::string& out) {
    std::string text = SmallNotice(s.width, s.height);
    if (text.empty()) return;
    MoveTo(s, s.height, 1, out);
    Pen pen;
    pen.reverse = true;
    SetPen(s, pen, out);
    out += text;
    s.cursorCol = 0;  // the cursor's place after a line of text is not worth tracking
}

void PlaceCursor(State& s, const termcaps::Caps& caps, const Frame& f, int rows, int cols,
                 std::string& out) {
    CursorKind kind = ShapeKind(f.shape);
    if (f.row < 1 || f.row > rows || f.col < 1 || f.col > cols) kind = CursorKind::Hidden;
    if (kind == CursorKind::Hidden) {
        if (!s.visibleKnown || s.visible) out += caps.cursorHide;
        s.visible = false;
        s.visibleKnown = true;
        s.shown = CursorKind::Unknown;  // hiding may have reset the shape (Linux console)
        return;
    }
    MoveTo(s, f.row, f.col, out);
    if (!s.visibleKnown || !s.visible) out += caps.cursorShow;
    s.visible = true;
    s.visibleKnown = true;
    if (kind != s.shown) {
        out += kind == CursorKind::Block ? caps.cursorBlock : caps.cursorUnderline;
        s.shown = kind;
    }
}

}  // namespace

void Reset(State& state, int width, int height) {
    state.width = std::max(width, 1);
    state.height = std::max(height, 1);
    state.clear = true;
    state.known.fill(false);
    state.penKnown = false;
    state.cursorCol = state.cursorRow = 0;
    state.shown = CursorKind::Unknown;
    state.visibleKnown = false;
}

CursorKind ShapeKind(std::uint16_t shape) {
    int start = shape >> 8, end = shape & 0xFF;
    if (start & 0x20) return CursorKind::Hidden;  // the BIOS's "cursor off" bit
    start &= 0x1F;
    end &= 0x1F;
    // A start line after the end line wraps round: most of the cell is lit.
    return (start > end || end - start >= 3) ? CursorKind::Block : CursorKind::Underline;
}

Pen PenFor(std::uint8_t attr, bool mono, const termcaps::Caps& caps) {
    Pen pen;
    pen.blink = (attr & 0x80) != 0;
    if (mono || caps.colours < 8) {
        if (MonoBlank(attr)) return Pen{};
        pen.bold = (attr & 0x08) != 0;
        pen.reverse = (attr & 0x77) == 0x70;
        pen.underline = !pen.reverse && (attr & 0x07) == 1;
        return pen;
    }
    int fg = AnsiColour(attr & 7), bg = AnsiColour(attr >> 4 & 7);
    bool bright = (attr & 0x08) != 0;
    if (caps.colours >= 16) {
        pen.fg = (bright ? 90 : 30) + fg;
    } else {
        pen.fg = 30 + fg;
        pen.bold = bright;
    }
    pen.bg = 40 + bg;
    return pen;
}

std::string SmallNotice(int width, int height) {
    std::string text = "Enlarge the terminal to 80 x 25 (now " + std::to_string(width) +
                       " x " + std::to_string(height) + ")";
    // How to, where it fits (it does in the usual 80 x 24).
    const std::string_view hint = ", e.g. resize -s 25 80";
    // The last column is left alone, so that no terminal scrolls.
    std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
    if (text.size() + hint.size() <= room) text += hint;
    if (text.size() > room) text.resize(room);
    return text;
}

void Encode(State& s, const termcaps::Caps& caps, const Frame& f, std::string& out) {
    bool small = s.width < pc::kColumns || s.height < pc::kRows;
    int rows = std::min(pc::kRows, small ? s.height - 1 : pc::kRows);
    int cols = std::min(pc::kColumns, s.width);
    if (s.mono != f.mono) {
        s.known.fill(false);
        s.mono = f.mono;
    }
    if (s.clear) {
        out += "\x1b[0m\x1b[H\x1b[2J";  // the pen first, so the cleared cells are plain
        s.pen = Pen{};
        s.penKnown = true;
        s.cursorRow = s.cursorCol = 1;
        s.known.fill(false);
        s.clear = false;
        if (small) DrawNotice(s, out);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int i = r * pc::kColumns + c;
            std::uint8_t ch = f.cells[2 * i], attr = f.cells[2 * i + 1];
            std::uint16_t word = static_cast<std::uint16_t>(ch | attr << 8);
            if (s.known[i] && s.cells[i] == word) continue;
            MoveTo(s, r + 1, c + 1, out);
            SetPen(s, PenFor(attr, f.mono, caps), out);
            out += (f.mono || caps.colours < 8) && MonoBlank(attr) ? " " : cp437::Glyph(ch);
            // After the last column the terminal waits to wrap: its place is unclear.
            s.cursorCol = c + 1 < s.width ? c + 2 : 0;
            s.cells[i] = word;
            s.known[i] = true;
        }
    }
    PlaceCursor(s, caps, f, rows, cols, out);
}

}  // namespace termdraw
