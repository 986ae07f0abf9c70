// Key sequence display names and the packed extended-key name table.
#include "keynames.h"

namespace {

struct NamedKey {
    std::uint8_t ScanCode;
    std::string_view Name;
};

// Scan codes with a name, ascending; every other scan code is "?".
constexpr NamedKey kNamedKeys[] = {
    {1, "AltEsc"},
    {3, "Ctrl@"},
    {14, "AltBks"},
    {15, "ShiftTab"},
    {16, "AltQ"}, {17, "AltW"}, {18, "AltE"}, {19, "AltR"}, {20, "AltT"}, {21, "AltY"},
    {22, "AltU"}, {23, "AltI"}, {24, "AltO"}, {25, "AltP"}, {26, "Alt["},
    {28, "AltEnter"},
    {30, "AltA"}, {31, "AltS"}, {32, "AltD"}, {33, "AltF"}, {34, "AltG"}, {35, "AltH"},
    {36, "AltJ"}, {37, "AltK"}, {38, "AltL"}, {39, "Alt;"}, {40, "Alt'"},
    {41, "Alt`"},
    {44, "AltZ"}, {45, "AltX"}, {46, "AltC"}, {47, "AltV"}, {48, "AltB"}, {49, "AltN"},
    {50, "AltM"}, {51, "Alt,"}, {52, "Alt."},
    {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"},
    {66, "F8"}, {67, "F9"}, {68, "F10"},
    {71, "Home"}, {72, "Up"}, {73, "PgUp"}, {74, "AltMin"}, {75, "Lft"}, {76, "Ctr"},
    {77, "Rgt"}, {78, "AltPls"}, {79, "End"}, {80, "Dn"}, {81, "PgDn"}, {82, "Ins"},
    {83, "Del"},
    {84, "ShiftF1"}, {85, "ShiftF2"}, {86, "ShiftF3"}, {87, "ShiftF4"}, {88, "ShiftF5"},
    {89, "ShiftF6"}, {90, "ShiftF7"}, {91, "ShiftF8"}, {92, "ShiftF9"}, {93, "ShiftF10"},
    {94, "CtrlF1"}, {95, "CtrlF2"}, {96, "CtrlF3"}, {97, "CtrlF4"}, {98, "CtrlF5"},
    {99, "CtrlF6"}, {100, "CtrlF7"}, {101, "CtrlF8"}, {102, "CtrlF9"}, {103, "CtrlF10"},
    {104, "AltF1"}, {105, "AltF2"}, {106, "AltF3"}, {107, "AltF4"}, {108, "AltF5"},
    {109, "AltF6"}, {110, "AltF7"}, {111, "AltF8"}, {112, "AltF9"}, {113, "AltF10"},
    {114, "CtrlPrt"}, {115, "CtrlLft"}, {116, "CtrlRgt"}, {117, "CtrlEnd"},
    {118, "CtrlPgDn"}, {119, "CtrlHome"},
    {120, "Alt1"}, {121, "Alt2"}, {122, "Alt3"}, {123, "Alt4"}, {124, "Alt5"},
    {125, "Alt6"}, {126, "Alt7"}, {127, "Alt8"}, {128, "Alt9"}, {129, "Alt0"},
    {130, "Alt-"}, {131, "Alt="},
    {132, "CtrlPgUp"},
    {141, "CtrlUp"}, {142, "CtrlMin"}, {143, "CtrlCtr"}, {144, "CtrlPls"}, {145, "CtrlDn"},
    {146, "CtrlIns"}, {147, "CtrlDel"}, {148, "CtrlTab"},
    {151, "AltHome"}, {152, "AltUp"}, {153, "AltPgUp"},
    {155, "AltLft"}, {156, "AltCtr"}, {157, "AltRgt"},
    {159, "AltEnd"}, {160, "AltDn"}, {161, "AltPgDn"}, {162, "AltIns"}, {163, "AltDel"},
    {165, "AltTab"},
    {177, "Ctrl="}, {178, "Ctrl'"}, {179, "Ctrl`"}, {180, "Ctrl,"},
    {181, "Ctrl/"},
    {184, "Ctrl0"}, {185, "Ctrl1"},
    {186, "Ctrl;"},  // sic: its neighbours would suggest Ctrl2
    {187, "Ctrl3"}, {188, "Ctrl4"}, {189, "Ctrl5"},
    {190, "Ctrl."},  // sic: its neighbours would suggest Ctrl6
    {191, "Ctrl7"}, {192, "Ctrl8"}, {193, "Ctrl9"},
};

constexpr std::array<std::uint8_t, kKeyNameTableSize> PackNames() {
    std::array<std::uint8_t, kKeyNameTableSize> table{};
    std::size_t at = 0;
    std::size_t named = 0;
    for (int code = 0; code < 256; ++code) {
        std::string_view name = "?";
        if (named < std::size(kNamedKeys) && kNamedKeys[named].ScanCode == code)
            name = kNamedKeys[named++].Name;
        table[at++] = static_cast<std::uint8_t>(name.size());
        for (char c : name) table[at++] = static_cast<std::uint8_t>(c);
    }
    return table;
}

constexpr std::size_t PackedSize() {
    std::size_t size = 256 * 2;  // every entry as "?", length byte and one character
    for (const NamedKey& k : kNamedKeys) size += k.Name.size() - 1;
    return size;
}

static_assert(std::size(kNamedKeys) == 144, "144 scan codes carry a name");
static_assert(PackedSize() == kKeyNameTableSize, "the packed table holds 1,081 bytes");

}  // namespace

constexpr std::array<std::uint8_t, kKeyNameTableSize> KeyNameTable = PackNames();

ShortString<8> ExtendedKeyName(std::uint8_t scanCode) {
    std::size_t at = 0;
    for (int skip = 0; skip < scanCode; ++skip) at += KeyNameTable[at] + 1u;
    auto name = reinterpret_cast<const char*>(KeyNameTable.data() + at + 1);
    return ShortString<8>(std::string_view(name, KeyNameTable[at]));
}

ShortString<10> ExtendedKeyText(std::uint8_t scanCode) {
    ShortString<10> text("<");
    text += ExtendedKeyName(scanCode);
    text += '>';
    return text;
}

ShortString<80> KeySequenceText(std::string_view sequence) {
    ShortString<80> text;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        auto b = static_cast<std::uint8_t>(sequence[i]);
        if (b == 0 && i + 1 == sequence.size()) {
            text += "<Null>";
        } else if (b == 0) {
            text += ExtendedKeyText(static_cast<std::uint8_t>(sequence[++i]));
        } else if (b == kEsc) {
            text += "<Esc>";
        } else if (b < 32) {
            text += "<Ctrl";
            text += static_cast<char>(b + 64);
            text += '>';
        } else if (b == kCtrlBackspace) {
            text += "<CtrlBks>";
        } else {
            text += static_cast<char>(b);
        }
    }
    return text;
}
