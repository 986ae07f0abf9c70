// The steps of a key script as plain values, for the tests that read scripts back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scriptsteps.h"

namespace keysteps {

struct Step {
    keyscript::ActionKind Kind;
    std::uint16_t Word;
    std::uint32_t Ms;
    std::string Written;  // Until: as the script wrote it
    std::string Text;     // Until: its code page 437 bytes
    int Line;
};

// The steps of a script in order.
inline std::vector<Step> Steps(const keyscript::Script& script) {
    std::vector<Step> steps;
    keyscript::Cursor at;
    for (keyscript::Step s; keyscript::Next(script, at, s);)
        steps.push_back(
            {s.Kind, s.Word, s.Ms, std::string(s.Written), keyscript::UntilText(s.Written), s.Line});
    return steps;
}

// The steps of `text` in order; false with none and the fault.
inline bool Parse(std::string_view text, std::vector<Step>& steps, std::string& error) {
    steps.clear();
    keyscript::Script script;
    if (!keyscript::Parse(text, script, error)) return false;
    steps = Steps(script);
    return true;
}

inline bool operator==(const Step& a, const Step& b) {
    return a.Kind == b.Kind && a.Word == b.Word && a.Ms == b.Ms && a.Written == b.Written &&
           a.Text == b.Text && a.Line == b.Line;
}

}  // namespace keysteps
