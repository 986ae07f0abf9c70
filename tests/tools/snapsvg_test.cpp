// Program tests of snapsvg: hand-made snapshots in, the SVG's colours, glyphs, blink and
// cursor out, and malformed snapshots refused with the line at fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "progrun.h"
#include "tmuxpane.h"

namespace {

using tmuxpane::Quote;

// A screen to write as a snapshot: blanks in light grey on black unless a test says more.
struct Shot {
    std::string label = "dump 1";
    std::string header = "mode 3 cursor 1,1 hidden";
    std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));
    std::vector<std::string> attrs = std::vector<std::string>(25, Repeat("07", 80));

    static std::string Repeat(const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    }
    // ASCII text at (col, row), both from 1, in one attribute.
    Shot& Put(int col, int row, const std::string& text, int attr) {
        static constexpr char kHex[] = "0123456789abcdef";
        rows[row - 1].replace(col - 1, text.size(), text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            attrs[row - 1][2 * (col - 1 + i)] = kHex[attr >> 4];
            attrs[row - 1][2 * (col - 1 + i) + 1] = kHex[attr & 15];
        }
        return *this;
    }
    std::string Text() const {
        std::string t = "=== screen " + label + "\n" + header + "\n";
        for (const auto& r : rows) t += r + "\n";
        t += "=== attributes\n";
        for (const auto& a : attrs) t += a + "\n";
        return t + "=== end\n";
    }
};

struct Result {
    int exitCode = -1;
    std::string svg;
    std::string err;
};

Result Draw(const std::string& input, const std::string& args = "") {
    progtest::ShellResult run = progtest::Shell(Quote(SNAPSVG_BIN) + " " + args, input);
    return Result{run.exitCode, run.out, run.err};
}

Result DrawOk(const Shot& shot, const std::string& args = "") {
    Result r = Draw(shot.Text(), args);
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r;
}

// How often a text occurs in the SVG.
std::size_t Count(const std::string& svg, const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) ++n;
    return n;
}

// Every line of the SVG that starts with a prefix, in order.
std::vector<std::string> LinesStarting(const std::string& svg, const std::string& prefix) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < svg.size();) {
        std::size_t end = svg.find('\n', at);
        if (end == std::string::npos) end = svg.size();
        if (svg.compare(at, prefix.size(), prefix) == 0) found.push_back(svg.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

// The value of an element's attribute, empty when it has none.
std::string Attribute(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    std::size_t at = element.find(key);
    if (at == std::string::npos) return {};
    at += key.size();
    return element.substr(at, element.find('"', at) - at);
}

// The end of a text drawn in a colour: it keeps its own blanks, so that each glyph meets
// its own x.
std::string Text(const std::string& fill, const std::string& glyphs) {
    return "fill=\"" + fill + "\" xml:space=\"preserve\">" + glyphs + "</text>";
}

bool Has(const std::string& svg, const std::string& text) {
    return svg.find(text) != std::string::npos;
}

// A cell is 10 x 19 units: column c, row r (from 1) start at x = 10 (c - 1), y = 19 (r - 1).
std::string BackRect(int col, int row, int cells, const std::string& fill) {
    return "<rect x=\"" + std::to_string(10 * (col - 1)) + "\" y=\"" + std::to_string(19 * (row - 1)) +
           "\" width=\"" + std::to_string(10 * cells) + "\" height=\"19\" fill=\"" + fill + "\"/>";
}

TEST(SnapSvg, ColoursInThePcOrderWithBackgroundsAndEscapedGlyphs) {
    Shot shot;
    shot.Put(5, 3, "a<b", 0x1e)    // yellow on blue
        .Put(1, 4, "&>", 0x06)     // brown, not dark yellow
        .Put(10, 5, "   ", 0x60)   // a brown background under blanks
        .Put(1, 6, "R", 0x14)      // red on blue: the PC's order, not ANSI's
        .Put(20, 7, "x y", 0x4f);  // one run, its blank kept
    Result r = DrawOk(shot);

    EXPECT_TRUE(Has(r.svg, BackRect(5, 3, 3, "#0000aa"))) << r.svg;
    EXPECT_TRUE(Has(r.svg, "<text x=\"40 50 60\" y=\"53\" " + Text("#ffff55", "a&lt;b")));
    EXPECT_TRUE(Has(r.svg, Text("#aa5500", "&amp;&gt;")));
    EXPECT_TRUE(Has(r.svg, BackRect(10, 5, 3, "#aa5500")));
    EXPECT_TRUE(Has(r.svg, BackRect(1, 6, 1, "#0000aa")));
    EXPECT_TRUE(Has(r.svg, Text("#aa0000", "R")));
    EXPECT_TRUE(Has(r.svg, "<text x=\"190 200 210\" y=\"129\" " + Text("#ffffff", "x y")));
    // Each text keeps its own blanks: Chromium reads xml:space on no parent of it.
    EXPECT_EQ(Count(r.svg, "<text "), Count(r.svg, "\" xml:space=\"preserve\">"));
    // Black is the picture's own ground: no rectangle for it, and no text for blanks.
    EXPECT_EQ(1u, Count(r.svg, "fill=\"#000000\""));
    EXPECT_EQ(4u, Count(r.svg, "<text "));
}

TEST(SnapSvg, BlinkAnimatesTheForegroundAndNeverBrightensTheBackground) {
    Shot shot;
    shot.Put(1, 2, "Locate", 0x9e).Put(7, 2, "d", 0x1e);
    Result r = DrawOk(shot);
    // Bit 7 blinks: the background stays blue (1), not light blue (9).
    EXPECT_TRUE(Has(r.svg, BackRect(1, 2, 7, "#0000aa"))) << r.svg;
    std::vector<std::string> blinking = LinesStarting(r.svg, "<g class=\"blink\"><animate ");
    ASSERT_EQ(1u, blinking.size()) << r.svg;
    EXPECT_TRUE(blinking[0].ends_with("</g>")) << blinking[0];
    EXPECT_TRUE(Has(blinking[0], ">Locate</text>"));
    EXPECT_FALSE(Has(blinking[0], ">d</text>"));
    EXPECT_TRUE(Has(blinking[0], "repeatCount=\"indefinite\""));
}

TEST(SnapSvg, ModeSevenShowsAsAMonochromeAdapterDoes) {
    Shot shot;
    shot.header = "mode 7 cursor 1,1 hidden";
    shot.Put(1, 1, "under", 0x01)   // underlined
        .Put(1, 2, "rev", 0x70)     // reverse video
        .Put(1, 3, "hi", 0x0f)      // bright
        .Put(1, 4, "gone", 0x00)    // shows nothing
        .Put(1, 5, "ul hi", 0x09);  // bright and underlined, the blank underlined too
    Result r = DrawOk(shot);
    EXPECT_TRUE(Has(r.svg, Text("#aaaaaa", "under"))) << r.svg;
    EXPECT_TRUE(Has(r.svg,
                    "<rect class=\"underline\" x=\"0\" y=\"16\" width=\"50\" height=\"2\" "
                    "fill=\"#aaaaaa\"/>"));
    EXPECT_TRUE(Has(r.svg, BackRect(1, 2, 3, "#aaaaaa")));
    EXPECT_TRUE(Has(r.svg, Text("#000000", "rev")));
    EXPECT_TRUE(Has(r.svg, Text("#ffffff", "hi")));
    EXPECT_FALSE(Has(r.svg, "gone"));
    EXPECT_TRUE(Has(r.svg, Text("#ffffff", "ul hi")));
    EXPECT_TRUE(Has(r.svg, "<rect class=\"underline\" x=\"0\" y=\"92\" width=\"50\""));
    EXPECT_EQ(2u, Count(r.svg, "class=\"underline\""));

    // In a colour mode the same attribute is blue text, not underlined.
    shot.header = "mode 3 cursor 1,1 hidden";
    Result colour = DrawOk(shot);
    EXPECT_TRUE(Has(colour.svg, Text("#0000aa", "under")));
    EXPECT_FALSE(Has(colour.svg, "underline"));
}

TEST(SnapSvg, CursorAtItsPlaceInItsShapeAndTheCellsForegroundColour) {
    struct Case {
        std::string header;
        std::vector<std::string> rects;  // x y width height of each lit band
    } cases[] = {
        {"mode 3 cursor 10,5 underline", {"90 90 10 5"}},
        {"mode 3 cursor 10,5 block", {"90 76 10 19"}},
        {"mode 3 cursor 10,5 hidden", {}},
        {"mode 3 cursor 10,5 custom 0204", {"90 80 10 7"}},
        {"mode 3 cursor 10,5 custom 0701", {"90 76 10 4", "90 92 10 3"}},  // wraps round
        {"mode 3 cursor 10,5 custom 2607", {}},                            // the "off" bit
        {"mode 7 cursor 10,5 underline", {"90 92 10 3"}},                  // 14 scan lines
        {"mode 3 cursor 80,25 block", {"790 456 10 19"}},
    };
    for (const Case& c : cases) {
        Shot shot;
        shot.header = c.header;
        shot.Put(10, 5, "K", 0x1e).Put(80, 25, "Z", 0x1e);
        Result r = DrawOk(shot);
        std::vector<std::string> got;
        for (const std::string& band : LinesStarting(r.svg, "<rect class=\"cursor ")) {
            got.push_back(Attribute(band, "x") + " " + Attribute(band, "y") + " " +
                          Attribute(band, "width") + " " + Attribute(band, "height"));
            // The cursor shows in the colour of the cell's text (bright in mode 7, as 0x1e is).
            EXPECT_EQ(c.header.starts_with("mode 7") ? "#ffffff" : "#ffff55", Attribute(band, "fill"))
                << c.header;
        }
        EXPECT_EQ(c.rects, got) << c.header;
    }
}

TEST(SnapSvg, PicksTheKthSnapshotOrTheLastAndNamesItInTheTitle) {
    Shot one, two, three;
    one.Put(1, 1, "first", 0x07);
    two.Put(1, 1, "second", 0x07);
    two.label = "dump 2";
    three.Put(1, 1, "third", 0x07);
    three.label = "exit 0";
    const std::string stream = one.Text() + two.Text() + three.Text();

    Result last = Draw(stream);
    EXPECT_EQ(0, last.exitCode);
    EXPECT_TRUE(Has(last.svg, ">third</text>"));
    EXPECT_TRUE(Has(last.svg, "<title>screen exit 0</title>"));
    Result second = Draw(stream, "-n 2");
    EXPECT_TRUE(Has(second.svg, ">second</text>"));
    EXPECT_FALSE(Has(second.svg, "third"));
    Result titled = Draw(stream, "-n 1 -t 'Set <up> & go'");
    EXPECT_TRUE(Has(titled.svg, "<title>Set &lt;up&gt; &amp; go</title>"));
    EXPECT_TRUE(Has(titled.svg, ">first</text>"));

    Result beyond = Draw(stream, "-n 4");
    EXPECT_EQ(1, beyond.exitCode);
    EXPECT_TRUE(beyond.svg.empty());
    EXPECT_TRUE(Has(beyond.err, "holds 3 snapshots, not 4")) << beyond.err;

    EXPECT_EQ(2, Draw(stream, "-n 0").exitCode);
    EXPECT_EQ(2, Draw(stream, "-x").exitCode);
    Result help = Draw("", "--help");
    EXPECT_EQ(0, help.exitCode);
    EXPECT_TRUE(Has(help.svg, "usage: snapsvg"));
}

// A good snapshot with one line replaced (line numbers from 1), or cut after a line.
std::string WithLine(const std::string& text, int line, const std::string& replacement) {
    std::size_t from = 0;
    for (int i = 1; i < line; ++i) from = text.find('\n', from) + 1;
    std::size_t to = text.find('\n', from);
    return text.substr(0, from) + replacement + text.substr(to);
}
std::string CutAfter(const std::string& text, int lines) {
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

TEST(SnapSvg, MalformedInputIsRefusedWithTheLineAtFault) {
    const std::string good = Shot().Text();
    const std::string row = std::string(80, ' ');
    const std::string attrs = Shot::Repeat("07", 80);
    struct Case {
        const char* what;
        std::string input;
        std::string message;
    } cases[] = {
        {"empty input", "", "the input holds no snapshot"},
        {"no label", WithLine(good, 1, "=== screen "), "line 1: expected \"=== screen LABEL\""},
        {"something else first", "hello\n" + good, "line 1: expected"},
        {"mode line misspelt", WithLine(good, 2, "mode 3 cursor 1;1 hidden"),
         "line 2: expected \"mode"},
        {"graphics mode", WithLine(good, 2, "mode 4 cursor 1,1 hidden"), "line 2: video mode 4"},
        {"cursor off screen", WithLine(good, 2, "mode 3 cursor 81,1 hidden"), "line 2: cursor place"},
        {"cursor row 0", WithLine(good, 2, "mode 3 cursor 1,0 hidden"), "line 2: cursor place"},
        {"unknown shape", WithLine(good, 2, "mode 3 cursor 1,1 sideways"),
         "line 2: unknown cursor shape"},
        {"shape in upper case", WithLine(good, 2, "mode 3 cursor 1,1 custom 06A7"),
         "line 2: cursor shape word"},
        {"short shape word", WithLine(good, 2, "mode 3 cursor 1,1 custom 607"),
         "line 2: unknown cursor shape"},
        {"79 glyphs", WithLine(good, 5, std::string(79, ' ')), "line 5: screen row has 79 glyphs"},
        {"81 glyphs", WithLine(good, 5, std::string(81, ' ')), "line 5: screen row has more than 80"},
        {"80 glyphs and a cut sequence", WithLine(good, 5, row + "\xe2\x95"),
         "line 5: screen row holds a byte"},
        {"a cut sequence at the end", WithLine(good, 6, std::string(79, ' ') + "\xe2\x95"),
         "line 6: screen row holds a byte"},
        {"no UTF-8", WithLine(good, 7, std::string(79, ' ') + "\xff"),
         "line 7: screen row holds a byte"},
        {"an overlong sequence", WithLine(good, 7, std::string(79, ' ') + "\xc0\xa0"),
         "line 7: screen row holds"},
        {"a control character", WithLine(good, 8, std::string(79, ' ') + "\t"),
         "line 8: screen row holds"},
        {"a CR line end", WithLine(good, 9, row + "\r"), "line 9: screen row holds"},
        {"attributes line missing", WithLine(good, 28, "=== attribute"),
         "line 28: expected \"=== attributes\""},
        {"158 hex digits", WithLine(good, 30, attrs.substr(2)), "line 30: attribute row is not 160"},
        {"upper-case hex", WithLine(good, 31, "0F" + attrs.substr(2)), "line 31: attribute row holds"},
        {"no hex", WithLine(good, 53, "0g" + attrs.substr(2)), "line 53: attribute row holds"},
        {"end misspelt", WithLine(good, 54, "=== ended"), "line 54: expected \"=== end\""},
        {"cut in the screen rows", CutAfter(good, 12), "line 13: the input ends where screen row 11"},
        {"cut before the end line", CutAfter(good, 53), "line 54: the input ends where \"=== end\""},
        {"garbage after a snapshot", good + "junk\n", "line 55: expected \"=== screen LABEL\""},
        {"a second snapshot cut short", good + CutAfter(good, 2), "line 57: the input ends"},
    };
    for (const Case& c : cases) {
        Result r = Draw(c.input);
        EXPECT_EQ(1, r.exitCode) << c.what;
        EXPECT_TRUE(r.svg.empty()) << c.what;
        EXPECT_TRUE(Has(r.err, "snapsvg: " + c.message)) << c.what << ": " << r.err;
    }
}

TEST(SnapSvg, GlyphsOfCodePage437PassThroughAsTheSnapshotHoldsThem) {
    Shot shot;
    shot.rows[0] = "╔═╗☺♪▒ é" + std::string(72, ' ');
    Result r = DrawOk(shot);
    EXPECT_TRUE(
        Has(r.svg, "<text x=\"0 10 20 30 40 50 60 70\" y=\"15\" " + Text("#aaaaaa", "╔═╗☺♪▒ é")))
        << r.svg;
    // A blank glyph that is no space (code 255) is drawn like any glyph.
    shot.rows[1] = "\u00a0" + std::string(79, ' ');
    EXPECT_TRUE(Has(DrawOk(shot).svg, "<text x=\"0\" y=\"34\" " + Text("#aaaaaa", "\u00a0")));
}

}  // namespace
