// The installer's screen layer: display set-up at start-up, the two colour schemes of its
// five colour roles, and the line output its screens are built from (cleared, centred and
// padded rows).  Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "shortstr.h"

// The rules drawn across the screens: under the title, and between groups of commands.
constexpr char kDoubleRule = static_cast<char>(205);
constexpr char kSingleRule = static_cast<char>(196);

// Colour roles, fixed by DetectDisplay at start-up.
extern std::uint8_t PlainAttr;     // status and prompt rows, the mode indicator, plain keys
extern std::uint8_t LabelAttr;     // banner, title, names, labels, help row, rules
extern std::uint8_t ChangedAttr;   // keys changed in this run and not conflicting
extern std::uint8_t EditAttr;      // the key being edited, its help row, the warnings
extern std::uint8_t ConflictAttr;  // keys marked as conflicting

// The BIOS video mode once set-up is done (2, 3 or 7 in practice).
extern std::uint8_t ScreenMode;

// 80 blanks, filled by the installer's start-up before any line output;
// ClearToEndOfLine sets its length on every use.
extern ShortString<80> BlankLine;

// Reads the mode, widens a 40-column mode to 80 columns, points the direct video writes at
// the right memory (snow checking only on a colour adapter without EGA) and picks the
// colour scheme: colour for mode 3, monochrome otherwise.
void DetectDisplay();
// True when an EGA or later adapter answers the BIOS EGA information call.
bool HasEga();
void SetColorScheme(bool monochrome);
// Console colours from one attribute: foreground its low four bits, background the next three.
void SetTextAttr(std::uint8_t attr);
// Start-up colours back, screen cleared with them, cursor at row 1, column 1.
void ResetScreen();
// Blanks from (row, column) to column 80 in the attribute; a column past 80 clears nothing.
void ClearToEndOfLine(int column, int row, std::uint8_t attr);
// The whole row cleared in the attribute, then the text (cut to 80) written centred.
void WriteCenteredLine(int row, std::uint8_t attr, std::string_view text);
// The text (cut to 80) laid over `width` fill characters, starting at (width - length) div 2
// + 1; the odd extra fill character falls on the right.  Widths above 80 count as 80.
ShortString<80> PadCenter(std::string_view text, char fill, std::uint8_t width);
// The text (cut to 80) followed by spaces up to the width (at most 80).
ShortString<80> PadRight(std::string_view text, std::uint8_t width);
