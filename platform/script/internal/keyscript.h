// The key-script language of the script back end: keys, waits, screen conditions and
// dumps, parsed whole before the program starts so that a fault is a settings error.  A
// script is parsed as it is read, so that an endless or binary input is refused at its
// first bad token; the steps it gives the back end are in scriptsteps.h.
//
// A script may be large (a recorded session, a paste of a file), so it is kept compactly:
// the source as read, which every text is typed from, and eight bytes an action.  Its
// memory comes from malloc, so that a script too large for memory is a fault of the
// setting rather than an abort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace keyscript {

enum class ActionKind : std::uint8_t {
    Key,         // a BIOS key word is typed
    Text,        // stored only: a quoted text, typed as one Key step per character
    ScrollLock,  // the Scroll Lock state toggles
    Wait,        // milliseconds of the clock pass before the next action
    Until,       // the next action waits until a row of the screen holds a text
    Dump,        // a snapshot of the screen is written
};

// One action as stored.
struct Action {
    std::uint32_t KindAndLine;  // the kind in the low kKindBits bits, the line above
    std::uint32_t Value;        // Key: the key word; Wait: ms; Text, Until: where the text's
                                // first character stands in the source
};
constexpr unsigned kKindBits = 3;
constexpr std::uint32_t kMaxLine = UINT32_MAX >> kKindBits;

inline ActionKind KindOf(const Action& a) {
    return static_cast<ActionKind>(a.KindAndLine & ((1u << kKindBits) - 1));
}
inline int LineOf(const Action& a) { return static_cast<int>(a.KindAndLine >> kKindBits); }

// The longest wait a script may ask for: one day of the clock.
constexpr std::uint32_t kMaxWaitMs = 24u * 60u * 60u * 1000u;
// A text's place is kept in 32 bits.
constexpr std::size_t kMaxSourceBytes = UINT32_MAX;

struct FreeMemory {
    void operator()(void* p) const { std::free(p); }
};

// A script: its source and its actions.
struct Script {
    std::unique_ptr<char[], FreeMemory> Source;
    std::size_t SourceSize = 0;
    std::size_t SourceCapacity = 0;
    std::unique_ptr<Action[], FreeMemory> Actions;
    std::size_t Count = 0;
    std::size_t Capacity = 0;
};

enum class ReadResult { Read, HostError, NoMemory, Fault };

// Reads all of `fd` as the script's source and parses it as it comes (errno tells a host
// error).  A fault gives `error` as "line N: fault" for the first bad token, read no
// further, or kNoMemory when the actions do not fit in memory.
ReadResult Read(int fd, Script& script, std::string& error);
// Takes a copy of `text` as the source and parses it, with the faults of Read.
bool Parse(std::string_view text, Script& script, std::string& error);
inline constexpr std::string_view kNoMemory = "the key script is too large for memory";

// The memory the script holds.
std::size_t HeldBytes(const Script& script);

}  // namespace keyscript
