// The README's pictures as a browser engine draws them: headless Chromium takes a
// screenshot of one, and each glyph must lie in the cell its column gives, the blanks
// between them kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pngread.h"
#include "progrun.h"
#include "tmuxpane.h"

namespace {

using tmuxpane::Quote;

// A cell of the picture is 10 x 19 pixels at the picture's own size, 800 x 475.
constexpr int kCellW = 10, kCellH = 19, kWidth = 80 * kCellW, kHeight = 25 * kCellH;

// Chromium's screenshot of an SVG file at the picture's size, decoded; fails the test with
// the browser's own words when there is none.
bool Screenshot(const std::string& svg, pngread::Image& shot) {
    progtest::TempDir dir;
    const std::string png = (dir.Path() / "shot.png").string();
    // A fresh profile, and nothing that reaches for the network, which may be closed.
    std::string command = "timeout 60 " + Quote(CHROMIUM_BIN) +
                          " --headless --disable-gpu --no-first-run --disable-background-networking"
                          " --disable-component-update --disable-sync --user-data-dir=" +
                          Quote((dir.Path() / "profile").string()) +
                          " --window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight) +
                          " --screenshot=" + Quote(png) + " " + Quote("file://" + svg);
    if (geteuid() == 0) command += " --no-sandbox";  // Chromium refuses root in its sandbox
    progtest::ShellResult run = progtest::Shell(command);
    std::string error;
    if (run.exitCode != 0 || !pngread::Decode(progtest::ReadFile(png), shot, error)) {
        ADD_FAILURE() << "Chromium (" << CHROMIUM_BIN
                      << ", which tools/setup.sh --tests installs) made no screenshot of " << svg
                      << ": exit code " << run.exitCode << ", " << error << "\n"
                      << run.err;
        return false;
    }
    return true;
}

// Whether the cell at (col, row), both from 1, shows ink of white or yellow text on blue:
// some pixel inside it with a high red, which the blue ground has none of. Its outermost
// pixels are left out, where a neighbour's frame line may reach.
bool Ink(const pngread::Image& shot, int row, int col) {
    const int x0 = (col - 1) * kCellW, y0 = (row - 1) * kCellH;
    for (int y = y0 + 1; y < y0 + kCellH - 1; ++y)
        for (int x = x0 + 1; x < x0 + kCellW - 1; ++x)
            if (pngread::At(shot, x, y).R > 128) return true;
    return false;
}

TEST(PicturesInABrowser, ResultsPageKeepsItsColumnsAndItsFrame) {
    pngread::Image shot;
    ASSERT_TRUE(Screenshot(SOURCE_DIR "/docs/pictures/quillane-results.svg", shot));
    ASSERT_EQ(kWidth, shot.Width);
    ASSERT_EQ(kHeight, shot.Height);
    // Row 5, the first match: "│ README.TXT    C:\   ...   03/10/94    08:14.02    │".
    struct Case {
        int col;
        bool ink;
        const char* what;
    } cases[] = {
        {1, true, "the frame's left edge"},
        {3, true, "the file name"},
        {13, false, "the blank after the file name"},
        {17, true, "the directory column"},
        {55, false, "the blank before the date"},
        {56, true, "the date column"},
        {67, false, "the blank before the time"},
        {68, true, "the time column"},
        {79, false, "the blank before the frame's right edge"},
        {80, true, "the frame's right edge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ink, Ink(shot, 5, c.col))
            << "column " << c.col << ", " << c.what << ", is " << (c.ink ? "blank" : "inked")
            << " in Chromium's picture";
}

}  // namespace
