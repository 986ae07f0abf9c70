// Key sequence display names and the packed extended-key name table.
#include "keynames.h"

#include "pc.h"

namespace {

// PackNames matches ScanCode against the codes it counts through and copies Name, so a scan code
// may have only one row.
struct NamedKey {
    std::uint8_t ScanCode;
    std::string_view Name;
};

namespace scan = pc::scan;

// Scan codes with a name, ascending; every other scan code is "?".
constexpr NamedKey kNamedKeys[] = {
    {scan::kEsc, "AltEsc"},
    {scan::k2, "Ctrl@"},
    {scan::kBackspace, "AltBks"},
    {scan::kTab, "ShiftTab"},
    {scan::kQ, "AltQ"},
    {scan::kW, "AltW"},
    {scan::kE, "AltE"},
    {scan::kR, "AltR"},
    {scan::kT, "AltT"},
    {scan::kY, "AltY"},
    {scan::kU, "AltU"},
    {scan::kI, "AltI"},
    {scan::kO, "AltO"},
    {scan::kP, "AltP"},
    {scan::kLeftBracket, "Alt["},
    {scan::kEnter, "AltEnter"},
    {scan::kA, "AltA"},
    {scan::kS, "AltS"},
    {scan::kD, "AltD"},
    {scan::kF, "AltF"},
    {scan::kG, "AltG"},
    {scan::kH, "AltH"},
    {scan::kJ, "AltJ"},
    {scan::kK, "AltK"},
    {scan::kL, "AltL"},
    {scan::kSemicolon, "Alt;"},
    {scan::kQuote, "Alt'"},
    {scan::kGrave, "Alt`"},
    {scan::kZ, "AltZ"},
    {scan::kX, "AltX"},
    {scan::kC, "AltC"},
    {scan::kV, "AltV"},
    {scan::kB, "AltB"},
    {scan::kN, "AltN"},
    {scan::kM, "AltM"},
    {scan::kComma, "Alt,"},
    {scan::kPeriod, "Alt."},
    {scan::kF1, "F1"},
    {scan::kF2, "F2"},
    {scan::kF3, "F3"},
    {scan::kF4, "F4"},
    {scan::kF5, "F5"},
    {scan::kF6, "F6"},
    {scan::kF7, "F7"},
    {scan::kF8, "F8"},
    {scan::kF9, "F9"},
    {scan::kF10, "F10"},
    {scan::kHome, "Home"},
    {scan::kUp, "Up"},
    {scan::kPgUp, "PgUp"},
    {scan::kPadMinus, "AltMin"},
    {scan::kLeft, "Lft"},
    {scan::kCenter, "Ctr"},
    {scan::kRight, "Rgt"},
    {scan::kPadPlus, "AltPls"},
    {scan::kEnd, "End"},
    {scan::kDown, "Dn"},
    {scan::kPgDn, "PgDn"},
    {scan::kIns, "Ins"},
    {scan::kDel, "Del"},
    {scan::kShiftF1, "ShiftF1"},
    {scan::kShiftF2, "ShiftF2"},
    {scan::kShiftF3, "ShiftF3"},
    {scan::kShiftF4, "ShiftF4"},
    {scan::kShiftF5, "ShiftF5"},
    {scan::kShiftF6, "ShiftF6"},
    {scan::kShiftF7, "ShiftF7"},
    {scan::kShiftF8, "ShiftF8"},
    {scan::kShiftF9, "ShiftF9"},
    {scan::kShiftF10, "ShiftF10"},
    {scan::kCtrlF1, "CtrlF1"},
    {scan::kCtrlF2, "CtrlF2"},
    {scan::kCtrlF3, "CtrlF3"},
    {scan::kCtrlF4, "CtrlF4"},
    {scan::kCtrlF5, "CtrlF5"},
    {scan::kCtrlF6, "CtrlF6"},
    {scan::kCtrlF7, "CtrlF7"},
    {scan::kCtrlF8, "CtrlF8"},
    {scan::kCtrlF9, "CtrlF9"},
    {scan::kCtrlF10, "CtrlF10"},
    {scan::kAltF1, "AltF1"},
    {scan::kAltF2, "AltF2"},
    {scan::kAltF3, "AltF3"},
    {scan::kAltF4, "AltF4"},
    {scan::kAltF5, "AltF5"},
    {scan::kAltF6, "AltF6"},
    {scan::kAltF7, "AltF7"},
    {scan::kAltF8, "AltF8"},
    {scan::kAltF9, "AltF9"},
    {scan::kAltF10, "AltF10"},
    {scan::kCtrlPrtSc, "CtrlPrt"},
    {scan::kCtrlLeft, "CtrlLft"},
    {scan::kCtrlRight, "CtrlRgt"},
    {scan::kCtrlEnd, "CtrlEnd"},
    {scan::kCtrlPgDn, "CtrlPgDn"},
    {scan::kCtrlHome, "CtrlHome"},
    {scan::kAlt1, "Alt1"},
    {scan::kAlt2, "Alt2"},
    {scan::kAlt3, "Alt3"},
    {scan::kAlt4, "Alt4"},
    {scan::kAlt5, "Alt5"},
    {scan::kAlt6, "Alt6"},
    {scan::kAlt7, "Alt7"},
    {scan::kAlt8, "Alt8"},
    {scan::kAlt9, "Alt9"},
    {scan::kAlt0, "Alt0"},
    {scan::kAltMinus, "Alt-"},
    {scan::kAltEquals, "Alt="},
    {scan::kCtrlPgUp, "CtrlPgUp"},
    {scan::kCtrlUp, "CtrlUp"},
    {scan::kCtrlPadMinus, "CtrlMin"},
    {scan::kCtrlCenter, "CtrlCtr"},
    {scan::kCtrlPadPlus, "CtrlPls"},
    {scan::kCtrlDown, "CtrlDn"},
    {scan::kCtrlIns, "CtrlIns"},
    {scan::kCtrlDel, "CtrlDel"},
    {scan::kCtrlTab, "CtrlTab"},
    {scan::kAltHome, "AltHome"},
    {scan::kAltUp, "AltUp"},
    {scan::kAltPgUp, "AltPgUp"},
    {scan::kAltLeft, "AltLft"},
    {scan::kAltCenter, "AltCtr"},
    {scan::kAltRight, "AltRgt"},
    {scan::kAltEnd, "AltEnd"},
    {scan::kAltDown, "AltDn"},
    {scan::kAltPgDn, "AltPgDn"},
    {scan::kAltIns, "AltIns"},
    {scan::kAltDel, "AltDel"},
    {scan::kAltTab, "AltTab"},
    // Codes beyond the BIOS's own, named all the same.
    {177, "Ctrl="},
    {178, "Ctrl'"},
    {179, "Ctrl`"},
    {180, "Ctrl,"},
    {181, "Ctrl/"},
    {184, "Ctrl0"},
    {185, "Ctrl1"},
    {186, "Ctrl;"},  // sic: its neighbours would suggest Ctrl2
    {187, "Ctrl3"},
    {188, "Ctrl4"},
    {189, "Ctrl5"},
    {190, "Ctrl."},  // sic: its neighbours would suggest Ctrl6
    {191, "Ctrl7"},
    {192, "Ctrl8"},
    {193, "Ctrl9"},
};

// Lays the table out one scan code at a time, with named standing at the next kNamedKeys row not
// yet used. A row is used only when code reaches its ScanCode, so after a row out of order or a
// duplicate, that name and all later ones would come out as "?". The assertions below check the
// count and the sizes, not the order.
constexpr std::array<std::uint8_t, kKeyNameTableSize> PackNames() {
    std::array<std::uint8_t, kKeyNameTableSize> table{};
    std::size_t at = 0;
    std::size_t named = 0;
    for (int code = 0; code < 256; ++code) {
        std::string_view name = "?";
        // The bound is tested first because after code 193, the last named one, no row is left to
        // look at.
        if (named < std::size(kNamedKeys) && kNamedKeys[named].ScanCode == code)
            name = kNamedKeys[named++].Name;
        // Code 177 stores 5 and then "Ctrl=", six bytes in all; an unnamed code stores 1 and "?".
        table[at++] = static_cast<std::uint8_t>(name.size());
        for (char c : name) table[at++] = static_cast<std::uint8_t>(c);
    }
    return table;
}

// Works out the size without packing: each name adds its length less the one "?" it replaces.
// "AltEsc" adds 5, and the 144 names together add 569 to the 512 bytes of 256 unnamed entries.
constexpr std::size_t PackedSize() {
    std::size_t size = 256 * 2;  // every entry as "?", length byte and one character
    for (const NamedKey& k : kNamedKeys) size += k.Name.size() - 1;
    return size;
}

static_assert(std::size(kNamedKeys) == 144, "144 scan codes carry a name");
// The size is a fixed number in the header, so a change to the total length of the names has to be
// matched there.
static_assert(PackedSize() == kKeyNameTableSize, "the packed table holds 1,081 bytes");

}  // namespace

// The header's extern declaration gives this constant external linkage, which constexpr alone
// would not.
constexpr std::array<std::uint8_t, kKeyNameTableSize> KeyNameTable = PackNames();

ShortString<8> ExtendedKeyName(std::uint8_t scanCode) {
    std::size_t at = 0;
    // Each step passes a length byte and its name: code 0 is "?", so code 1 starts at 0 + 1 + 1 =
    // 2. At most 255 of the 256 entries are skipped, so the walk ends on a length byte inside the
    // table.
    for (int skip = 0; skip < scanCode; ++skip) at += KeyNameTable[at] + 1u;
    auto name = reinterpret_cast<const char*>(KeyNameTable.data() + at + 1);
    // The names have no terminator; the length byte alone ends the view. The longest, such as
    // "ShiftF10", fill all 8 characters.
    return ShortString<8>(std::string_view(name, KeyNameTable[at]));
}

// The longest name and its two brackets fill the 10 characters exactly.
ShortString<10> ExtendedKeyText(std::uint8_t scanCode) {
    ShortString<10> text("<");
    text += ExtendedKeyName(scanCode);
    text += '>';
    return text;
}

// Takes one byte for a plain key and two for an extended one. The longest text for six bytes is
// six times "<CtrlBks>", 54 characters.
ShortString<80> KeySequenceText(std::string_view sequence) {
    ShortString<80> text;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        auto b = static_cast<std::uint8_t>(sequence[i]);
        // A 0 in last place has no scan code behind it, so it is caught before the branch that
        // reads the next byte: 0 alone gives "<Null>", 0 and 83 give "<Del>".
        if (b == 0 && i + 1 == sequence.size()) {
            text += "<Null>";
        } else if (b == 0) {
            // The increment uses up the scan code, which would otherwise be shown again as a
            // character, 83 as "S".
            text += ExtendedKeyText(static_cast<std::uint8_t>(sequence[++i]));
        } else if (b == kEsc) {
            // Esc is 27 and has to be caught ahead of the control characters, where it would read
            // "<Ctrl[>".
            text += "<Esc>";
        } else if (b < 32) {
            text += "<Ctrl";
            // Adding 64 turns a control code into its letter: 11 becomes 75, "K". Enter and
            // Backspace have no case of their own and show as "<CtrlM>" and "<CtrlH>".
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
