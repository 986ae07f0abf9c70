// Quillane's run: the run state, the options of the command line, the colour roles, and
// the start and end of the locate.
#pragma once

#include <cstdint>

#include "layout.h"
#include "shortstr.h"

struct RunState {
    String DriveString;            // drives to search as typed: letters, commas or "ALL"
    String MaskString;             // file masks separated by commas
    bool DrivesGiven = false;      // a "/D=" option was accepted
    bool MasksGiven = false;       // a "/M=" option was accepted
    bool SearchCompleted = false;  // every drive searched: the last pause is the completed one
    bool EditAborted = false;      // Esc ended a field of the setup screen
    String ScannedLine;            // " Drives Scanned: " and the drives searched so far
    String WorkPath;               // each parameter while options are read; then a drive root
    // Entries listed so far.  Wider than the 16 bits of old, so that the count on the
    // screen never turns negative.
    std::uint32_t FilesFound = 0;
    int ResultRow = kFirstResultRow;  // row of the next result line, up to kLastResultRow
    int PrintedPages = 0;             // screen pages printed on the current sheet, 0 to 3
    ShortString<15> Version;
};
extern RunState Run;

// Attributes of the screen roles, set once from the colour scheme.
struct ColourRoles {
    std::uint8_t DesktopAttr;  // background pattern of the setup screen
    std::uint8_t BoxAttr;      // setup box and its labels
    std::uint8_t FieldAttr;    // the two input fields
    std::uint8_t ResultsAttr;  // results window, result lines, a cleared page
    std::uint8_t HeadingAttr;  // column heading, count, drives scanned, completed bar
    std::uint8_t HelpAttr;     // help window of the line editor
    std::uint8_t HotKeyAttr;   // key names in the bottom bar
};
extern ColourRoles Colours;
// The roles of scheme 1 (colour) and 2 (monochrome).
ColourRoles RolesOfScheme(std::uint8_t scheme);

// Attributes that no scheme changes.
constexpr std::uint8_t kTitleAttr = 15;  // title line, prompt line, " Press Any Key "
constexpr std::uint8_t kBarAttr = 112;   // bottom bar and the words beside key names

// The program's title line: "Quillane, Version " + Version + " - Pellomar".
String TitleLine();

// Sets the run state, reads the options and sets the colour roles.
void InitLocator();
// The run state's start before the options: no lists, nothing searched or found yet, the
// drive text the current drive's letter and the mask text "*.*".
void InitSearchState();
// Reads one command-line parameter for "/D=", "/BW" and "/M=", in that order, upper-cased;
// whether it held any of them.
bool ReadParameter(const String& parameter);
// Consumes DriveString and MaskString of the run state into the drive and mask lists.
void BuildSearchLists();
// Farewell on a cleared screen and the end of the program with exit code 0.
[[noreturn]] void ExitLocator();
// Esc during the search or at a page pause: the abort message for a moment, then the
// farewell.
[[noreturn]] void AbortLocator();
