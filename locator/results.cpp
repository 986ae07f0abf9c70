// The results page and printing: the window the search writes into, the pause at every
// full page and at the end, and the pages printed on LPT1, three to a sheet.
#include "results.h"

#include "console.h"
#include "dos.h"
#include "keys.h"
#include "layout.h"
#include "locator.h"
#include "screen.h"
#include "text.h"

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
