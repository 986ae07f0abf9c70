// The command list screen and the drawing of key fields.
#include "listscreen.h"

#include <algorithm>

#include "ascii.h"
#include "console.h"
#include "display.h"
#include "keyeditor.h"
#include "keynames.h"
#include "pc.h"
#include "video.h"

namespace {

// Rows 2 and 3 hold the help line and a double rule, so the list starts below them.
constexpr int kFirstRow = 4;
constexpr int kLastRow = 25;
constexpr int kPageRows = kLastRow - kFirstRow + 1;          // 22
constexpr int kPageMove = kPageRows - 1;                     // 21: a page move keeps one row in view
// The top position at which the last page is exactly full: 61 - 22 + 1.
constexpr int kLastTop = kDisplayPositions - kPageRows + 1;  // 40

// Codes the screen acts on, as ReadNavigationKey gives them.
constexpr std::uint8_t kEnd = 2;       // End, Ctrl-B
constexpr std::uint8_t kPgDn = 3;      // PgDn, Ctrl-C
constexpr std::uint8_t kRight = 4;     // Right, Ctrl-D
constexpr std::uint8_t kUp = 5;        // Up, Ctrl-E
constexpr std::uint8_t kPgUp = 18;     // PgUp, Ctrl-R
constexpr std::uint8_t kLeft = 19;     // Left, Ctrl-S
constexpr std::uint8_t kHome = 20;     // Home, Ctrl-T
constexpr std::uint8_t kUpToo = 23;    // Ctrl-W
constexpr std::uint8_t kDown = 24;     // Down, Ctrl-X
constexpr std::uint8_t kDownToo = 26;  // Ctrl-Z
constexpr std::uint8_t kRestore = 'R';

// ReadNavigationKey replaces ScanCode by Code, so that CommandListScreen needs one case for a
// cursor key and its control key.
struct ScanTranslation {
    std::uint8_t ScanCode;
    std::uint8_t Code;
};
// Extended keys that stand for the control keys of the same movement.
constexpr ScanTranslation kScanTranslations[] = {
    {pc::scan::kLeft, kLeft}, {pc::scan::kRight, kRight}, {pc::scan::kUp, kUp},
    {pc::scan::kDown, kDown}, {pc::scan::kHome, kHome},   {pc::scan::kPgUp, kPgUp},
    {pc::scan::kPgDn, kPgDn}, {pc::scan::kEnd, kEnd},
};

// Every other code is read and ignored.  1, 6, 8 and "C" are accepted and do nothing here.
constexpr std::uint8_t kAccepted[] = {
    1,     kEnd,  kPgDn,  kRight, kUp,      6,    8,   kEnter,   kPgUp,
    kLeft, kHome, kUpToo, kDown,  kDownToo, kEsc, 'C', kRestore,
};

// The screen's state, set afresh at each start; Current = Top + CursorRow - 4 always.
struct ListState {
    int Top = 1;
    int Current = 1;
    int CursorRow = kFirstRow;
    bool OnPrimary = true;
};
// The move functions change this state and the main loop places the cursor from it, so each move
// has to keep the three numbers in step.
ListState list;

// Gives a reference into CommandTable, so the editor changes the table itself. The main loop also
// calls this on separator rows, for the cursor column, so the table is indexed with kSeparator
// too.
KeyRecord& CurrentKey() {
    CommandSlot& slot = CommandTable[DisplaySlot(list.Current)];
    return list.OnPrimary ? slot.Primary : slot.Secondary;
}

// A conflict outranks a change: a key with both flags is drawn in ConflictAttr.
void DrawKeyOfRow(const KeyRecord& key, int row) {
    std::uint8_t attr = key.Conflict ? ConflictAttr : key.Changed ? ChangedAttr : PlainAttr;
    DrawKeySequence(key, row, attr);
}

void LineUp() {
    if (list.Current <= 1) return;
    --list.Current;
    // On the top row the list scrolls instead of the cursor: the inserted line pushes the rows
    // down, and only row 4 needs drawing.
    if (list.CursorRow == kFirstRow) {
        list.Top = list.Current;
        con::InsertLine();  // the cursor stands on row 4, where the loop put it
        DrawCommandRow(DisplaySlot(list.Current), kFirstRow);
    } else {
        --list.CursorRow;
    }
}

void LineDown() {
    if (list.Current >= kDisplayPositions) return;
    ++list.Current;
    if (list.CursorRow == kLastRow) {
        // DeleteLine works at the cursor, which stands on row 25; removing row 4 moves the others
        // up and frees row 25 for the new line. The main loop puts the cursor back before the next
        // key.
        con::CursorTo(1, kFirstRow);
        con::DeleteLine();
        DrawCommandRow(DisplaySlot(list.Current), kLastRow);
        ++list.Top;
    } else {
        ++list.CursorRow;
    }
}

// Takes up to 21 single steps in the state alone and draws once at the end. From position 61 with
// top 40, the first PageUp only moves the cursor to position 40 on row 4; the next scrolls to top
// 19.
void PageUp() {
    if (list.Current <= 1) return;
    int oldTop = list.Top;
    for (int n = 0; n < kPageMove && list.Current > 1; ++n) {
        --list.Current;
        if (--list.CursorRow < kFirstRow) {
            list.CursorRow = kFirstRow;
            list.Top = list.Current;
        }
    }
    // With the same top the rows already show the right commands, and only the cursor has moved.
    if (list.Top != oldTop) DrawCommandPage(list.Top);
}

// Mirrors PageUp. From position 1 the first press reaches position 22 on row 25 without scrolling;
// the second reaches 43 with top 22, so the old bottom line becomes the top one.
void PageDown() {
    if (list.Current >= kDisplayPositions) return;
    int oldTop = list.Top;
    for (int n = 0; n < kPageMove && list.Current < kDisplayPositions; ++n) {
        ++list.Current;
        if (++list.CursorRow > kLastRow) {
            list.CursorRow = kLastRow;
            ++list.Top;
        }
    }
    if (list.Top != oldTop) DrawCommandPage(list.Top);
}

void GoHome() {
    // On position 1 already, nothing is reset, so a cursor on the secondary key stays there.
    if (list.Current <= 1) return;
    list = ListState{};
    DrawCommandPage(1);
}

void GoEnd() {
    if (list.Current >= kDisplayPositions) return;
    // The values follow the field order of ListState and keep its rule: 40 + 25 - 4 = 61. End
    // selects the secondary key, where Home selects the primary.
    list = ListState{kLastTop, kDisplayPositions, kLastRow, false};
    DrawCommandPage(kLastTop);
}

}  // namespace

void DrawCommandRow(int slot, int row) {
    auto r = static_cast<std::uint16_t>(row);
    // The separator is handled before the table lookup because it has no name or keys to draw.
    if (slot == kSeparator) {
        WriteCenteredLine(row, LabelAttr, ShortString<80>::Repeat(kSingleRule, 80));
        return;
    }
    const CommandSlot& s = CommandTable[slot];
    // Blanks the whole row first, so nothing of a longer name drawn there before remains.
    ClearToEndOfLine(1, row, LabelAttr);
    video::PutText(s.Name, r, 1, LabelAttr);
    video::PutText("P:", r, 28, LabelAttr);
    DrawKeyOfRow(s.Primary, row);
    video::PutText("S:", r, 54, LabelAttr);
    DrawKeyOfRow(s.Secondary, row);
}

void DrawCommandPage(int position) {
    // From top 40 both limits are reached together; a later start would leave the lower rows as
    // they were.
    for (int row = kFirstRow; row <= kLastRow && position <= kDisplayPositions; ++row, ++position)
        DrawCommandRow(DisplaySlot(position), row);
}

std::uint8_t ReadNavigationKey() {
    for (;;) {
        std::uint8_t code = con::WaitKey();
        // A first code of 0 announces an extended key, whose second code has to be read here or it
        // would pass for a key of its own.
        if (code == 0) {
            code = con::WaitKey();
            for (const ScanTranslation& t : kScanTranslations) {
                if (t.ScanCode == code) {
                    code = t.Code;
                    break;
                }
            }
        } else {
            // Makes "r" work as "R"; control codes have no case and stay as they are.
            code = ascii::Upper(code);
        }
        if (std::find(std::begin(kAccepted), std::end(kAccepted), code) != std::end(kAccepted))
            return code;
    }
}

void CommandListScreen() {
    WriteCenteredLine(2, LabelAttr, ListHelpLine);
    video::PutText(ShortString<80>::Repeat(kDoubleRule, 80), 3, 1, LabelAttr);
    list = ListState{};
    DrawCommandPage(1);
    for (;;) {
        // Done before every key: it shows the selected key, and LineUp relies on the cursor's row
        // when it inserts a line.
        con::CursorTo(CurrentKey().FirstColumn, list.CursorRow);
        switch (ReadNavigationKey()) {
            case kEnter:
                // The cursor can rest on a separator, but Enter does nothing there.
                if (DisplaySlot(list.Current) != kSeparator) {
                    EditCommandKey(list.CursorRow, CurrentKey());
                    // The editor puts its own help on row 2, so the list's line has to be written
                    // again.
                    WriteCenteredLine(2, LabelAttr, ListHelpLine);
                }
                break;
            case kUp:
            case kUpToo: LineUp(); break;
            case kDown:
            case kDownToo: LineDown(); break;
            // Only the state changes; the next pass of the loop moves the cursor to the other key.
            case kLeft: list.OnPrimary = true; break;
            case kRight: list.OnPrimary = false; break;
            case kPgUp: PageUp(); break;
            case kPgDn: PageDown(); break;
            case kHome: GoHome(); break;
            case kEnd: GoEnd(); break;
            case kRestore:
                RestoreSnapshot();
                // Redraws from the current top, so the restored keys appear without the user
                // losing their place.
                DrawCommandPage(list.Top);
                break;
            case kEsc: return;
            default: break;
        }
    }
}
