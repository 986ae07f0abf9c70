// Pictures of screen snapshots: the snapshot reader and the SVG drawing.
#include "snapdraw.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace snapdraw {
namespace {

// A cell of 10 x 19 units. At 16.6 units DejaVu Sans Mono advances 10 a glyph and its box
// lines reach from cell to cell, so even a renderer that ignores the glyphs' own x places
// them in their cells.
constexpr int kCellW = 10;
constexpr int kCellH = 19;
constexpr int kBaseline = 15;
constexpr const char* kFontSize = "16.6";
constexpr int kMonoMode = 7;

// The PC's colours in the PC's order: blue is 1 and red 4, and 6 is brown, not dark yellow.
constexpr const char* kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};
// A monochrome adapter: normal, bright, and the lit background of reverse video.
constexpr const char* kMonoNormal = "#aaaaaa";
constexpr const char* kMonoBright = "#ffffff";
constexpr const char* kBlack = "#000000";

// How one cell looks: what is drawn, not what the attribute says.
struct Look {
    std::string_view Fg = kBlack;
    std::string_view Bg = kBlack;
    bool Blink = false;
    bool Underline = false;
    bool Invisible = false;
    bool operator==(const Look&) const = default;
};

// The reader's state: the input stream, the current line and the first fault found.
struct Reader {
    std::istream* In = nullptr;
    std::string Line;
    long Number = 0;
    std::string Error;
};
Reader rd;

bool Fault(const std::string& what) {
    if (rd.Error.empty()) rd.Error = "line " + std::to_string(rd.Number) + ": " + what;
    return false;
}

bool NextLine() {
    if (!std::getline(*rd.In, rd.Line)) return false;
    ++rd.Number;
    return true;
}

bool ExpectLine(std::string_view what) {
    if (!NextLine()) {
        ++rd.Number;
        return Fault("the input ends where " + std::string(what) + " should be");
    }
    return true;
}

// A decimal number of up to three digits at the front of s; it is taken off s.
std::optional<int> TakeNumber(std::string_view& s) {
    std::size_t n = 0;
    while (n < s.size() && n < 4 && s[n] >= '0' && s[n] <= '9') ++n;
    if (n == 0 || n > 3) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) value = value * 10 + (s[i] - '0');
    s.remove_prefix(n);
    return value;
}

bool TakeLiteral(std::string_view& s, std::string_view literal) {
    if (!s.starts_with(literal)) return false;
    s.remove_prefix(literal.size());
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is no snapshot's spelling
}

bool ParseShape(std::string_view s, Screen& screen) {
    if (s == "underline" || s == "block" || s == "hidden") {
        screen.Shape = std::string(s);
        return true;
    }
    if (!TakeLiteral(s, "custom ") || s.size() != 4) return Fault("unknown cursor shape");
    unsigned word = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return Fault("cursor shape word is not 4 lowercase hex digits");
        word = word << 4 | static_cast<unsigned>(d);
    }
    screen.Shape = "custom";
    screen.CustomShape = word;
    return true;
}

// "mode M cursor COL,ROW SHAPE"
bool ParseHeader(Screen& screen) {
    if (!ExpectLine("the mode line")) return false;
    std::string_view s = rd.Line;
    std::optional<int> mode, col, row;
    if (!TakeLiteral(s, "mode ") || !(mode = TakeNumber(s)) || !TakeLiteral(s, " cursor ") ||
        !(col = TakeNumber(s)) || !TakeLiteral(s, ",") || !(row = TakeNumber(s)) ||
        !TakeLiteral(s, " "))
        return Fault("expected \"mode M cursor COL,ROW SHAPE\"");
    if (*mode > 3 && *mode != kMonoMode)
        return Fault("video mode " + std::to_string(*mode) + " is no text mode of the layer");
    if (*col < 1 || *col > kCols || *row < 1 || *row > kRows)
        return Fault("cursor place is off the 80 x 25 screen");
    screen.Mode = *mode;
    screen.CursorCol = *col;
    screen.CursorRow = *row;
    return ParseShape(s, screen);
}

// Length of the UTF-8 sequence at s[at], 0 when it is malformed or a control character
// (which no snapshot holds and no XML text may).
std::size_t GlyphLength(std::string_view s, std::size_t at) {
    unsigned char b = static_cast<unsigned char>(s[at]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (n == 0 || at + n > s.size()) return 0;
    unsigned cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[at + i]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    constexpr unsigned kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 0;
    return n;
}

bool ParseGlyphRow(int row, Screen& screen) {
    if (!ExpectLine("screen row " + std::to_string(row))) return false;
    std::string_view s = rd.Line;
    int count = 0;
    for (std::size_t at = 0; at < s.size(); ++count) {
        std::size_t n = GlyphLength(s, at);
        if (n == 0) return Fault("screen row holds a byte that is no printable UTF-8 glyph");
        if (count == kCols) return Fault("screen row has more than 80 glyphs");
        screen.Glyphs.emplace_back(s.substr(at, n));
        at += n;
    }
    if (count < kCols) return Fault("screen row has " + std::to_string(count) + " glyphs, not 80");
    return true;
}

bool ParseAttrRow(int row, Screen& screen) {
    if (!ExpectLine("attribute row " + std::to_string(row))) return false;
    const std::string& s = rd.Line;
    if (s.size() != 2 * kCols) return Fault("attribute row is not 160 hex digits");
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return Fault("attribute row holds a character that is no lowercase hex digit");
        screen.Attrs.push_back(static_cast<unsigned char>(hi << 4 | lo));
    }
    return true;
}

bool ExpectExact(std::string_view text) {
    std::string quoted = std::string(1, '"').append(text).append(1, '"');
    if (!ExpectLine(quoted)) return false;
    if (rd.Line != text) return Fault(std::string("expected ").append(quoted));
    return true;
}

// One snapshot after its "=== screen LABEL" line, which is in rd.line.
bool ParseBody(Screen& screen) {
    screen.Label = rd.Line.substr(11);
    if (!ParseHeader(screen)) return false;
    for (int row = 1; row <= kRows; ++row)
        if (!ParseGlyphRow(row, screen)) return false;
    if (!ExpectExact("=== attributes")) return false;
    for (int row = 1; row <= kRows; ++row)
        if (!ParseAttrRow(row, screen)) return false;
    return ExpectExact("=== end");
}

// Reads every snapshot of the input and keeps the one picked (0: the last).
bool ReadAll(long pick, Screen& chosen) {
    long count = 0;
    while (NextLine()) {
        if (!rd.Line.starts_with("=== screen ") || rd.Line.size() == 11)
            return Fault("expected \"=== screen LABEL\"");
        Screen screen;
        if (!ParseBody(screen)) return false;
        ++count;
        if (pick == 0 || count == pick) chosen = std::move(screen);
    }
    if (rd.In->bad()) return Fault("the input cannot be read");
    if (count == 0) {
        rd.Error = "the input holds no snapshot";
        return false;
    }
    if (pick > count) {
        rd.Error = "the input holds " + std::to_string(count) + " snapshot" +
                   (count == 1 ? "" : "s") + ", not " + std::to_string(pick);
        return false;
    }
    return true;
}

Look LookOf(unsigned char attr, bool mono) {
    Look look;
    look.Blink = (attr & 0x80) != 0;
    if (!mono) {
        look.Fg = kPalette[attr & 0x0F];
        look.Bg = kPalette[attr >> 4 & 0x07];  // bit 7 blinks; it never brightens the background
        return look;
    }
    // An MDA knows four kinds of cell: nothing, reverse, underlined and normal.
    bool bright = (attr & 0x08) != 0;
    if ((attr & 0x77) == 0) {
        look.Invisible = true;
    } else if ((attr & 0x77) == 0x70) {
        look.Fg = kBlack;
        look.Bg = kMonoNormal;
    } else {
        look.Fg = bright ? kMonoBright : kMonoNormal;
        look.Underline = (attr & 0x07) == 1;
    }
    return look;
}

void AppendEscaped(std::string& out, std::string_view glyph) {
    if (glyph == "<") out += "&lt;";
    else if (glyph == ">") out += "&gt;";
    else if (glyph == "&") out += "&amp;";
    else out += glyph;
}

std::string Rect(int x, int y, int w, int h, std::string_view fill, std::string_view cls = {}) {
    std::string r = "<rect";
    if (!cls.empty()) r += " class=\"" + std::string(cls) + "\"";
    return r + " x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" fill=\"" + std::string(fill) +
           "\"/>";
}

// The visible part of one run of equal look: its text (blanks at either end left out) and
// the underline, blinking together as the PC blinks the foreground only.
std::string Foreground(const Screen& s, int row, int first, int last, const Look& look) {
    if (look.Invisible) return {};
    int from = first, to = last;
    auto blank = [&](int col) { return s.Glyphs[row * kCols + col] == " "; };
    while (from <= to && blank(from)) ++from;
    while (to >= from && blank(to)) --to;
    std::string fg;
    if (from <= to) {
        // Every glyph has its own x, so the cells line up whatever the font's advance. The
        // text keeps its own blanks: Chromium reads xml:space on the text, never its parent.
        fg += "<text x=\"";
        for (int col = from; col <= to; ++col)
            fg += std::to_string(col * kCellW) + (col < to ? " " : "");
        fg += "\" y=\"" + std::to_string(row * kCellH + kBaseline) + "\" fill=\"" +
              std::string(look.Fg) + "\" xml:space=\"preserve\">";
        for (int col = from; col <= to; ++col) AppendEscaped(fg, s.Glyphs[row * kCols + col]);
        fg += "</text>";
    }
    if (look.Underline)  // an MDA underlines blanks too
        fg += Rect(first * kCellW, row * kCellH + kCellH - 3, (last - first + 1) * kCellW, 2, look.Fg,
                   "underline");
    if (fg.empty() || !look.Blink) return fg.empty() ? fg : fg + "\n";
    return "<g class=\"blink\"><animate attributeName=\"opacity\" values=\"1;0\" "
           "calcMode=\"discrete\" dur=\"0.53s\" repeatCount=\"indefinite\"/>" +
           fg + "</g>\n";
}

// The cursor in the cell's foreground colour, over the scan lines its shape lights.
std::string Cursor(const Screen& s) {
    if (s.Shape == "hidden") return {};
    int lines = s.Mode == kMonoMode ? 14 : 8;
    int start = lines - 2, end = lines - 1;  // underline
    if (s.Shape == "block") {
        start = 0;
    } else if (s.Shape == "custom") {
        if (s.CustomShape & 0x2000) return {};
        start = std::min(static_cast<int>(s.CustomShape >> 8 & 0x1F), lines - 1);
        end = std::min(static_cast<int>(s.CustomShape & 0x1F), lines - 1);
    }
    int col = s.CursorCol - 1, row = s.CursorRow - 1;
    Look look = LookOf(s.Attrs[row * kCols + col], s.Mode == kMonoMode);
    std::string_view colour = look.Invisible ? kMonoNormal : look.Fg;
    auto band = [&](int a, int b) {
        int y0 = row * kCellH + a * kCellH / lines, y1 = row * kCellH + (b + 1) * kCellH / lines;
        return Rect(col * kCellW, y0, kCellW, y1 - y0, colour, "cursor " + s.Shape) + "\n";
    };
    // A start line after the end line wraps round: the top and the bottom of the cell light.
    if (start > end) return band(0, end) + band(start, lines - 1);
    return band(start, end);
}

// The row's runs of one background colour other than black, as rectangles.
std::string Backgrounds(const Screen& s, int row) {
    const bool mono = s.Mode == kMonoMode;
    auto bg = [&](int col) { return LookOf(s.Attrs[row * kCols + col], mono).Bg; };
    std::string out;
    for (int first = 0; first < kCols;) {
        int last = first;
        while (last + 1 < kCols && bg(last + 1) == bg(first)) ++last;
        if (bg(first) != kBlack)
            out += Rect(first * kCellW, row * kCellH, (last - first + 1) * kCellW, kCellH, bg(first)) +
                   "\n";
        first = last + 1;
    }
    return out;
}

}  // namespace

bool ReadSnapshots(std::istream& in, long pick, Screen& chosen, std::string& error) {
    rd = Reader{};
    rd.In = &in;
    bool ok = ReadAll(pick, chosen);
    error = rd.Error;
    return ok;
}

std::string Svg(const Screen& s, const std::string& title) {
    const int w = kCols * kCellW, h = kRows * kCellH;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) +
           "\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', "
           "Menlo, Consolas, monospace\" font-size=\"" +
           kFontSize + "\">\n";
    out += "<title>";
    for (char c : title) AppendEscaped(out, std::string_view(&c, 1));
    out += "</title>\n" + Rect(0, 0, w, h, kBlack) + "\n";
    std::string back, front;
    const bool mono = s.Mode == kMonoMode;
    for (int row = 0; row < kRows; ++row) {
        for (int first = 0; first < kCols;) {
            Look look = LookOf(s.Attrs[row * kCols + first], mono);
            int last = first;
            while (last + 1 < kCols && LookOf(s.Attrs[row * kCols + last + 1], mono) == look) ++last;
            front += Foreground(s, row, first, last, look);
            first = last + 1;
        }
        back += Backgrounds(s, row);
    }
    out += "<g class=\"background\">\n" + back + "</g>\n";
    out += "<g class=\"text\">\n" + front + "</g>\n";
    out += Cursor(s);
    return out + "</svg>\n";
}

}  // namespace snapdraw
