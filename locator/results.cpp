// The results page and printing: the window the search writes into, the pause at every
// full page and at the end, and the pages printed on LPT1, three to a sheet.
#include "results.h"

#include "console.h"
#include "dos.h"
#include "keys.h"
#include "locator.h"
#include "screen.h"
#include "text.h"

namespace {

constexpr std::string_view kHeading =
    "File Name     Drive and Subdirectory                   Date       Time";
constexpr std::string_view kFilesLabel = " Files Located:     ";
constexpr std::string_view kPrintHeader = "                                  Quillane";
constexpr std::string_view kFormFeed = "\f";
constexpr int kWindowTop = 3, kWindowBottom = 23, kWindowFrame = 3, kNoShadow = 0;
constexpr int kStatusRow = 23;
constexpr int kPrintColumn = 3, kPrintWidth = 75;
constexpr int kFirstPrintedRow = 4, kLastPrintedRow = 22;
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
        PrintRow(2);
        PrintLine({});
        PrintRow(3);
    }
    if (Run.PrintedPages == kPagesPerSheet) {
        PrintLine(kFormFeed);
        PrintLine(kPrintHeader);
        PrintLine({});
        PrintRow(3);
        Run.PrintedPages = 0;
    }
    for (int row = kFirstPrintedRow; row <= kLastPrintedRow; ++row) PrintRow(row);
    ++Run.PrintedPages;
}

void ShowPauseBar() {
    ClearArea(1, kBarRow, 57, kBarRow, kBarAttr);
    WriteAt("P", 3, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Print Page", 5, kBarRow, kBarAttr);
    if (!Run.SearchCompleted) {
        WriteAt("Any Other Key", 26, kBarRow, Colours.HotKeyAttr);
        WriteAt("- Continue", 40, kBarRow, kBarAttr);
        return;
    }
    ClearArea(25, kBarRow, 80, kBarRow, kBarAttr);
    WriteAt(" Locate Completed ", 31, kStatusRow, static_cast<std::uint8_t>(Colours.HeadingAttr + kBlink));
    WriteAt("Any Other Key", 49, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Exit Quillane", 63, kBarRow, kBarAttr);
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
    ExplodeBox(1, kWindowTop, 80, kWindowBottom, Colours.ResultsAttr, kWindowFrame, kNoShadow);
    WriteAt(kHeading, 3, 4, Colours.HeadingAttr);
    WriteAt(kFilesLabel, 59, kStatusRow, Colours.HeadingAttr);
    ClearArea(1, kBarRow, 80, kBarRow, kBarAttr);
    WriteAt("Esc", 58, kBarRow, Colours.HotKeyAttr);
    WriteAt("- Exit Quillane", 62, kBarRow, kBarAttr);
}

void PagePause() {
    ShowPauseBar();
    std::uint8_t key = ReadPauseKey();
    if (key == kEsc) AbortLocator();
    if (key == kPrintKey) PrintPage();
    ClearArea(2, 5, 79, 22, Colours.ResultsAttr);
    ClearArea(1, kBarRow, 51, kBarRow, kBarAttr);
}
