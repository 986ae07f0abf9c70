// A parsed key script run step by step, as the script back end carries it out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "keyscript.h"

namespace keyscript {

// What the back end carries out, one at a time: a Text action gives a Key step for each
// of its characters, so a step is never of kind Text.
struct Step {
    ActionKind Kind = ActionKind::Key;
    std::uint16_t Word = 0;
    std::uint32_t Ms = 0;
    std::string_view Written;  // Until: the text as the script wrote it (inside the script)
    int Line = 0;              // where the action stands in the script
};

// Where a run stands in its script.
struct Cursor {
    std::size_t Action = 0;
    std::size_t At = 0;  // inside a Text action: where its next character stands; 0 before it
};

// The next step of the script, false when it is used up.
bool Next(const Script& script, Cursor& cursor, Step& step);
bool AtEnd(const Script& script, const Cursor& cursor);
// The code page 437 bytes of an <until> text as the script wrote it.
std::string UntilText(std::string_view written);

}  // namespace keyscript
