// The results page and printing: the window the search writes into, its result lines, the
// pause at every full page and at the end, and the pages printed on LPT1, three to a sheet.
#include "results.h"

#include "console.h"
#include "dos.h"
#include "keys.h"
#include "layout.h"
#include "locator.h"
#include "screen.h"
#include "text.h"
#include "trap.h"

namespace {

constexpr std::string_view kPrintHeader = "                                  Quillane";
constexpr std::string_view kFormFeed = "\f";
constexpr int kWindowFrame = 3, kNoShadow = 0;
constexpr int kPrintColumn = 3, kPrintWidth = 75;
// A sheet's first page brings the blank row above the window and the window's top line.
constexpr int kRowAboveWindow = kWindowTop - 1;
constexpr int kFirstPrintedRow = kHeadingRow, kLastPrintedRow = kLastResultRow;
constexpr int kPagesPerSheet = 3;
constexpr std::uint8_t kPrintKey = 'P';
constexpr std::uint8_t kBlink = 128;

struct Printer {
    dos::TextFile Lpt;
};
Printer printer;

// Every printer write is tested at once; a failed one ends the program with its I/O result.
void PrintLine(std::string_view text) {
    dos::WriteLnText(printer.Lpt, text);
    if (std::uint16_t r = dos::IoResult(); r != 0) dos::RunError(r);
}

void PrintRow(int row) { PrintLine(con::ReadScreenText(kPrintWidth, row, kPrintColumn)); }

// The first print of the run brings the header block; every fourth a form feed first
// and a shorter header block on the new sheet.
void PrintPage() {
    if (Run.PrintedPages == 0) {
        PrintLine(kPrintHeader);
        PrintLine({});
        PrintRow(kRowAboveWindow);
        PrintLine({});
        PrintRow(kWindowTop);
    }
    if (Run.PrintedPages == kPagesPerSheet) {
        PrintLine(kFormFeed);
        PrintLine(kPrintHeader);
        PrintLine({});
        PrintRow(kWindowTop);
        Run.PrintedPages = 0;
    }
    for (int row = kFirstPrintedRow; row <= kLastPrintedRow; ++row) PrintRow(row);
    ++Run.PrintedPages;
}

void ShowPauseBar() {
    ClearArea(1, kBarRow, kPauseKeysRight, kBarRow, kBarAttr);
    WriteAt(kPrintKeyName, kPrintKeyColumn, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Print Page", AfterKeyName(kPrintKeyColumn, kPrintKeyName), kBarRow, kBarAttr);
    if (!Run.SearchCompleted) {
        WriteAt(kOtherKeyName, kContinueKeyColumn, kBarRow, Colours.HotKeyAttr);
        WriteAt("- Continue", AfterKeyName(kContinueKeyColumn, kOtherKeyName), kBarRow, kBarAttr);
        return;
    }
    ClearArea(kCompletedBarLeft, kBarRow, 80, kBarRow, kBarAttr);
    WriteAt(" Locate Completed ", kCompletedColumn, kStatusRow,
            static_cast<std::uint8_t>(Colours.HeadingAttr + kBlink));
    WriteAt(kOtherKeyName, kExitKeyColumn, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Exit Quillane", AfterKeyName(kExitKeyColumn, kOtherKeyName), kBarRow, kBarAttr);
}

// An extended key counts by its second code, upper-cased like any key.
std::uint8_t ReadPauseKey() { return UpCaseChar(ReadKey().Code); }

// Two decimal digits, a "0" in front below 10.  Written digit by digit: every result
// line takes six of them.
void AppendTwoDigits(ShortString<15>& s, unsigned value) {
    value %= 100;
    s += static_cast<char>('0' + value / 10);
    s += static_cast<char>('0' + value % 10);
}

// Three fields of two digits with a separator after the first two: "MM/DD/YY", "HH:MM.SS".
ShortString<15> TwoDigitFields(unsigned first, char after1, unsigned second, char after2,
                               unsigned third) {
    ShortString<15> s;
    AppendTwoDigits(s, first);
    s += after1;
    AppendTwoDigits(s, second);
    s += after2;
    AppendTwoDigits(s, third);
    return s;
}

// The path is written whole, up to the window's right frame: the date and time overwrite
// what they cover of a long one.
String PathOnRow(const String& path) { return path.Copy(1, kInsideRight - kPathColumn + 1); }

}  // namespace

void OpenPrinter() {
    dos::AssignText(printer.Lpt, "LPT1");
    dos::Rewrite(printer.Lpt);
    if (std::uint16_t r = dos::IoResult(); r != 0) dos::RunError(r);
}

void DrawResultsScreen() {
    SetColors(0, 15);
    con::ClearScreen();
    WriteCentered(1, 80, 1, kTitleAttr, TitleLine());
    ExplodeBox(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, Colours.ResultsAttr,
               kWindowFrame, kNoShadow);
    WriteAt(kHeading, kHeadingColumn, kHeadingRow, Colours.HeadingAttr);
    WriteAt(kFilesLabel, kFilesLabelColumn, kStatusRow, Colours.HeadingAttr);
    ClearArea(1, kBarRow, 80, kBarRow, kBarAttr);
    WriteAt(kEscKeyName, kEscKeyColumn, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Exit Quillane", AfterKeyName(kEscKeyColumn, kEscKeyName), kBarRow, kBarAttr);
}

void PagePause() {
    ShowPauseBar();
    std::uint8_t key = ReadPauseKey();
    if (key == kEsc) AbortLocator();
    if (key == kPrintKey) PrintPage();
    ClearArea(kInsideLeft, kFirstResultRow, kInsideRight, kLastResultRow, Colours.ResultsAttr);
    ClearArea(1, kBarRow, kPauseClearedRight, kBarRow, kBarAttr);
}

void WriteResultLine(const String& dir, const dos::SearchRec& rec) {
    ++Run.FilesFound;
    WriteAt(CountText(Run.FilesFound), kCountColumn, kStatusRow, Colours.HeadingAttr);
    dos::DateTime dt = dos::UnpackTime(rec.Time);
    const int row = Run.ResultRow;
    WriteAt(rec.Name, kNameColumn, row, Colours.ResultsAttr);
    WriteAt(PathOnRow(dir), kPathColumn, row, Colours.ResultsAttr);
    WriteAt(DateText(dt), kDateColumn, row, Colours.ResultsAttr);
    WriteAt(TimeText(dt), kTimeColumn, row, Colours.ResultsAttr);
    if (++Run.ResultRow > kLastResultRow) {
        Run.ResultRow = kFirstResultRow;
        PagePause();
    }
}

// The first drive follows the label directly, the later ones after a comma.
bool EnterDriveOnPage(char letter) {
    if (!DriveAccessible(letter)) return false;
    if (Run.ScannedLine.Length() > kScannedLabel.size()) Run.ScannedLine += ',';
    Run.ScannedLine += letter;
    WriteAt(Run.ScannedLine + " ", kScannedColumn, kStatusRow, Colours.HeadingAttr);
    return true;
}

ShortString<15> DateText(const dos::DateTime& dt) {
    return TwoDigitFields(dt.Month, '/', dt.Day, '/', dt.Year);  // the year's last two digits
}

ShortString<15> TimeText(const dos::DateTime& dt) {
    return TwoDigitFields(dt.Hour, ':', dt.Min, '.', dt.Sec);
}

String CountText(std::uint32_t count) {
    constexpr std::size_t kWidth = 4;
    char digits[16];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    while (sizeof digits - at < kWidth) digits[--at] = ' ';
    return String(std::string_view(digits + at, sizeof digits - at));
}
