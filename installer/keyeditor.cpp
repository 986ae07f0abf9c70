// The key sequence editor and its Scroll Lock mode indicator.
#include "keyeditor.h"

#include <algorithm>

#include "ascii.h"
#include "console.h"
#include "display.h"
#include "keynames.h"
#include "pc.h"
#include "video.h"

namespace {

constexpr std::uint16_t kIndicatorColumn = 70;
constexpr std::size_t kMaxSequence = 6;

enum class Shown { Nothing, Command, Literal };

struct EditState {
    ShortString<6> EntryValue;  // "R" goes back to it; the outcome is measured against it
    Shown Indicator = Shown::Nothing;
};
EditState edit;

// Reads Scroll Lock and shows its mode on row 1 when it differs from what is shown.
bool ReadMode() {
    bool literal = (pc::ShiftFlags() & pc::kScrollLockFlag) != 0;
    Shown now = literal ? Shown::Literal : Shown::Command;
    if (now != edit.Indicator) {
        video::PutText(literal ? "Literal" : "Command", 1, kIndicatorColumn, PlainAttr);
        edit.Indicator = now;
    }
    return literal;
}

// Waits for a key while keeping the indicator current; the mode of the key is the last read.
bool WaitForKeyMode() {
    bool literal = ReadMode();
    while (!con::KeyWaiting()) literal = ReadMode();
    return literal;
}

// An extended key goes in whole (0 and its scan code) or not at all.
void AppendExtended(ShortString<6>& sequence, std::uint8_t scanCode) {
    if (sequence.Length() + 2 > kMaxSequence) return;
    sequence += '\0';
    sequence += static_cast<char>(scanCode);
}

void AppendCode(ShortString<6>& sequence, std::uint8_t code) {
    if (sequence.Length() < kMaxSequence) sequence += static_cast<char>(code);
}

void RecordLiteral(ShortString<6>& sequence, std::uint8_t code) {
    if (code == 0) {
        AppendExtended(sequence, con::WaitKey());
    } else {
        AppendCode(sequence, code);
    }
}

// Codes command mode records: control keys other than Backspace, Enter and Esc, the
// digits, and Ctrl-Backspace.  Letters, punctuation and the rest are ignored.
bool Recordable(std::uint8_t code) {
    return (code >= 1 && code <= 31 && code != kBackspace && code != kEnter && code != kEsc) ||
           (code >= '0' && code <= '9') || code == 127;
}

// One key in command mode; true when it finishes the edit.
bool ApplyCommand(ShortString<6>& sequence, std::uint8_t code) {
    code = ascii::Upper(code);
    switch (code) {
        case 0: AppendExtended(sequence, con::WaitKey()); return false;
        case kEnter:
        case kEsc: return true;
        case kBackspace:
            if (!sequence.Empty()) sequence.SetLength(sequence.Length() - 1);
            if (!sequence.Empty() && sequence.Last() == 0) sequence.SetLength(sequence.Length() - 1);
            return false;
        case 'C': sequence = ""; return false;
        case 'R': sequence = edit.EntryValue; return false;
        default:
            if (Recordable(code)) AppendCode(sequence, code);
            return false;
    }
}

}  // namespace

void DrawKeySequence(const KeyRecord& key, int row, std::uint8_t attr) {
    auto width = static_cast<std::uint8_t>(key.LastColumn - key.FirstColumn + 1);
    ShortString<80> text = KeySequenceText(key.Sequence);
    video::PutText(PadRight(text.View().substr(0, width), width), static_cast<std::uint16_t>(row),
                   key.FirstColumn, attr);
    con::CursorTo(key.FirstColumn + static_cast<int>(std::min<std::size_t>(text.Length(), width)), row);
}

bool EditKeySequence(int row, KeyRecord& key) {
    edit.EntryValue = key.Sequence;
    edit.Indicator = Shown::Nothing;
    bool finished = false;
    while (!finished) {
        DrawKeySequence(key, row, EditAttr);
        bool literal = WaitForKeyMode();
        std::uint8_t code = con::WaitKey();
        if (literal) {
            RecordLiteral(key.Sequence, code);
        } else {
            finished = ApplyCommand(key.Sequence, code);
        }
    }
    bool changed = !(key.Sequence == edit.EntryValue);
    // The title line's rule goes back where the indicator stood.
    video::PutText(ShortString<7>::Repeat(kDoubleRule, 7), 1, kIndicatorColumn, LabelAttr);
    return changed;
}

void EditCommandKey(int row, KeyRecord& key) {
    WriteCenteredLine(2, EditAttr, EditHelpLine);
    key.Changed = EditKeySequence(row, key) ? 1 : 0;
    if (key.Changed) {
        key.Conflict = 0;
        DrawKeySequence(key, row, ChangedAttr);
    } else if (key.Conflict) {
        DrawKeySequence(key, row, ConflictAttr);
    } else {
        DrawKeySequence(key, row, PlainAttr);
    }
}
