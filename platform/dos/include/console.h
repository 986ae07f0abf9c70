// The text console and keyboard services both programs are written against: the run-time's
// console library and the screen kit, on the emulated PC.  Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <string_view>

#include "shortstr.h"

namespace con {

// --- keyboard ---
// Waits for a key and gives its code; an extended key gives 0, then its scan code at the
// next call.  An input point of the back end.
std::uint8_t WaitKey();
// True while a key, or the scan code of an extended key already half read, waits.
// An input point; an idle poll gives the processor back for a moment.
bool KeyWaiting();

// --- screen through the console ---
void ClearScreen();                  // spaces in the console colours, cursor at 1,1
void CursorTo(int col, int row);     // ignores a cell off the screen
void CursorToAbs(int col, int row);  // the kit's absolute placement (same screen)
int WhereX();
int WhereY();
void SetForeground(std::uint8_t colour);  // 0-15
void SetBackground(std::uint8_t colour);  // 0-7
void RestoreStartColors();                // attribute under the cursor at start, less blink
std::uint8_t TextAttr();                  // the console colours as one attribute
void InsertLine();                        // rows from the cursor row move down; cursor row blank
void DeleteLine();                        // rows below move up; row 25 blank

// Text output at the cursor in the console colours.  Control characters are written as
// DOS's console does: 13 to column 1, 10 one row down (scrolling at the bottom), 7 a tone,
// 8 one column back; every other byte is a glyph.
void Write(std::string_view text);
void Write(char c);
void WriteLn(std::string_view text = {});  // text, then CR LF

// --- sound and time ---
void ToneOn(unsigned hz);
void ToneOff();
void PauseMs(unsigned ms);
// An empty loop counted from 1 to n, as a program of its day would pace an animation:
// about 2n microseconds; the terminal shows the frame drawn so far.
void DelayLoop(long n);

// --- the screen kit ---
void DirectWrite(std::string_view text, int row, int col, std::uint8_t attr);
String ReadScreenText(int count, int row, int col);
// Six characters: vertical, horizontal, lower right, upper right, lower left, upper left.
void SelectFrameChars(std::string_view six);
// Frame on the screen with the selected characters; interior untouched; an empty title
// draws none (a title is centred on the top line in the title attribute).
void FrameRect(int left, int top, int right, int bottom, std::uint8_t frameAttr,
               std::uint8_t titleAttr, std::string_view title);

// --- cursor shapes ---
void NormalCursor();  // underline
void BlockCursor();   // full height
void HiddenCursor();

}  // namespace con
