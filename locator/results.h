// The results page and printing: the window the search writes into, the pause at every
// full page and at the end, and the pages printed on LPT1, three to a sheet.
#pragma once

// Opens the printer "LPT1" for the run, created anew.  Part of the program's start-up.
void OpenPrinter();
// Title, the exploding results window, the column heading, the count label, the bottom bar.
void DrawResultsScreen();
// Waits at a full page, or at the end when the search is completed; prints the page on
// "P".  Returns with the page cleared, or ends the run.
void PagePause();
