// The steps of a parsed key script: its texts typed a character a step, from the source.
#include "scriptsteps.h"

#include "keycodes.h"
#include "quotedtext.h"

namespace keyscript {
namespace {

// The next character of a text action, typed.
void TypeCharacter(std::string_view source, const Action& a, Cursor& cursor, Step& step) {
    // A cursor offset of 0 means the text is not begun; once a character is typed the offset is at
    // least 1.
    std::size_t at = cursor.At != 0 ? cursor.At : a.Value;
    std::uint8_t code = 0;
    DecodeAt(source, at, code);
    step.Kind = ActionKind::Key;
    step.Word = keycodes::CharKey(code);
    // Looking ahead moves the cursor to the next action together with the last character, so
    // `AtEnd` holds as soon as that is typed. For `ab"` at offset 5, the first step leaves `At` at
    // 6, the second sets it to 0 and advances `Action`.
    bool last = at >= source.size() || source[at] == '"';
    cursor.At = last ? 0 : at;
    if (last) ++cursor.Action;
}

}  // namespace

bool AtEnd(const Script& script, const Cursor& cursor) { return cursor.Action >= script.Count; }

bool Next(const Script& script, Cursor& cursor, Step& step) {
    if (AtEnd(script, cursor)) return false;
    const Action& a = script.Actions[cursor.Action];
    std::string_view source(script.Source.get(), script.SourceSize);
    step = Step{};
    step.Kind = KindOf(a);
    step.Line = LineOf(a);
    if (step.Kind == ActionKind::Text) {
        TypeCharacter(source, a, cursor, step);
        return true;
    }
    // `Value` depends on the kind: a key word, milliseconds, or the offset of a text in the
    // source.
    if (step.Kind == ActionKind::Key) step.Word = static_cast<std::uint16_t>(a.Value);
    if (step.Kind == ActionKind::Wait) step.Ms = a.Value;
    if (step.Kind == ActionKind::Until)
        step.Written = source.substr(a.Value, TextEnd(source, a.Value) - a.Value);
    ++cursor.Action;
    return true;
}

// Stops at the first fault and keeps the bytes before it.
std::string UntilText(std::string_view written) {
    std::string bytes;
    std::size_t at = 0;
    for (std::uint8_t code = 0; at < written.size() && DecodeAt(written, at, code);)
        bytes += static_cast<char>(code);
    return bytes;
}

}  // namespace keyscript
