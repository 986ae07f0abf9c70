// ASCII case: only a-z and A-Z change; code page 437's own letters keep their case, so a
// DOS name or key name never matches through a host locale's idea of a letter.
#include "ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(Ascii, OnlyAsciiLettersChangeCase) {
    EXPECT_EQ(ascii::Upper(std::string_view("readme.txt~1")), "README.TXT~1");
    EXPECT_EQ(ascii::Upper('@'), '@');  // the neighbours of the letter ranges stay
    EXPECT_EQ(ascii::Upper('['), '[');
    EXPECT_EQ(ascii::Lower('`'), '`');
    EXPECT_EQ(ascii::Lower('{'), '{');
    for (int c = 0x80; c <= 0xFF; ++c) {
        auto code = static_cast<std::uint8_t>(c);
        EXPECT_EQ(ascii::Upper(code), code) << c;
        EXPECT_EQ(ascii::Lower(static_cast<char>(code)), static_cast<char>(code)) << c;
    }
    EXPECT_FALSE(ascii::IsLetter('\x84'));  // a-umlaut in code page 437
}

TEST(Ascii, SameWordIgnoresOnlyAsciiCase) {
    struct Case {
        std::string_view a, b;
        bool same;
    } const cases[] = {
        {"ScrollLock", "scrolllock", true},
        {"mono", "MONO", true},
        {"", "", true},
        {"vga", "vg", false},
        {"\x84", "\x8E", false},  // a-umlaut, A-umlaut
        {"a@", "A`", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ascii::SameWord(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
