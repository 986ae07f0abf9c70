// Lines on standard error: the program's name in front, outside input made visible so that
// a line stays one line and sends the terminal nothing it would obey.
#include "errline.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

namespace {

TEST(ErrLine, BytesThatWouldReachTheTerminalAreShownAsEscapes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"DOS_VIDEO: unknown mode \"9\"", "DOS_VIDEO: unknown mode \"9\""},
        {"bad\nsecond line", "bad\\nsecond line"},
        {"\x1b]0;PWNED\x07\x1b[2J", "\\e]0;PWNED\\x07\\e[2J"},
        {"tab\there\r", "tab\\there\\x0d"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"C:\\PATH\\", "C:\\PATH\\"},  // a backslash stays
        {"über ░ 𝄞", "über ░ 𝄞"},      // valid UTF-8 stays
        {"\xc2\x9b"
         "2J \xc2\x85",
         "\\xc2\\x9b2J \\xc2\\x85"},                              // C1 controls: CSI, NEL
        {"\xc2\xa0", "\xc2\xa0"},                                 // the first code point past them
        {"latin1 \xfc!", "latin1 \\xfc!"},                        // not UTF-8
        {"cut \xe2\x96", "cut \\xe2\\x96"},                       // a sequence cut short
        {"\x80\xbf", "\\x80\\xbf"},                               // stray continuations
        {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},  // overlong forms
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                      // a surrogate
        {"\xf4\x90\x80\x80 \xf5", "\\xf4\\x90\\x80\\x80 \\xf5"},  // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(errline::Visible(c.text), c.shown) << c.shown;
}

// What Write sends to standard error, caught in a file.
std::string Written(std::string_view message) {
    std::FILE* caught = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(caught), STDERR_FILENO);
    errline::Write(message);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(caught);
    for (int c; (c = std::fgetc(caught)) != EOF;) text += static_cast<char>(c);
    std::fclose(caught);
    return text;
}

TEST(ErrLine, EveryLineBeginsWithTheProgramsNameAsInvoked) {
    errline::SetProgram("build/installer/installer");
    EXPECT_EQ(errline::Program(), "installer");
    EXPECT_EQ(Written("Runtime error 152"), "installer: Runtime error 152\n");
    errline::SetProgram("quillane");
    EXPECT_EQ(Written("DOS_KEYS: a\nb"), "quillane: DOS_KEYS: a\\nb\n");
    errline::SetProgram("/tmp/odd\x1b[2Jname");
    EXPECT_EQ(Written("x"), "odd\\e[2Jname: x\n");
    // A line longer than one write still comes whole, as one line.
    const std::string longer(5000, 'a');
    EXPECT_EQ(Written(longer + "\n"), "odd\\e[2Jname: " + longer + "\\n\n");
    errline::SetProgram("");
    EXPECT_EQ(Written("unnamed"), "unnamed\n");
}

}  // namespace
