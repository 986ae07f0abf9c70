// The setup screen: two one-line fields for the drives and the masks, edited in turn with
// a small overwrite-only line editor that has its own help window.
#include "setup.h"

#include <algorithm>
#include <array>

#include "console.h"
#include "keys.h"
#include "layout.h"
#include "locator.h"
#include "message.h"
#include "screen.h"
#include "text.h"

namespace {

constexpr int kWorkBuffer = 1;
// Both prompts spell "Seperate" as they always have.
constexpr std::string_view kDrivePrompt =
    "Enter the search drives and <Enter>. Seperate each drive with a COMMA.";
constexpr std::string_view kMaskPrompt =
    "Enter the file masks and <Enter>. Seperate each mask with a COMMA.";
constexpr int kPromptRow = 23;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenColumns * kScreenRows;

// The setup screen as built, before any field is edited: what a text longer than its field
// covered is shown again from here when the text gets shorter.  The work buffer cannot
// serve, as the help window saves the screen into it.
struct SetupState {
    std::array<std::uint8_t, kScreenCells * 2> Backdrop{};
};
SetupState setup;

// The most characters of a starting text the line editor takes over.
constexpr std::size_t kWorkingTextLimit = 60;

struct Field {
    int Column, Row, Maximum;
};
constexpr Field kDriveField = {29, 11, 20};
constexpr Field kMaskField = {15, 15, 50};

// Characters the fields take: 32-38, 40-95, 97-125 (no apostrophe, backquote or tilde).
bool Typeable(std::uint8_t c) { return c >= 32 && c <= 125 && c != 39 && c != 96; }

// The working state of one EditLine call.  The cursor column is always
// Place.Column + Index - 1; Index runs from 1 to Place.Maximum + 1.
struct Editor {
    Field Place;
    std::uint8_t Attr;
    String Text;
    std::size_t Index = 1;
    bool Done = false;
    std::size_t Shown = 0;  // cells from the field's column that the text drawn last covered
};

int CursorColumn(const Editor& e) { return e.Place.Column + static_cast<int>(e.Index) - 1; }

std::size_t Length(const Editor& e) { return e.Text.Length(); }
std::size_t Maximum(const Editor& e) { return static_cast<std::size_t>(e.Place.Maximum); }

void ClearField(const Editor& e) {
    ClearArea(e.Place.Column, e.Place.Row, e.Place.Column + e.Place.Maximum, e.Place.Row, e.Attr);
}

// The setup screen's cells `from` to `to` - 1, counted from the field's column on in
// reading order (a long text runs on into the next row).
void ShowBackdrop(const Editor& e, std::size_t from, std::size_t to) {
    int first = (e.Place.Row - 1) * kScreenColumns + e.Place.Column - 1;
    for (std::size_t k = from; k < to; ++k) {
        int cell = first + static_cast<int>(k);
        if (cell < 0 || cell >= kScreenCells) continue;
        auto at = static_cast<std::size_t>(cell) * 2;
        WriteAt(std::string_view(reinterpret_cast<const char*>(&setup.Backdrop[at]), 1),
                cell % kScreenColumns + 1, cell / kScreenColumns + 1, setup.Backdrop[at + 1]);
    }
}

// The field's cells are cleared; cells past them that the text drawn last covered and
// this one does not show the setup screen again.
void Redraw(Editor& e) {
    ClearField(e);
    std::size_t length = Length(e);
    ShowBackdrop(e, std::max(Maximum(e) + 1, length), e.Shown);
    WriteAt(e.Text, e.Place.Column, e.Place.Row, e.Attr);
    e.Shown = length;
    con::CursorTo(CursorColumn(e), e.Place.Row);
}

void MoveTo(Editor& e, std::size_t index) {
    e.Index = index;
    con::CursorToAbs(CursorColumn(e), e.Place.Row);
}

// End puts the cursor behind the text; on a full field that is the cell behind the last
// character, still inside the cleared cells.  A text longer than the field (only from
// the command line) is treated as full.
void MoveToEnd(Editor& e) {
    std::size_t length = Length(e);
    if (length == 0) return MoveTo(e, 1);
    MoveTo(e, (length < Maximum(e) ? length : Maximum(e)) + 1);
}

// The cursor stays on the text and inside the field.
bool CanMoveRight(const Editor& e) {
    return Length(e) != 0 && e.Index <= Length(e) && e.Index <= Maximum(e);
}

void Type(Editor& e, std::uint8_t c) {
    if (e.Index > Maximum(e) || Length(e) >= Maximum(e)) return Beep();
    if (e.Index <= Length(e)) e.Text[e.Index - 1] = static_cast<char>(c);
    else e.Text += static_cast<char>(c);
    ++e.Index;
    Redraw(e);
}

void Delete(Editor& e) {
    if (Length(e) == 0 || e.Index == Maximum(e) + 1) return Beep();
    e.Text.Delete(e.Index, 1);  // behind the last character there is nothing to delete
    Redraw(e);
}

void Backspace(Editor& e) {
    if (e.Index == 1) return Beep();
    e.Text.Delete(e.Index - 1, 1);
    --e.Index;
    Redraw(e);
}

void ExtendedKey(Editor& e, std::uint8_t code) {
    switch (code) {
        case kF1: return ShowHelp();
        case kHome: return MoveTo(e, 1);
        case kEnd: return MoveToEnd(e);
        case kLeft: return e.Index == 1 ? Beep() : MoveTo(e, e.Index - 1);
        case kRight: return CanMoveRight(e) ? MoveTo(e, e.Index + 1) : Beep();
        case kDel: return Delete(e);
        default: return Beep();
    }
}

void WritePrompt(std::string_view prompt) {
    ClearArea(1, kPromptRow, 80, kPromptRow, kTitleAttr);
    WriteCentered(1, 80, kPromptRow, kTitleAttr, prompt);
}

void EditField(const Field& f, String& text) {
    EditLine(f.Column, f.Row, f.Maximum, Colours.FieldAttr, text, Run.EditAborted);
}

// The setup screen as it first shows, built in the work buffer.
void BuildSetupScreen() {
    const int b = kWorkBuffer;
    FillBufferArea(b, 1, 1, 80, 25, kTitleAttr, ' ');
    FillBufferArea(b, 1, 3, 80, 21, Colours.DesktopAttr, kShadeChar);
    WriteCenteredToBuffer(b, 1, 80, 1, kTitleAttr, TitleLine());
    FillBufferArea(b, 1, kBarRow, 80, kBarRow, kBarAttr, ' ');
    WriteToBuffer(b, "F1", 3, kBarRow, Colours.HotKeyAttr);
    WriteToBuffer(b, "- Help", 6, kBarRow, kBarAttr);
    WriteToBuffer(b, "Esc", 59, kBarRow, Colours.HotKeyAttr);
    WriteToBuffer(b, "- Exit Quillane", 63, kBarRow, kBarAttr);
    ShadowBufferBox(b, 10, 6, 70, 17, Colours.BoxAttr, 2, 1);
    WriteToBuffer(b, "Drives to be Searched", 29, 9, Colours.BoxAttr);
    WriteToBuffer(b, "File Masks to be Located", 28, 13, Colours.BoxAttr);
    FillBufferArea(b, 28, 11, 50, 11, Colours.FieldAttr, ' ');
    FillBufferArea(b, 14, 15, 65, 15, Colours.FieldAttr, ' ');
    if (const std::uint8_t* image = ScreenBuffers[b])
        std::copy_n(image, setup.Backdrop.size(), setup.Backdrop.begin());
}

// The drive field with its bottom bar and prompt; Esc there ends the program.
void EditDrives() {
    ClearArea(50, kBarRow, 80, kBarRow, kBarAttr);
    WriteAt("Esc", 59, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Exit Quillane", 63, kBarRow, kBarAttr);
    WritePrompt(kDrivePrompt);
    EditField(kDriveField, Run.DriveString);
    if (Run.EditAborted) ExitLocator();
}

}  // namespace

void EditLine(int column, int row, int maximum, std::uint8_t attr, String& text, bool& aborted) {
    // The working text takes at most the first 60 characters of the starting text; a
    // longer one (from the command line) is shown whole, but Enter keeps only those.
    Editor e{{column, row, maximum}, attr, TrimTrailing(text.Copy(1, kWorkingTextLimit))};
    ClearField(e);
    WriteAt(text, column, row, attr);  // the starting text as it came, trailing blanks too
    e.Shown = text.Length();
    con::BlockCursor();
    MoveToEnd(e);
    while (!e.Done) {
        KeyRead read = ReadKey();
        std::uint8_t key = UpCaseChar(read.Code);  // the second code is not upper-cased
        if (read.Extended) {
            ExtendedKey(e, read.Code);
        } else if (key == kEsc) {
            aborted = true;
            e.Done = true;
        } else if (key == kEnter) {
            e.Text = TrimTrailing(e.Text);
            if (!e.Text.Empty()) text = e.Text;
            e.Done = true;
        } else if (key == kBackspace) {
            Backspace(e);
        } else if (Typeable(key)) {
            Type(e, key);
        } else {
            Beep();
        }
    }
    con::HiddenCursor();
}

void ShowHelp() {
    // The help window's own lines, with the columns they start at.
    struct HelpLine {
        int column, row;
        std::string_view text;
    };
    static constexpr HelpLine kLines[] = {
        {26, 9, "\x11\xC4 - Move Cursor Left One Space"},
        {26, 10, "\xC4\x10 - Move Cursor Right One Space"},
        {22, 11, "<Home> - Move Cursor to Beginning"},
        {23, 12, "<End> - Move Cursor to End"},
        {23, 13, "<Del> - Delete Character Under Cursor"},
        {19, 14, "BackSpace - Delete Character Left of Cursor"},
        {21, 15, "<Enter> - Finish Editing"},
    };
    SaveScreen(kWorkBuffer);
    ShadowBox(15, 5, 65, 19, Colours.HelpAttr, 4, 0);
    WriteCentered(15, 65, 7, Colours.HelpAttr, "\xAE\xAE Help Screen \xAF\xAF");
    for (const HelpLine& l : kLines) WriteAt(l.text, l.column, l.row, Colours.HelpAttr);
    WriteAt(" Press Any Key ", 33, 17, kTitleAttr);
    ReadKey();
    RestoreScreen(kWorkBuffer);
}

void SetupScreen() {
    SetColors(0, 15);
    BuildSetupScreen();
    RestoreScreen(kWorkBuffer);
    if (!Run.DrivesGiven) {
        WriteCentered(1, 80, kPromptRow, kTitleAttr, kDrivePrompt);
        EditField(kDriveField, Run.DriveString);
        if (Run.EditAborted) ExitLocator();
    }
    for (;;) {
        WriteAt("Esc", 51, kBarRow, Colours.HotKeyAttr);
        WriteAt("- Re-enter Drive String", 55, kBarRow, kBarAttr);
        WritePrompt(kMaskPrompt);
        EditField(kMaskField, Run.MaskString);
        if (!Run.EditAborted) return;
        Run.EditAborted = false;
        EditDrives();
    }
}
