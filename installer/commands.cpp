// The command table, its display order, the packed key lists and the default snapshot.
#include "commands.h"

#include <string_view>

std::array<CommandSlot, kSlotCount> CommandTable;
std::array<CommandSlot, kSlotCount> DefaultSnapshot;

namespace {

// Names by slot; an empty name is a slot without a command, loaded and written all the same.
constexpr std::string_view kCommandNames[kSlotCount] = {
    "New line",                  // 0
    "Character left",            // 1
    "Character right",           // 2
    "Word left",                 // 3
    "Word right",                // 4
    "Line up",                   // 5
    "Line down",                 // 6
    "Scroll up",                 // 7
    "Scroll down",               // 8
    "Page up",                   // 9
    "Page down",                 // 10
    "Cursor to left side",       // 11
    "Cursor to right side",      // 12
    "Top of screen",             // 13
    "Bottom of screen",          // 14
    "Top of window",             // 15
    "Bottom of window",          // 16
    "",                          // 17
    "",                          // 18
    "",                          // 19
    "",                          // 20
    "Top of block",              // 21
    "Bottom of block",           // 22
    "Previous cursor position",  // 23
    "Jump to marker 0",          // 24
    "Jump to marker 1",          // 25
    "Jump to marker 2",          // 26
    "Jump to marker 3",          // 27
    "Toggle insert mode",        // 28
    "Insert line",               // 29
    "Delete line",               // 30
    "Delete line right",         // 31
    "Delete right word",         // 32
    "Delete current character",  // 33
    "Delete left character",     // 34
    "Begin block",               // 35
    "End block",                 // 36
    "Mark current word",         // 37
    "Toggle block display",      // 38
    "Set marker 0",              // 39
    "Set marker 1",              // 40
    "Set marker 2",              // 41
    "Set marker 3",              // 42
    "Copy block",                // 43
    "Move block",                // 44
    "Delete block",              // 45
    "Read file into window",     // 46
    "Write block to file",       // 47
    "",                          // 48
    "Print marked block",        // 49
    "Exit editor",               // 50
    "Tab",                       // 51
    "Toggle autoindent mode",    // 52
    "Toggle fixed tabs",         // 53
    "",                          // 54
    "",                          // 55
    "",                          // 56
    "",                          // 57
    "Restore line",              // 58
    "Find pattern",              // 59
    "Find and replace",          // 60
    "Find next",                 // 61
    "Insert control char",       // 62
    "",                          // 63: never a command
};

constexpr std::uint8_t kPrimaryFirst = 31, kPrimaryLast = 52;
constexpr std::uint8_t kSecondaryFirst = 57, kSecondaryLast = 79;

// A list's entry for an empty sequence: length 1, byte 255.
constexpr std::uint8_t kNoKeyLength = 1;
constexpr std::uint8_t kNoKeyByte = 255;

// The entry at `at` of a list, bounded by the list's end; `at` moves past it.
ShortString<6> ReadEntry(const KeyList& list, std::size_t& at) {
    if (at >= kKeyListSize) return {};
    std::size_t length = list[at];
    std::size_t first = at + 1;
    at = first + length;
    std::size_t present = first + length <= kKeyListSize ? length : kKeyListSize - first;
    // What is left of an entry cut by the list's end may be the lone 255 of the no-key
    // entry too; as a key it could not be written back.
    if (present == kNoKeyLength && list[first] == kNoKeyByte) return {};
    return ShortString<6>(std::string_view(reinterpret_cast<const char*>(list.data() + first), present));
}

// Puts a sequence's entry at 1-based position `next` when it ends before position 300, so
// that a written list always ends in a 0 byte; `next` moves past it either way, so that the
// caller sees the room the list needs.
void WriteEntry(KeyList& list, const ShortString<6>& sequence, std::int16_t& next) {
    std::size_t length = sequence.Empty() ? kNoKeyLength : sequence.Length();
    auto n = static_cast<std::int16_t>(length + 1);
    if (static_cast<std::size_t>(next + n) <= kKeyListSize) {
        std::size_t at = static_cast<std::size_t>(next - 1);
        list[at] = static_cast<std::uint8_t>(length);
        if (sequence.Empty()) {
            list[at + 1] = kNoKeyByte;
        } else {
            for (std::size_t i = 0; i < length; ++i) list[at + 1 + i] = sequence.At(i);
        }
    }
    next = static_cast<std::int16_t>(next + n);
}

}  // namespace

const std::array<std::uint8_t, kDisplayPositions> DisplayOrder = {
    1,  2,          3,  4,          5,  6,          7,  8,          9,  10, kSeparator, 11, 12,
    13, 14,         15, 16,         21, 22,         23, kSeparator, 0,  29, 28,         30, 31,
    32, 33,         34, kSeparator, 35, 36,         37, 38,         43, 44, 45,         46, 47,
    49, kSeparator, 39, 40,         41, 42,         24, 25,         26, 27, kSeparator, 59, 60,
    61, kSeparator, 51, 52,         53, kSeparator, 50, 58,         62,
};

std::uint8_t DisplaySlot(int position) {
    return DisplayOrder[static_cast<std::size_t>(position - 1)];
}

void InitCommandTable() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        CommandSlot& s = CommandTable[slot];
        s.Primary = KeyRecord{0, 0, {}, kPrimaryFirst, kPrimaryLast};
        s.Secondary = KeyRecord{0, 0, {}, kSecondaryFirst, kSecondaryLast};
        s.Name = kCommandNames[slot];
    }
}

void UnpackKeyLists(const KeyList& secondary, const KeyList& primary) {
    std::size_t atS = 0, atP = 0;
    for (int slot = 0; slot < kListedSlots; ++slot) {
        CommandTable[slot].Secondary.Sequence = ReadEntry(secondary, atS);
        CommandTable[slot].Primary.Sequence = ReadEntry(primary, atP);
    }
}

void PackKeyLists(KeyList& secondary, KeyList& primary, std::int16_t& size) {
    secondary.fill(0);
    primary.fill(0);
    std::int16_t nextS = 1, nextP = 1;
    for (int slot = 0; slot < kListedSlots; ++slot) {
        WriteEntry(secondary, CommandTable[slot].Secondary.Sequence, nextS);
        WriteEntry(primary, CommandTable[slot].Primary.Sequence, nextP);
    }
    size = nextS > nextP ? nextS : nextP;
}

void TakeSnapshot() { DefaultSnapshot = CommandTable; }

void RestoreSnapshot() { CommandTable = DefaultSnapshot; }
