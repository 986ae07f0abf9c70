// Key sequence display names: the packed extended-key name table and the spelled-out texts.
#include <gtest/gtest.h>

#include <string>

#include "keynames.h"

namespace {

// Appending one char at a time keeps zero bytes inside the sequence, where a string built from a
// plain literal would end at the first of them. The cast lets codes above 127 keep their bit
// pattern.
std::string Bytes(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += static_cast<char>(c);
    return s;
}

TEST(KeyNameTable, PackedEntriesCoverEveryScanCode) {
    // Walking 256 entries by their length bytes must land exactly on the table's end.
    std::size_t at = 0;
    int unnamed = 0;
    for (int code = 0; code < 256; ++code) {
        // This must stop the test rather than just record a failure, because the next line reads
        // the table at this index.
        ASSERT_LT(at, KeyNameTable.size()) << "entry " << code;
        std::uint8_t length = KeyNameTable[at];
        EXPECT_GE(length, 1) << "entry " << code;
        EXPECT_LE(length, 8) << "entry " << code;
        if (length == 1 && KeyNameTable[at + 1] == '?') ++unnamed;
        // The length byte does not count itself, so a "?" entry takes 2 bytes and a "CtrlHome"
        // entry takes 9.
        at += length + 1u;
    }
    EXPECT_EQ(KeyNameTable.size(), at);
    EXPECT_EQ(112, unnamed);
}

TEST(KeyNameTable, NamesByScanCode) {
    struct Case {
        int scanCode;
        const char* name;
    } cases[] = {
        {0, "?"},          {1, "AltEsc"},    {2, "?"},         {3, "Ctrl@"},      {14, "AltBks"},
        {15, "ShiftTab"},  {26, "Alt["},     {27, "?"},        {28, "AltEnter"},  {41, "Alt`"},
        {52, "Alt."},      {53, "?"},        {59, "F1"},       {68, "F10"},       {71, "Home"},
        {83, "Del"},       {93, "ShiftF10"}, {113, "AltF10"},  {119, "CtrlHome"}, {131, "Alt="},
        {132, "CtrlPgUp"}, {133, "?"},       {148, "CtrlTab"}, {154, "?"},        {165, "AltTab"},
        {179, "Ctrl`"},    {181, "Ctrl/"},   {182, "?"},       {183, "?"},        {184, "Ctrl0"},
        {186, "Ctrl;"},    {190, "Ctrl."},   {193, "Ctrl9"},   {194, "?"},        {255, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, ExtendedKeyName(static_cast<std::uint8_t>(c.scanCode)).Str())
            << "scan code " << c.scanCode;
    // The text form puts the name in angle brackets, and an unnamed code such as 200 still gives a
    // visible "<?>".
    EXPECT_EQ("<F1>", ExtendedKeyText(59).Str());
    EXPECT_EQ("<?>", ExtendedKeyText(200).Str());
}

// A 0 byte takes the byte after it as a scan code, so {0, 0} is the unnamed key 0, while a 0 with
// nothing after it is "<Null>". Other control codes are named by the character 64 above them: 11
// gives K and 28 gives the backslash. Esc (27) and 127 have names of their own, and bytes from 128
// up pass through unchanged.
TEST(KeySequenceText, SpellsOutEveryKindOfByte) {
    struct Case {
        std::string sequence;
        std::string text;
    } cases[] = {
        {"", ""},
        {Bytes({0}), "<Null>"},
        {Bytes({0, 59}), "<F1>"},
        {Bytes({0, 59, 0}), "<F1><Null>"},
        {Bytes({0, 0}), "<?>"},
        {Bytes({0, 200}), "<?>"},
        {Bytes({0, 186}), "<Ctrl;>"},
        {Bytes({11, '1'}), "<CtrlK>1"},
        {Bytes({27}), "<Esc>"},
        {Bytes({127}), "<CtrlBks>"},
        {Bytes({32}), " "},
        {Bytes({1}), "<CtrlA>"},
        {Bytes({8}), "<CtrlH>"},
        {Bytes({13}), "<CtrlM>"},
        {Bytes({26}), "<CtrlZ>"},
        {Bytes({28}), "<Ctrl\\>"},
        {Bytes({29}), "<Ctrl]>"},
        {Bytes({31}), "<Ctrl_>"},
        {Bytes({'a', '~', 128, 255}), Bytes({'a', '~', 128, 255})},
        {Bytes({0, 27, 27}), "<?><Esc>"},  // the byte after 0 is a scan code, never Esc
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, KeySequenceText(c.sequence).Str())
            << "sequence of " << c.sequence.size() << " bytes";
    }
}

TEST(KeySequenceText, LongestTexts) {
    // A 127 byte gives the 9 characters of "<CtrlBks>", so six of them make 54. An extended key
    // needs two bytes for at most 10 characters, so three of those reach only 30.
    EXPECT_EQ(54u, KeySequenceText(std::string(6, '\x7F')).Length());
    EXPECT_EQ("<ShiftTab><ShiftTab><ShiftTab>", KeySequenceText(Bytes({0, 15, 0, 15, 0, 15})).Str());
}

}  // namespace
