// The command table: the installer's model of the editor's key bindings, one slot per
// editing command with a primary and a secondary key sequence, the order the list screen
// shows them in, the packed key lists of the installation area, and the default snapshot.
#pragma once

#include <array>
#include <cstdint>

#include "shortstr.h"

// One key binding.
struct KeyRecord {
    std::uint8_t Changed = 0;      // the last edit changed the sequence
    std::uint8_t Conflict = 0;     // the conflict check found it clashing
    ShortString<6> Sequence;       // key codes as read; empty = no key
    std::uint8_t FirstColumn = 0;  // the text field on the list screen, 1-based
    std::uint8_t LastColumn = 0;
};

// One editing command.
struct CommandSlot {
    ShortString<26> Name;  // empty for a slot without a command
    KeyRecord Primary;     // after "P:", columns 31 to 52
    KeyRecord Secondary;   // after "S:", columns 57 to 79
};

constexpr int kSlotCount = 64;           // slots 0 to 63
constexpr int kListedSlots = 63;         // slots 0 to 62 are stored in the key lists
constexpr std::uint8_t kSeparator = 63;  // in the display order: a rule instead of a command
constexpr int kDisplayPositions = 61;
constexpr std::size_t kKeyListSize = 300;

using KeyList = std::array<std::uint8_t, kKeyListSize>;

// The one command table every installer part works on, and its default snapshot.
extern std::array<CommandSlot, kSlotCount> CommandTable;
extern std::array<CommandSlot, kSlotCount> DefaultSnapshot;

// Slot numbers of the list screen's rows, positions 1 to 61 at indexes 0 to 60.
extern const std::array<std::uint8_t, kDisplayPositions> DisplayOrder;
// The slot shown at a display position (1 to 61).
std::uint8_t DisplaySlot(int position);

// Names, cleared flags and sequences, and field columns for all 64 slots.
void InitCommandTable();
// The sequences of slots 0 to 62 from the two packed lists.  Never reads past a list's
// 300 bytes: entries that would run past it read as empty, or as far as the list goes;
// an entry longer than 6 bytes keeps its first 6 bytes.
void UnpackKeyLists(const KeyList& secondary, const KeyList& primary);
// Both lists rebuilt from slots 0 to 62; size is the larger next free 1-based position, and
// the lists fit exactly when size <= 300.  Entries that do not fit are left out.
void PackKeyLists(KeyList& secondary, KeyList& primary, std::int16_t& size);
// The default snapshot: taken once after unpacking, restored by the list screen's "R".
void TakeSnapshot();
void RestoreSnapshot();
