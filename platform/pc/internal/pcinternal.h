// The emulated PC from the host's side: power-on, the keyboard buffer the back ends
// fill, what they show (shown memory, mode, cursor) and test hooks.  The layer's
// modules, the back ends and the tests include this; the programs never do.
#pragma once

#include <cstdint>

#include "pc.h"

namespace pc {

// Display adapters the layer can pretend to be.
enum class Adapter { Vga, Ega, Cga, Mda };

// Sets the PC to its power-on state: both video memories blank (spaces in attribute 7),
// cursor at row 1, column 1 in the underline shape, the given mode and adapter, empty
// keyboard buffer, shift flags 0.  Called by the layer's start-up (and by unit tests).
void Reset(std::uint8_t mode, Adapter adapter);

// The memory that is shown: B000h in mode 7, B800h otherwise.
std::uint8_t* ShownMemory();
std::uint16_t ShownSegment();
// The mode as the layer knows it, without a BIOS call (for the back ends).
std::uint8_t VideoMode();
std::uint16_t CursorShape();

// Cursor position, 1-based; kept by the PC, shown by the back end.
void SetCursor(int col, int row);
int CursorCol();
int CursorRow();

// Test hook: while held, 3DAh reads with bit 3 set (vertical retrace) every time.
void HoldVerticalRetrace(bool hold);
// How many times 3DAh has been read (for tests of the retrace wait).
std::uint64_t StatusPortReads();

// Back ends set and toggle Scroll Lock here.
void SetScrollLock(bool on);
bool ScrollLock();

// --- keyboard buffer of BIOS key words (low byte character, high byte scan code) ---
// A word with low byte 0 is an extended key: the BIOS read gives 0, then the scan code.
void PushKey(std::uint16_t word);  // dropped when the buffer is full
bool KeyBufferEmpty();
bool KeyBufferFull();    // 15 keys wait
std::uint16_t PopKey();  // only when not empty
void ClearKeyBuffer();
// How many keys have been taken from the buffer since power-on.
std::uint64_t KeysRead();

}  // namespace pc
