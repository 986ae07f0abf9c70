// Key layouts for target files made by mkqexe: a readable text of key sequences per command,
// turned into the two packed key lists of an installation area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace keylayout {

constexpr int kSlots = 63;

// One list entry as it will be stored: the bytes after the length byte, or the no-key
// entry, or an entry of length 0.
struct Entry {
    enum Kind { NoKey, Empty, Bytes } Type = NoKey;
    std::string Keys;
};

struct Layout {
    std::array<Entry, kSlots> Primary;
    std::array<Entry, kSlots> Secondary;
};

// Parses a layout text; false with a message naming the line on a fault.
//
//   # comment
//   1: <Lft> | ^G h          slot number or command name, then primary | secondary
//   Word left: <CtrlLft>
//
// A sequence is tokens separated by blanks: ^X a control key (^@ is 0, ^? is 127), <Name>
// an extended key by its display name (<F1>, <AltX>), or <Esc>, <Null>, <CtrlK>, <CtrlBks>
// as the installer shows them, xHH a byte in hex, any other single character as itself.
// "-" or nothing is no key; "~0" alone is an entry of length 0.  Slots not named get no key.
// A "|" or "#" key is written x7C or x23.
bool Parse(const std::string& text, Layout& layout, std::string& error);

// One packed list: entries back to back, then `tailFill` up to 300 bytes.  False when the
// entries need more than 300 bytes (they are then cut at 300).
bool Pack(const std::array<Entry, kSlots>& entries, std::uint8_t tailFill,
          std::array<std::uint8_t, 300>& list);

}  // namespace keylayout
