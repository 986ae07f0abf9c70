// Direct video writes: characters and attributes moved straight between memory and text-mode
// video memory without the BIOS, each access timed to a display retrace when snow
// avoidance is on (a CGA shows snow otherwise).
#pragma once

#include <cstdint>
#include <string_view>

namespace video {

// Module state, one copy per program.
extern std::uint16_t VideoSegment;   // B800h colour, B000h monochrome
extern std::uint16_t ScreenColumns;  // cells per row in the address formula
extern std::uint8_t SnowCheck;       // 1: wait for a retrace before each access

// Stores each character with the attribute into consecutive cells from (row, column);
// the cursor does not move.  No clipping: a long text runs on into the next row.  Offsets
// are 16-bit, as on the machine (a run past the segment's end goes on at its start); a
// cell past the 4000 bytes of video memory is not there, and its store is dropped.
void PutText(std::string_view text, std::uint16_t row, std::uint16_t column, std::uint8_t attr);
// Replaces the attribute of `count` cells from (row, column); characters stay.  Cells
// are addressed and dropped as by PutText.
void PutAttr(std::uint16_t count, std::uint16_t row, std::uint16_t column, std::uint8_t attr);
// `count` character/attribute words from memory to video memory, ascending.  The side in
// video memory must point into one; the words that would run past its end are dropped.
void BufferToScreen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count);
// `count` words from video memory to memory, ascending; the words past the end of video
// memory are not read, and their places in the destination stay as they were.
void ScreenToBuffer(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count);
// BIOS cursor shape: start scan line * 256 + end scan line.
void SetCursorShape(std::uint16_t shape);

}  // namespace video
