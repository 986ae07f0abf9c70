// The key-script language of the script back end: keys, waits, screen conditions and
// dumps, parsed whole before the program starts so that a fault is a settings error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyscript {

enum class ActionKind {
    Key,         // `word` is typed (a BIOS key word)
    ScrollLock,  // the Scroll Lock state toggles
    Wait,        // `ms` milliseconds of the clock pass before the next action
    Until,       // the next action waits until a row of the screen holds `text`
    Dump,        // a snapshot of the screen is written
};

struct Action {
    ActionKind Kind = ActionKind::Key;
    std::uint16_t Word = 0;
    std::uint32_t Ms = 0;
    std::string Text;     // Until: code page 437 bytes to look for
    std::string Written;  // Until: the text as the script wrote it (for messages)
    int Line = 0;         // where the action stands in the script
};

// The longest wait a script may ask for: one day of the clock.
constexpr std::uint32_t kMaxWaitMs = 24u * 60u * 60u * 1000u;

// Parses a whole script into its actions (a text gives one Key action per character).
// False with "line N: fault" for the first fault.
bool Parse(std::string_view script, std::vector<Action>& out, std::string& error);

}  // namespace keyscript
