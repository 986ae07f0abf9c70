// Lookups in the key-name table and the scan codes of plainly typed characters.
#include "keycodes.h"

#include "ascii.h"

namespace keycodes {
namespace {

// The typing rows of a US keyboard, unshifted and shifted, and the scan code of each row's
// first key; the scan codes run on along a row.
struct KeyRow {
    std::string_view Plain;
    std::string_view Shifted;
    std::uint8_t FirstScan;
};
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", scan::k1},
    {"qwertyuiop[]", "QWERTYUIOP{}", scan::kQ},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", scan::kA},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", scan::kBackslash},
};

// Control characters that have keys of their own rather than Ctrl and a letter.
struct ControlKey {
    std::uint8_t Code;
    std::uint8_t Scan;
};
constexpr ControlKey kControlKeys[] = {
    {8, scan::kBackspace},
    {9, scan::kTab},
    {10, scan::kEnter},  // Ctrl-Enter
    {13, scan::kEnter},
    {27, scan::kEsc},
    {28, scan::kBackslash},     // Ctrl-backslash
    {29, scan::kRightBracket},  // Ctrl-]
    {30, scan::k6},             // Ctrl-^
    {31, scan::kMinus},         // Ctrl-_
    {32, scan::kSpace},
    {127, scan::kBackspace},  // Ctrl-Backspace
};

std::uint8_t ScanOf(char c) {
    for (const KeyRow& row : kRows) {
        std::size_t at = row.Plain.find(c);
        if (at == std::string_view::npos) at = row.Shifted.find(c);
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.FirstScan + at);
    }
    return 0;
}

}  // namespace

bool KeyByName(std::string_view name, std::uint16_t& word) {
    for (const NamedKey& key : kNamedKeys) {
        if (ascii::SameWord(key.Name, name)) {
            word = key.Word;
            return true;
        }
    }
    return false;
}

std::uint16_t CharKey(std::uint8_t code) {
    std::uint8_t scanCode = 0;
    for (const ControlKey& key : kControlKeys)
        if (key.Code == code) scanCode = key.Scan;
    if (scanCode == 0 && code >= 1 && code <= 26)
        scanCode = ScanOf(static_cast<char>('a' + code - 1));
    if (scanCode == 0 && code > 32 && code < 127) scanCode = ScanOf(static_cast<char>(code));
    return Word(scanCode, code);
}

}  // namespace keycodes
