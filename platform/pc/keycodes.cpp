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
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

// Control characters that have keys of their own rather than Ctrl and a letter.
struct ControlKey {
    std::uint8_t Code;
    std::uint8_t Scan;
};
constexpr ControlKey kControlKeys[] = {
    {8, 14},    // Backspace
    {9, 15},    // Tab
    {10, 28},   // Ctrl-Enter
    {13, 28},   // Enter
    {27, 1},    // Esc
    {28, 43},   // Ctrl-backslash
    {29, 27},   // Ctrl-]
    {30, 7},    // Ctrl-^ (Ctrl-6)
    {31, 12},   // Ctrl-_ (Ctrl-minus)
    {32, 57},   // Space
    {127, 14},  // Ctrl-Backspace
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
    std::uint8_t scan = 0;
    for (const ControlKey& key : kControlKeys)
        if (key.Code == code) scan = key.Scan;
    if (scan == 0 && code >= 1 && code <= 26) scan = ScanOf(static_cast<char>('a' + code - 1));
    if (scan == 0 && code > 32 && code < 127) scan = ScanOf(static_cast<char>(code));
    return static_cast<std::uint16_t>(scan << 8 | code);
}

}  // namespace keycodes
