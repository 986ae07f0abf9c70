// Text helpers: trimming, the path separator and code page 437 upper case.
#include <gtest/gtest.h>

#include "text.h"

namespace {

// Every input goes through both functions, so each case also shows that the opposite end stays
// untouched. Codes up to 32 count as blanks: "\t*.B A K\r" loses its tab on one side or its CR on
// the other, and keeps the blanks inside.
TEST(TrimTest, BlanksAndControlCharactersGoAtTheirEnd) {
    struct Case {
        const char* in;
        const char* leading;
        const char* trailing;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t \x01 ", "", ""},
        {"  *.PAS  ", "*.PAS  ", "  *.PAS"},
        {"\t*.B A K\r", "*.B A K\r", "\t*.B A K"},
        {"A", "A", "A"},
        {"\x20\x21", "!", " !"},  // 33 is no blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimLeading(c.in), c.leading) << "[" << c.in << "]";
        EXPECT_EQ(TrimTrailing(c.in), c.trailing) << "[" << c.in << "]";
    }
}

TEST(TrimTest, CharactersAbove127AreNoBlanks) {
    // The literal is split because a hex escape takes every hex digit after it, and A is one.
    // Compared as signed char, 0xFF would be -1 and fall below the blank limit.
    String s =
        "\xFF"
        "A"
        "\xA0";
    EXPECT_EQ(TrimLeading(s).Length(), 3u);
    EXPECT_EQ(TrimTrailing(s).Length(), 3u);
}

// Empty text and text ending in a colon or backslash come back unchanged; "C:" must stay as it is.
TEST(AddBackslashTest, OnlyWhenTheTextNeedsOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"C:", "C:"},
        {"C:\\", "C:\\"},
        {"C:\\DOS", "C:\\DOS\\"},
        {"C:\\DOS\\", "C:\\DOS\\"},
        {"X", "X\\"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(AddBackslash(in), out) << in;
}

TEST(AddBackslashTest, AFullTextStaysFull) {
    // A 256th character would not fit, so the length has to stay at 255.
    String full = String::Repeat('A', 255);
    EXPECT_EQ(AddBackslash(full).Length(), 255u);
}

TEST(UpCaseCharTest, LettersAndTheAccentTable) {
    // Accented letters with a capital of their own map to it (0x81 to 0x9A), others to the plain
    // letter (0x83 to 'A').
    const std::pair<int, int> cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {'`', '`'},   {'~', '~'},
        {0x80, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},
        {0x86, 0x8F}, {0x87, 0x80}, {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},  {0x8B, 'I'},
        {0x8C, 'I'},  {0x8D, 'I'},  {0x8E, 0x8E}, {0x8F, 0x8F}, {0x90, 0x90}, {0x91, 0x92},
        {0x92, 0x92}, {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},
        {0x98, 'Y'},  {0x99, 0x99}, {0x9B, 0x9B}, {0x9F, 0x9F}, {0xA0, 'A'},  {0xA1, 'I'},
        {0xA2, 'O'},  {0xA3, 'U'},  {0xA4, 0xA5}, {0xA5, 0xA5}, {0xA6, 'A'},  {0xA7, 'O'},
        {0xA8, 0xA8}, {0xFF, 0xFF}, {0x00, 0x00}, {0x1B, 0x1B},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(UpCaseChar(static_cast<std::uint8_t>(in)), out) << std::hex << in;
}

TEST(UpCaseCharTest, NoCodeOutsideTheTableAndTheLettersChanges) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) {
        bool letter = c >= 'a' && c <= 'z';
        // This span is skipped whole, although codes in it such as 0x8E and 0x9B map to
        // themselves.
        bool accented = c >= 0x81 && c <= 0xA7;
        if (!letter && !accented) {
            EXPECT_EQ(UpCaseChar(static_cast<std::uint8_t>(c)), c) << c;
        }
    }
}

TEST(UpCaseStringTest, EveryCharacterKeepsItsPlace) {
    EXPECT_EQ(UpCaseString("/m=*.pas"), "/M=*.PAS");
    EXPECT_EQ(UpCaseString("c:\\caf\x82 \x84"), "C:\\CAF\x90 \x8E");
    EXPECT_EQ(UpCaseString(""), "");
}

}  // namespace
