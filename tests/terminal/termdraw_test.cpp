// Cell encoder: the bytes sent for frames, checked byte for byte where the form matters and
// through a small terminal model where only the picture does.
#include "termdraw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cp437.h"

namespace {

using termcaps::Caps;
using termdraw::CursorKind;
using termdraw::Frame;
using termdraw::Pen;
using termdraw::State;

// What a terminal shows after the encoder's bytes: the subset of ECMA-48 the encoder uses.
struct Model {
    struct Cell {
        std::string glyph = " ";
        Pen pen;
    };
    int width, height;
    std::vector<Cell> cells;
    int row = 1, col = 1;
    bool pendingWrap = false;
    Pen pen;
    bool cursorVisible = true;
    std::string shape;
    bool lineDrawing = false;  // shifted out to the line-drawing set (SO, SI)

    Model(int w, int h) : width(w), height(h), cells(static_cast<std::size_t>(w * h)) {}
    Cell& At(int r, int c) { return cells[static_cast<std::size_t>((r - 1) * width + c - 1)]; }

    void Sgr(const std::vector<int>& params) {
        for (int p : params) {
            if (p == 0) pen = Pen{};
            else if (p == 1) pen.Bold = true;
            else if (p == 22) pen.Bold = false;
            else if (p == 4) pen.Underline = true;
            else if (p == 24) pen.Underline = false;
            else if (p == 5) pen.Blink = true;
            else if (p == 25) pen.Blink = false;
            else if (p == 7) pen.Reverse = true;
            else if (p == 27) pen.Reverse = false;
            else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) pen.Fg = p;
            else if (p == 39) pen.Fg = -1;
            else if (p >= 40 && p <= 47) pen.Bg = p;
            else if (p == 49) pen.Bg = -1;
            else ADD_FAILURE() << "unexpected SGR " << p;
        }
    }

    void Csi(const std::string& params, char final) {
        std::vector<int> nums;
        std::string privateMark;
        std::size_t i = 0;
        if (!params.empty() && params[0] == '?') {
            privateMark = "?";
            i = 1;
        }
        int n = -1;
        for (; i < params.size(); ++i) {
            char c = params[i];
            if (c >= '0' && c <= '9') n = (n < 0 ? 0 : n * 10) + (c - '0');
            else if (c == ';') {
                nums.push_back(n < 0 ? 0 : n);
                n = -1;
            } else if (c != ' ') ADD_FAILURE() << "odd parameter byte " << c;
        }
        nums.push_back(n < 0 ? 0 : n);
        pendingWrap = false;
        if (final == 'H') {
            row = nums.size() > 0 && nums[0] > 0 ? nums[0] : 1;
            col = nums.size() > 1 && nums[1] > 0 ? nums[1] : 1;
            ASSERT_LE(row, height);
            ASSERT_LE(col, width);
        } else if (final == 'J') {
            for (Cell& c : cells) c = Cell{Cell().glyph, pen};
        } else if (final == 'm') {
            Sgr(nums);
        } else if (final == 'h' && privateMark == "?" && nums[0] == 25) {
            cursorVisible = true;
        } else if (final == 'l' && privateMark == "?" && nums[0] == 25) {
            cursorVisible = false;
        } else if (final == 'q') {
            shape = params;
        } else {
            ADD_FAILURE() << "unexpected CSI " << params << final;
        }
    }

    void Glyph(const std::string& g) {
        if (pendingWrap) {
            ADD_FAILURE() << "the encoder wrapped a line";
            return;
        }
        At(row, col) = Cell{lineDrawing ? "\x0E" + g : g, pen};
        if (col < width) ++col;
        else pendingWrap = true;
    }

    void Feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1B) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                std::size_t j = i + 2;
                while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
                ASSERT_LT(j, bytes.size());
                Csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
                i = j + 1;
            } else if (c == 0x0E || c == 0x0F) {
                lineDrawing = c == 0x0E;
                ++i;
            } else {
                ASSERT_GE(c, 0x20) << "control byte in the output";
                std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                Glyph(bytes.substr(i, len));
                i += len;
            }
        }
    }
};

struct Screen {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(pc::kVideoBytes);
    Screen(std::uint8_t ch = ' ', std::uint8_t attr = 7) {
        for (int i = 0; i < pc::kColumns * pc::kRows; ++i) Set(i / 80 + 1, i % 80 + 1, ch, attr);
    }
    void Set(int row, int col, std::uint8_t ch, std::uint8_t attr) {
        std::size_t i = static_cast<std::size_t>(((row - 1) * pc::kColumns + col - 1) * 2);
        bytes[i] = ch;
        bytes[i + 1] = attr;
    }
    Frame At(int col, int row, std::uint16_t shape = pc::kCursorUnderline, bool mono = false) const {
        Frame f;
        f.Cells = bytes.data();
        f.Col = col;
        f.Row = row;
        f.Shape = shape;
        f.Mono = mono;
        return f;
    }
};

std::string EncodeOnce(State& s, const Caps& caps, const Frame& f) {
    std::string out;
    termdraw::Encode(s, caps, f, out);
    return out;
}

// What a cell of code `ch` shows: the Unicode glyph, or a letter of the line-drawing set
// (after SO, as the model keeps it) or the nearest ASCII.
std::string Shown(const Caps& caps, std::uint8_t ch) {
    if (caps.Utf8) return cp437::Glyph(ch);
    if (caps.LineDrawing[ch] != 0) return std::string("\x0E") + caps.LineDrawing[ch];
    return std::string(1, cp437::Ascii(ch));
}

// The model shows every cell of the frame with its glyph and pen.
void ExpectShows(Model& m, const Frame& f, const Caps& caps, int rows, int cols) {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            std::size_t i = static_cast<std::size_t>(((r - 1) * 80 + c - 1) * 2);
            std::uint8_t ch = f.Cells[i], attr = f.Cells[i + 1];
            bool blank = (f.Mono || caps.Colours < 8) && (attr & 0x77) == 0;
            std::string glyph = blank ? " " : Shown(caps, ch);
            ASSERT_EQ(m.At(r, c).glyph, glyph) << "row " << r << " col " << c;
            ASSERT_EQ(m.At(r, c).pen, termdraw::PenFor(attr, f.Mono, caps))
                << "row " << r << " col " << c;
        }
}

TEST(TermDraw, PensOfAttributes) {
    Caps c16, c8;
    c8.Colours = 8;
    struct {
        std::uint8_t attr;
        bool mono;
        const Caps* caps;
        Pen pen;
    } const cases[] = {
        {0x07, false, &c16, {37, 40, false, false, false, false}},
        {0x1F, false, &c16, {97, 44, false, false, false, false}},  // PC blue is ANSI 4
        {0x4E, false, &c16, {93, 41, false, false, false, false}},  // yellow on red
        {0x70, false, &c16, {30, 47, false, false, false, false}},
        {0x13, false, &c16, {36, 44, false, false, false, false}},  // PC cyan is ANSI 6
        {0x8C, false, &c16, {91, 40, false, false, true, false}},   // bit 7 blinks
        {0x0F, false, &c8, {37, 40, true, false, false, false}},    // 8 colours: bold
        {0x07, true, &c16, {-1, -1, false, false, false, false}},
        {0x0F, true, &c16, {-1, -1, true, false, false, false}},
        {0x01, true, &c16, {-1, -1, false, true, false, false}},  // underline
        {0x09, true, &c16, {-1, -1, true, true, false, false}},
        {0x70, true, &c16, {-1, -1, false, false, false, true}},  // reverse
        {0xF0, true, &c16, {-1, -1, false, false, true, true}},
        {0x71, true, &c16, {-1, -1, false, true, false, false}},   // no reverse on an MDA
        {0x00, true, &c16, {-1, -1, false, false, false, false}},  // shows nothing
    };
    for (const auto& k : cases) {
        Pen p = termdraw::PenFor(k.attr, k.mono, *k.caps);
        EXPECT_EQ(p, k.pen) << std::hex << int(k.attr) << (k.mono ? " mono" : "");
    }
}

TEST(TermDraw, CursorShapes) {
    struct {
        std::uint16_t shape;
        CursorKind kind;
    } const cases[] = {
        {0x0607, CursorKind::Underline}, {0x0B0C, CursorKind::Underline},
        {0x0D0E, CursorKind::Underline}, {0x0007, CursorKind::Block},
        {0x000D, CursorKind::Block},     {0x0407, CursorKind::Block},
        {0x0700, CursorKind::Block},     {0x2000, CursorKind::Hidden},
        {0x2607, CursorKind::Hidden},
    };
    for (const auto& k : cases)
        EXPECT_EQ(termdraw::ShapeKind(k.shape), k.kind) << std::hex << k.shape;
}

// A full redraw clears and sends every cell; one changed cell costs one move, the glyph
// and the move back to the cursor; an unchanged frame costs nothing.
TEST(TermDraw, OnlyChangedCellsAreSent) {
    Caps caps;
    State s;
    termdraw::Reset(s, 80, 25);
    Screen screen;
    std::string full = EncodeOnce(s, caps, screen.At(1, 1));
    EXPECT_EQ(full.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    Model m(80, 25);
    m.Feed(full);
    ExpectShows(m, screen.At(1, 1), caps, 25, 80);
    // One pen, one move to each row's start, the cells, the cursor: nothing more.
    EXPECT_LE(full.size(), 12u + 10u + 25u * 7u + 2000u + 16u);
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 1)), "");

    screen.Set(3, 5, 'X', 7);
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 1)), "\x1b[3;5HX\x1b[1;1H");

    screen.Set(2, 10, 'a', 0x1F);
    screen.Set(2, 11, 'b', 0x1F);
    screen.Set(2, 12, 0xB1, 0x9F);
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 1)),
              "\x1b[2;10H\x1b[97;44mab\x1b[5m\xE2\x96\x92\x1b[1;1H");

    screen.Set(2, 13, 'c', 0x07);  // the pen goes back part by part
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 1)), "\x1b[2;13H\x1b[25;37;40mc\x1b[1;1H");
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 1)), "");
}

TEST(TermDraw, CursorPlaceAndShape) {
    Caps caps;
    State s;
    termdraw::Reset(s, 80, 25);
    Screen screen;
    std::string first = EncodeOnce(s, caps, screen.At(7, 4));
    EXPECT_NE(first.find("\x1b[4;7H\x1b[?25h\x1b[3 q"), std::string::npos);
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(8, 4)), "\x1b[4;8H");
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(8, 4, pc::kCursorBlock)), "\x1b[1 q");
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(8, 4, pc::kCursorHidden)), "\x1b[?25l");
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(9, 4, pc::kCursorHidden)), "");
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(9, 4, pc::kCursorBlock)), "\x1b[4;9H\x1b[?25h\x1b[1 q");
}

// A terminal outside a UTF-8 locale, with a VT100's line-drawing set (no block).
Caps LineDrawingCaps() {
    Caps caps;
    caps.Utf8 = false;
    caps.LineDrawingOn = "\x0E";
    caps.LineDrawingOff = "\x0F";
    caps.LineDrawing = termdraw::LineDrawingOf("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
    return caps;
}

// Outside a UTF-8 locale the frames and shades come from the terminal's line-drawing set,
// switched on only around them, and every other glyph is the nearest ASCII: nothing sent
// is beyond ASCII.
TEST(TermDraw, LineDrawingSetOutsideUtf8) {
    Caps caps = LineDrawingCaps();
    State s;
    termdraw::Reset(s, 80, 25);
    Screen screen;
    const std::uint8_t row[] = {0xC9, 0xCD, 0xBB, 0x82, 0xB1, 0xDB, 'A', 0xC4, 0xB3, 0x10};
    for (int c = 0; c < 10; ++c) screen.Set(1, c + 1, row[c], 7);
    std::string out = EncodeOnce(s, caps, screen.At(1, 2));
    for (unsigned char c : out) ASSERT_LT(c, 0x80) << out;
    EXPECT_NE(out.find("\x0Elqk\x0F"
                       "e\x0E"
                       "a\x0F"
                       "#A\x0Eqx\x0F>"),
              std::string::npos)
        << out;
    Model m(80, 25);
    m.Feed(out);
    ExpectShows(m, screen.At(1, 2), caps, 25, 80);
    screen.Set(1, 3, 0xBA, 7);  // the set is left on until a glyph needs it off
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 2)), "\x1b[1;3H\x0Ex\x1b[2;1H");
    screen.Set(1, 4, 'E', 7);
    EXPECT_EQ(EncodeOnce(s, caps, screen.At(1, 2)),
              "\x1b[1;4H\x0F"
              "E\x1b[2;1H");

    // Without a line-drawing set, frames too are the nearest ASCII, which every code has.
    for (int code = 0; code < 256; ++code) {
        char a = cp437::Ascii(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(a >= ' ' && a <= '~') << code;
    }
    Caps plain;
    plain.Utf8 = false;
    State p;
    termdraw::Reset(p, 80, 25);
    std::string ascii = EncodeOnce(p, plain, screen.At(1, 2));
    EXPECT_NE(ascii.find("+=|E:#A-|>"), std::string::npos) << ascii;
}

// Random changes, frame after frame: the modelled terminal always shows the frame.
TEST(TermDraw, FramesOfRandomChangesShowRight) {
    for (bool mono : {false, true}) {
        for (int colours : {256, 8, 0, -1}) {
            Caps caps = colours < 0 ? LineDrawingCaps() : Caps{};
            caps.Colours = colours < 0 ? 256 : colours;
            State s;
            termdraw::Reset(s, 80, 25);
            Model m(80, 25);
            Screen screen;
            std::mt19937 rng(colours + (mono ? 1 : 0));
            for (int frame = 0; frame < 60; ++frame) {
                int changes = frame % 10 == 0 ? 2000 : static_cast<int>(rng() % 50);
                for (int k = 0; k < changes; ++k)
                    screen.Set(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1,
                               static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
                Frame f = screen.At(static_cast<int>(rng() % 80) + 1,
                                    static_cast<int>(rng() % 25) + 1, pc::kCursorUnderline, mono);
                m.Feed(EncodeOnce(s, caps, f));
                ASSERT_NO_FATAL_FAILURE(ExpectShows(m, f, caps, 25, 80));
                EXPECT_EQ(m.row, f.Row);
                EXPECT_EQ(m.col, f.Col);
                EXPECT_TRUE(m.cursorVisible);
            }
        }
    }
}

// Switching between colour and mode 7 redraws every cell in the other way.
TEST(TermDraw, ModeChangeRedrawsEverything) {
    Caps caps;
    State s;
    termdraw::Reset(s, 80, 25);
    Model m(80, 25);
    Screen screen('A', 0x01);
    m.Feed(EncodeOnce(s, caps, screen.At(1, 1)));
    Frame mono = screen.At(1, 1, pc::kCursorUnderline, true);
    std::string out = EncodeOnce(s, caps, mono);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'A'), 2000);
    m.Feed(out);
    ExpectShows(m, mono, caps, 25, 80);
    EXPECT_TRUE(m.At(1, 1).pen.Underline);
}

// A terminal smaller than the PC's screen shows what fits, a notice on its last line,
// and no cursor outside the part shown; enlarging it redraws everything.
TEST(TermDraw, SmallTerminal) {
    Caps caps;
    State s;
    termdraw::Reset(s, 60, 20);
    Model m(60, 20);
    Screen screen;
    for (int c = 1; c <= 80; ++c) screen.Set(10, c, static_cast<std::uint8_t>('0' + c % 10), 0x1E);
    m.Feed(EncodeOnce(s, caps, screen.At(70, 10)));
    ExpectShows(m, screen.At(70, 10), caps, 19, 60);
    std::string notice;
    for (int c = 1; c <= 60; ++c) notice += m.At(20, c).glyph;
    EXPECT_EQ(notice.rfind("Enlarge the terminal to 80 x 25 (now 60 x 20)", 0), 0u);
    EXPECT_TRUE(m.At(20, 1).pen.Reverse);
    EXPECT_FALSE(m.cursorVisible);

    m.Feed(EncodeOnce(s, caps, screen.At(5, 19)));
    EXPECT_TRUE(m.cursorVisible);
    m.Feed(EncodeOnce(s, caps, screen.At(5, 20)));  // the notice's line
    EXPECT_FALSE(m.cursorVisible);

    termdraw::Reset(s, 80, 25);
    Model big(80, 25);
    big.Feed(EncodeOnce(s, caps, screen.At(70, 10)));
    ExpectShows(big, screen.At(70, 10), caps, 25, 80);
    EXPECT_EQ(big.row, 10);
    EXPECT_EQ(big.col, 70);
    EXPECT_EQ(termdraw::SmallNotice(10, 3), "Enlarge t");
    // Where it fits, as in the usual 80 x 24, the notice says how to get 25 rows; where it
    // does not, the hint is left out rather than cut.
    EXPECT_EQ(termdraw::SmallNotice(80, 24),
              "Enlarge the terminal to 80 x 25 (now 80 x 24), e.g. resize -s 25 80");
    EXPECT_EQ(termdraw::SmallNotice(68, 24),
              "Enlarge the terminal to 80 x 25 (now 68 x 24), e.g. resize -s 25 80");
    EXPECT_EQ(termdraw::SmallNotice(67, 24), "Enlarge the terminal to 80 x 25 (now 67 x 24)");
}

}  // namespace
