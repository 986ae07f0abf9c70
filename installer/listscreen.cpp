// The command list screen and the drawing of key fields.
#include "listscreen.h"

#include <algorithm>

#include "ascii.h"
#include "console.h"
#include "display.h"
#include "keyeditor.h"
#include "keynames.h"
#include "video.h"

namespace {

constexpr int kFirstRow = 4;
constexpr int kLastRow = 25;
constexpr int kPageRows = kLastRow - kFirstRow + 1;     // 22
constexpr int kPageMove = kPageRows - 1;                // 21: a page move keeps one row in view
constexpr int kLastTop = kDisplayPositions - kPageRows + 1;  // 40

// Codes the screen acts on, as ReadNavigationKey gives them.
constexpr std::uint8_t kEnd = 2;      // End, Ctrl-B
constexpr std::uint8_t kPgDn = 3;     // PgDn, Ctrl-C
constexpr std::uint8_t kRight = 4;    // Right, Ctrl-D
constexpr std::uint8_t kUp = 5;       // Up, Ctrl-E
constexpr std::uint8_t kPgUp = 18;    // PgUp, Ctrl-R
constexpr std::uint8_t kLeft = 19;    // Left, Ctrl-S
constexpr std::uint8_t kHome = 20;    // Home, Ctrl-T
constexpr std::uint8_t kUpToo = 23;   // Ctrl-W
constexpr std::uint8_t kDown = 24;    // Down, Ctrl-X
constexpr std::uint8_t kDownToo = 26; // Ctrl-Z
constexpr std::uint8_t kRestore = 'R';

struct ScanTranslation {
    std::uint8_t scanCode;
    std::uint8_t code;
};
// Extended keys that stand for the control keys of the same movement.
constexpr ScanTranslation kScanTranslations[] = {
    {75, kLeft},
    {77, kRight},
    {72, kUp},
    {80, kDown},
    {71, kHome},
    {73, kPgUp},
    {81, kPgDn},
    {79, kEnd},
};

// Every other code is read and ignored.  1, 6, 8 and "C" are accepted and do nothing here.
constexpr std::uint8_t kAccepted[] = {
    1, kEnd, kPgDn, kRight, kUp, 6, 8, kEnter, kPgUp, kLeft, kHome, kUpToo, kDown, kDownToo,
    kEsc, 'C', kRestore,
};

// The screen's state, set afresh at each start; Current = Top + CursorRow - 4 always.
struct ListState {
    int top = 1;
    int current = 1;
    int cursorRow = kFirstRow;
    bool onPrimary = true;
};
ListState list;

KeyRecord& CurrentKey() {
    CommandSlot& slot = CommandTable[DisplaySlot(list.current)];
    return list.onPrimary ? slot.Primary : slot.Secondary;
}

void DrawKeyOfRow(const KeyRecord& key, int row) {
    std::uint8_t attr = key.Conflict ? ConflictAttr : key.Changed ? ChangedAttr : PlainAttr;
    DrawKeySequence(key, row, attr);
}

void LineUp() {
    if (list.current <= 1) return;
    --list.current;
    if (list.cursorRow == kFirstRow) {
        list.top = list.current;
        con::InsertLine();  // the cursor stands on row 4, where the loop put it
        DrawCommandRow(DisplaySlot(list.current), kFirstRow);
    } else {
        --list.cursorRow;
    }
}

void LineDown() {
    if (list.current >= kDisplayPositions) return;
    ++list.current;
    if (list.cursorRow == kLastRow) {
        con::CursorTo(1, kFirstRow);
        con::DeleteLine();
        DrawCommandRow(DisplaySlot(list.current), kLastRow);
        ++list.top;
    } else {
        ++list.cursorRow;
    }
}

void PageUp() {
    if (list.current <= 1) return;
    int oldTop = list.top;
    for (int n = 0; n < kPageMove && list.current > 1; ++n) {
        --list.current;
        if (--list.cursorRow < kFirstRow) {
            list.cursorRow = kFirstRow;
            list.top = list.current;
        }
    }
    if (list.top != oldTop) DrawCommandPage(list.top);
}

void PageDown() {
    if (list.current >= kDisplayPositions) return;
    int oldTop = list.top;
    for (int n = 0; n < kPageMove && list.current < kDisplayPositions; ++n) {
        ++list.current;
        if (++list.cursorRow > kLastRow) {
            list.cursorRow = kLastRow;
            ++list.top;
        }
    }
    if (list.top != oldTop) DrawCommandPage(list.top);
}

void GoHome() {
    if (list.current <= 1) return;
    list = ListState{};
    DrawCommandPage(1);
}

void GoEnd() {
    if (list.current >= kDisplayPositions) return;
    list = ListState{kLastTop, kDisplayPositions, kLastRow, false};
    DrawCommandPage(kLastTop);
}

}  // namespace

void DrawCommandRow(int slot, int row) {
    auto r = static_cast<std::uint16_t>(row);
    if (slot == kSeparator) {
        WriteCenteredLine(row, LabelAttr, ShortString<80>::Repeat(kSingleRule, 80));
        return;
    }
    const CommandSlot& s = CommandTable[slot];
    ClearToEndOfLine(1, row, LabelAttr);
    video::PutText(s.Name, r, 1, LabelAttr);
    video::PutText("P:", r, 28, LabelAttr);
    DrawKeyOfRow(s.Primary, row);
    video::PutText("S:", r, 54, LabelAttr);
    DrawKeyOfRow(s.Secondary, row);
}

void DrawCommandPage(int position) {
    for (int row = kFirstRow; row <= kLastRow && position <= kDisplayPositions; ++row, ++position)
        DrawCommandRow(DisplaySlot(position), row);
}

std::uint8_t ReadNavigationKey() {
    for (;;) {
        std::uint8_t code = con::WaitKey();
        if (code == 0) {
            code = con::WaitKey();
            for (const ScanTranslation& t : kScanTranslations) {
                if (t.scanCode == code) {
                    code = t.code;
                    break;
                }
            }
        } else {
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
        con::CursorTo(CurrentKey().FirstColumn, list.cursorRow);
        switch (ReadNavigationKey()) {
            case kEnter:
                if (DisplaySlot(list.current) != kSeparator) {
                    EditCommandKey(list.cursorRow, CurrentKey());
                    WriteCenteredLine(2, LabelAttr, ListHelpLine);
                }
                break;
            case kUp:
            case kUpToo: LineUp(); break;
            case kDown:
            case kDownToo: LineDown(); break;
            case kLeft: list.onPrimary = true; break;
            case kRight: list.onPrimary = false; break;
            case kPgUp: PageUp(); break;
            case kPgDn: PageDown(); break;
            case kHome: GoHome(); break;
            case kEnd: GoEnd(); break;
            case kRestore:
                RestoreSnapshot();
                DrawCommandPage(list.top);
                break;
            case kEsc: return;
            default: break;
        }
    }
}
