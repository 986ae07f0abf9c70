// The emulated PC as the programs see it: the video memories, the BIOS video services,
// the adapter status port and the shift flags.  The back ends' side of the same PC (the
// keyboard buffer, power-on, test hooks) is in pchost.h, which no program includes.
#pragma once

#include <cstdint>

namespace pc {

constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kVideoBytes = kColumns * kRows * 2;  // 4000

constexpr std::uint16_t kStatusPort = 0x3DA;
constexpr std::uint8_t kStatusHorizontal = 0x01;  // horizontal retrace or display off
constexpr std::uint8_t kStatusVertical = 0x08;    // vertical retrace

constexpr std::uint8_t kScrollLockFlag = 0x10;  // bit 4 of the byte at 0040:0017

// Cursor shapes as the BIOS cursor-shape word (start line * 256 + end line).
constexpr std::uint16_t kCursorUnderline = 0x0607;
constexpr std::uint16_t kCursorBlock = 0x0007;
constexpr std::uint16_t kCursorHidden = 0x2000;

// Video memory of a segment (B800h or B000h), 4000 bytes; any other segment gives the
// B800h memory.  Cell (row, col), 1-based, is at byte ((row-1)*80 + (col-1))*2.
std::uint8_t* VideoMemory(std::uint16_t segment);
// A program that stored into video memory directly says so here, so that the terminal can
// show the change while the program is busy (real hardware shows it at once).
void VideoWritten();

// --- BIOS video (INT 10h) ---
std::uint8_t BiosGetVideoMode();                 // AH=0Fh: AL
void BiosSetVideoMode(std::uint8_t mode);        // AH=00h: mode set, shown screen blank
// AH=07h, AL=0: the rectangle becomes spaces in `attr`; rows and columns from 0.
void BiosBlankRect(std::uint8_t attr, std::uint8_t top, std::uint8_t left,
                   std::uint8_t bottom, std::uint8_t right);
void BiosSetCursorShape(std::uint16_t shape);    // AH=01h: CX
// AH=12h, BL=10h: an EGA or later adapter changes CX (here: to 0003h, 256 KB, colour).
void BiosEgaInformation(std::uint16_t& cx);

// --- ports and BIOS data ---
// Reads a port.  3DAh alternates so that a retrace wait always ends within a few reads;
// other ports read 0FFh.
std::uint8_t PortIn(std::uint16_t port);
// The shift-flag byte at 0040:0017.  Reading it is an input point of the back end.
std::uint8_t ShiftFlags();

}  // namespace pc
