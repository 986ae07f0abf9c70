// Where Quillane's results page puts things, as (column, row) from 1: the search, the
// pauses and the status line all take their positions from here.  A position that follows
// from a text is derived from that text.
#pragma once

#include <string_view>

// The bottom bar, on every screen of the program.
constexpr int kBarRow = 25;

// The results window: its frame, the column heading under its top line, 18 result rows.
constexpr int kWindowLeft = 1, kWindowTop = 3, kWindowRight = 80, kWindowBottom = 23;
constexpr int kInsideLeft = kWindowLeft + 1, kInsideRight = kWindowRight - 1;
constexpr int kHeadingRow = kWindowTop + 1;
constexpr int kFirstResultRow = kHeadingRow + 1, kLastResultRow = kWindowBottom - 1;

// A result line's name and path start under their words of the heading; the date and
// time are placed on their own, not under theirs.
constexpr std::string_view kHeading =
    "File Name     Drive and Subdirectory                   Date       Time";
constexpr int kHeadingColumn = 3;
constexpr int kNameColumn = kHeadingColumn;
constexpr int kPathColumn = kHeadingColumn + static_cast<int>(kHeading.find("Drive"));
constexpr int kDateColumn = 56, kTimeColumn = 68;

// The window's bottom frame line holds the status: the drives scanned so far, the count of
// files found (over the blanks after its label's colon), and " Locate Completed " at the end.
constexpr int kStatusRow = kWindowBottom;
constexpr std::string_view kScannedLabel = " Drives Scanned: ";
constexpr int kScannedColumn = 4;
constexpr std::string_view kFilesLabel = " Files Located:     ";
constexpr int kFilesLabelColumn = 59;
constexpr int kCountColumn = kFilesLabelColumn + static_cast<int>(kFilesLabel.find(':')) + 1;
constexpr int kCompletedColumn = 31;

// The pause bar: a key's name, one blank, then what the key does.
constexpr int AfterKeyName(int column, std::string_view name) {
    return column + static_cast<int>(name.size()) + 1;
}
constexpr std::string_view kPrintKeyName = "P", kOtherKeyName = "Any Other Key", kEscKeyName = "Esc";
constexpr int kPrintKeyColumn = 3;
constexpr int kContinueKeyColumn = 26;  // the other key of a full page's pause
constexpr int kExitKeyColumn = 49;      // the other key of the completed pause
constexpr int kEscKeyColumn = 58;       // Esc, shown from the start of the search
// A pause draws its keys over the bar up to Esc; the completed one first clears from just
// before the full page's other key to the end, Esc with it; after a pause the bar is
// cleared up to column 51, which leaves Esc standing.
constexpr int kPauseKeysRight = kEscKeyColumn - 1;
constexpr int kCompletedBarLeft = kContinueKeyColumn - 1;
constexpr int kPauseClearedRight = 51;
