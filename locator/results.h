// The results page and printing: the window the search writes into, its result lines, the
// pause at every full page and at the end, and the pages printed on LPT1, three to a sheet.
#pragma once

#include <cstdint>

#include "dos.h"
#include "shortstr.h"

// Opens the printer "LPT1" for the run, created anew.  Part of the program's start-up.
void OpenPrinter();
// Title, the exploding results window, the column heading, the count label, the bottom bar.
void DrawResultsScreen();
// Waits at a full page, or at the end when the search is completed; prints the page on
// "P".  Returns with the page cleared, or ends the run.
void PagePause();
// The walk's match on the page: the count, the result line (name, directory, date, time),
// and the pause once the page holds 18 lines.
void WriteResultLine(const String& dir, const dos::SearchRec& rec);
// The probe of a drive of the results page, which names it on the drives-scanned line.
bool EnterDriveOnPage(char letter);

// The texts of a result line and of the count.
ShortString<15> DateText(const dos::DateTime& dt);  // MM/DD/YY
ShortString<15> TimeText(const dos::DateTime& dt);  // HH:MM.SS
String CountText(std::uint32_t count);              // right-aligned in 4 columns, or wider
