// The steps of a key script as plain values, for the tests that read scripts back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "keyscript.h"

namespace keysteps {

struct Step {
    keyscript::ActionKind Kind;
    std::uint16_t Word;
    std::uint32_t Ms;
    std::string Written;  // Until: as the script wrote it
    std::string Text;     // Until: its code page 437 bytes
    int Line;
};

// The steps of `text` in order; false with none and the fault.
inline bool Parse(std::string_view text, std::vector<Step>& steps, std::string& error) {
    steps.clear();
    keyscript::Script script;
    if (!keyscript::Parse(text, script, error)) return false;
    keyscript::Cursor at;
    for (keyscript::Step s; keyscript::Next(script, at, s);)
        steps.push_back(
            {s.Kind, s.Word, s.Ms, std::string(s.Written), keyscript::UntilText(s.Written), s.Line});
    return true;
}

}  // namespace keysteps
