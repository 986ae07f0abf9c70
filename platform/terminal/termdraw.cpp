// Cell encoder: diffs the video memory against what the terminal was last sent, moves the
// cursor only where the next changed cell is not the next one written, sends the pen as a
// delta of SGR parameters, switches the line-drawing set only where it changes, and leaves
// the cursor where the PC has it.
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
    if (s.CursorRow == row && s.CursorCol == col) return;
    out += "\x1b[";
    Number(out, row);
    out += ';';
    Number(out, col);
    out += 'H';
    s.CursorRow = row;
    s.CursorCol = col;
}

// One SGR parameter for each part of the pen that differs from the terminal's.
void SetPen(State& s, const Pen& pen, std::string& out) {
    if (s.PenKnown && s.PenUsed == pen) return;
    std::string params;
    auto add = [&params](int n) {
        if (!params.empty()) params += ';';
        params += std::to_string(n);
    };
    Pen from = s.PenUsed;
    if (!s.PenKnown) {
        add(0);
        from = Pen{};
        s.LineDrawingKnown = false;  // some terminals switch their set with SGR
    }
    if (pen.Bold != from.Bold) add(pen.Bold ? 1 : 22);
    if (pen.Underline != from.Underline) add(pen.Underline ? 4 : 24);
    if (pen.Blink != from.Blink) add(pen.Blink ? 5 : 25);
    if (pen.Reverse != from.Reverse) add(pen.Reverse ? 7 : 27);
    if (pen.Fg != from.Fg) add(pen.Fg < 0 ? 39 : pen.Fg);
    if (pen.Bg != from.Bg) add(pen.Bg < 0 ? 49 : pen.Bg);
    out += "\x1b[";
    out += params;
    out += 'm';
    s.PenUsed = pen;
    s.PenKnown = true;
}

// An MDA shows attributes x000 x000 as nothing at all.
bool MonoBlank(std::uint8_t attr) { return (attr & 0x77) == 0; }

void SetLineDrawing(State& s, const termcaps::Caps& caps, bool on, std::string& out) {
    if (caps.Utf8 || (s.LineDrawingKnown && s.LineDrawing == on)) return;
    out += on ? caps.LineDrawingOn : caps.LineDrawingOff;
    s.LineDrawing = on;
    s.LineDrawingKnown = true;
}

void PutGlyph(State& s, const termcaps::Caps& caps, std::uint8_t ch, std::string& out) {
    if (caps.Utf8) {
        out += cp437::Glyph(ch);
        return;
    }
    char line = caps.LineDrawing[ch];
    SetLineDrawing(s, caps, line != 0, out);
    out += line != 0 ? line : cp437::Ascii(ch);
}

void DrawNotice(State& s, const termcaps::Caps& caps, std::string& out) {
    std::string text = SmallNotice(s.Width, s.Height);
    if (text.empty()) return;
    MoveTo(s, s.Height, 1, out);
    Pen pen;
    pen.Reverse = true;
    SetPen(s, pen, out);
    SetLineDrawing(s, caps, false, out);
    out += text;
    s.CursorCol = 0;  // the cursor's place after a line of text is not worth tracking
}

void PlaceCursor(State& s, const termcaps::Caps& caps, const Frame& f, int rows, int cols,
                 std::string& out) {
    CursorKind kind = ShapeKind(f.Shape);
    if (f.Row < 1 || f.Row > rows || f.Col < 1 || f.Col > cols) kind = CursorKind::Hidden;
    if (kind == CursorKind::Hidden) {
        if (!s.VisibleKnown || s.Visible) out += caps.CursorHide;
        s.Visible = false;
        s.VisibleKnown = true;
        s.Shown = CursorKind::Unknown;  // hiding may have reset the shape (Linux console)
        return;
    }
    MoveTo(s, f.Row, f.Col, out);
    if (!s.VisibleKnown || !s.Visible) out += caps.CursorShow;
    s.Visible = true;
    s.VisibleKnown = true;
    if (kind != s.Shown) {
        out += kind == CursorKind::Block ? caps.CursorBlock : caps.CursorUnderline;
        s.Shown = kind;
    }
}

}  // namespace

void Reset(State& state, int width, int height) {
    state.Width = std::max(width, 1);
    state.Height = std::max(height, 1);
    state.Clear = true;
    state.Known.fill(false);
    state.PenKnown = false;
    state.CursorCol = state.CursorRow = 0;
    state.Shown = CursorKind::Unknown;
    state.VisibleKnown = false;
    state.LineDrawingKnown = false;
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
    pen.Blink = (attr & 0x80) != 0;
    if (mono || caps.Colours < 8) {
        if (MonoBlank(attr)) return Pen{};
        pen.Bold = (attr & 0x08) != 0;
        pen.Reverse = (attr & 0x77) == 0x70;
        pen.Underline = !pen.Reverse && (attr & 0x07) == 1;
        return pen;
    }
    int fg = AnsiColour(attr & 7), bg = AnsiColour(attr >> 4 & 7);
    bool bright = (attr & 0x08) != 0;
    if (caps.Colours >= 16) {
        pen.Fg = (bright ? 90 : 30) + fg;
    } else {
        pen.Fg = 30 + fg;
        pen.Bold = bright;
    }
    pen.Bg = 40 + bg;
    return pen;
}

// The VT100 letters of the line-drawing set for the frames 179-218: single and double
// lines alike, as the set has only single ones.
constexpr std::string_view kFrameLetters = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr std::uint8_t kFirstFrame = 179;
constexpr char kShadeLetter = 'a', kBlockLetter = '0';
constexpr std::uint8_t kShades[] = {176, 177, 178};
constexpr std::uint8_t kBlock = 219;

std::array<char, 256> LineDrawingOf(std::string_view acsc) {
    std::array<char, 128> byLetter{};
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        auto letter = static_cast<std::uint8_t>(acsc[i]);
        if (letter < byLetter.size()) byLetter[letter] = acsc[i + 1];
    }
    std::array<char, 256> codes{};
    for (std::size_t i = 0; i < kFrameLetters.size(); ++i)
        codes[kFirstFrame + i] = byLetter[static_cast<std::uint8_t>(kFrameLetters[i])];
    for (std::uint8_t shade : kShades) codes[shade] = byLetter[kShadeLetter];
    codes[kBlock] = byLetter[kBlockLetter];
    return codes;
}

std::string SmallNotice(int width, int height) {
    std::string text = "Enlarge the terminal to 80 x 25 (now " + std::to_string(width) + " x " +
                       std::to_string(height) + ")";
    // How to, where it fits (it does in the usual 80 x 24).
    const std::string_view hint = ", e.g. resize -s 25 80";
    // The last column is left alone, so that no terminal scrolls.
    std::size_t room = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
    if (text.size() + hint.size() <= room) text += hint;
    if (text.size() > room) text.resize(room);
    return text;
}

void Encode(State& s, const termcaps::Caps& caps, const Frame& f, std::string& out) {
    bool small = s.Width < pc::kColumns || s.Height < pc::kRows;
    int rows = std::min(pc::kRows, small ? s.Height - 1 : pc::kRows);
    int cols = std::min(pc::kColumns, s.Width);
    if (s.Mono != f.Mono) {
        s.Known.fill(false);
        s.Mono = f.Mono;
    }
    if (s.Clear) {
        out += "\x1b[0m\x1b[H\x1b[2J";  // the pen first, so the cleared cells are plain
        s.PenUsed = Pen{};
        s.PenKnown = true;
        s.LineDrawingKnown = false;
        s.CursorRow = s.CursorCol = 1;
        s.Known.fill(false);
        s.Clear = false;
        if (small) DrawNotice(s, caps, out);
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            int i = r * pc::kColumns + c;
            std::uint8_t ch = f.Cells[2 * i], attr = f.Cells[2 * i + 1];
            std::uint16_t word = static_cast<std::uint16_t>(ch | attr << 8);
            if (s.Known[i] && s.Cells[i] == word) continue;
            MoveTo(s, r + 1, c + 1, out);
            SetPen(s, PenFor(attr, f.Mono, caps), out);
            PutGlyph(s, caps, (f.Mono || caps.Colours < 8) && MonoBlank(attr) ? ' ' : ch, out);
            // After the last column the terminal waits to wrap: its place is unclear.
            s.CursorCol = c + 1 < s.Width ? c + 2 : 0;
            s.Cells[i] = word;
            s.Known[i] = true;
        }
    }
    PlaceCursor(s, caps, f, rows, cols, out);
}

}  // namespace termdraw
