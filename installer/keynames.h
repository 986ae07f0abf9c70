// Display names of key sequences: every control character and every extended key spelled
// out between angle brackets (<CtrlK>, <F1>), the rest shown as themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "shortstr.h"

// Key codes the installer reads and names as keys of their own.
constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEsc = 27, kCtrlBackspace = 127;

// The key name table as stored: for each scan code 0 to 255 one length byte and the name,
// back to back.  A scan code without a name is "?".
constexpr std::size_t kKeyNameTableSize = 1081;
extern const std::array<std::uint8_t, kKeyNameTableSize> KeyNameTable;

// The table's entry for a scan code, found by skipping that many entries.
ShortString<8> ExtendedKeyName(std::uint8_t scanCode);
// "<" + name + ">"; a key without a name gives "<?>".
ShortString<10> ExtendedKeyText(std::uint8_t scanCode);
// The readable text of a sequence of key codes (an extended key is 0 and its scan code);
// cut to 80 characters, which six bytes never reach.
ShortString<80> KeySequenceText(std::string_view sequence);
