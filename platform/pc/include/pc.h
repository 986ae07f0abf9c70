// The emulated PC as the programs see it: the video memories, the BIOS video services,
// the keyboard's scan codes, the adapter status port and the shift flags.  The back ends'
// side of the same PC (the keyboard buffer, power-on, test hooks) is in pcinternal.h, which no
// program includes.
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

// --- BIOS keyboard (INT 16h) ---
// Scan codes, the high byte of a BIOS key word.  A key of the main block gives its own code
// (US layout) with its character; an extended key comes with character 0 and is told by
// its scan code alone, which Shift, Ctrl or Alt change for many keys.
namespace scan {
// The main block, row by row: the codes run on along a row.
constexpr std::uint8_t kEsc = 1;
constexpr std::uint8_t k1 = 2, k2 = 3, k3 = 4, k4 = 5, k5 = 6, k6 = 7, k7 = 8, k8 = 9, k9 = 10,
                       k0 = 11, kMinus = 12, kEquals = 13, kBackspace = 14;
constexpr std::uint8_t kTab = 15, kQ = 16, kW = 17, kE = 18, kR = 19, kT = 20, kY = 21, kU = 22,
                       kI = 23, kO = 24, kP = 25, kLeftBracket = 26, kRightBracket = 27, kEnter = 28;
constexpr std::uint8_t kA = 30, kS = 31, kD = 32, kF = 33, kG = 34, kH = 35, kJ = 36, kK = 37,
                       kL = 38, kSemicolon = 39, kQuote = 40, kGrave = 41;
constexpr std::uint8_t kBackslash = 43, kZ = 44, kX = 45, kC = 46, kV = 47, kB = 48, kN = 49, kM = 50,
                       kComma = 51, kPeriod = 52, kSlash = 53;
constexpr std::uint8_t kSpace = 57;
// The function keys, plain and with Shift, Ctrl and Alt.
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                       kF9 = 67, kF10 = 68;
constexpr std::uint8_t kShiftF1 = 84, kShiftF2 = 85, kShiftF3 = 86, kShiftF4 = 87, kShiftF5 = 88,
                       kShiftF6 = 89, kShiftF7 = 90, kShiftF8 = 91, kShiftF9 = 92, kShiftF10 = 93;
constexpr std::uint8_t kCtrlF1 = 94, kCtrlF2 = 95, kCtrlF3 = 96, kCtrlF4 = 97, kCtrlF5 = 98,
                       kCtrlF6 = 99, kCtrlF7 = 100, kCtrlF8 = 101, kCtrlF9 = 102, kCtrlF10 = 103;
constexpr std::uint8_t kAltF1 = 104, kAltF2 = 105, kAltF3 = 106, kAltF4 = 107, kAltF5 = 108,
                       kAltF6 = 109, kAltF7 = 110, kAltF8 = 111, kAltF9 = 112, kAltF10 = 113;
// The keypad and the cursor keys (the keypad's 5 is the centre key).
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kPadMinus = 74, kLeft = 75, kCenter = 76,
                       kRight = 77, kPadPlus = 78, kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82,
                       kDel = 83;
// With Ctrl: the original keyboard's few, then those of the enhanced keyboard.
constexpr std::uint8_t kCtrlPrtSc = 114, kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117,
                       kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132;
constexpr std::uint8_t kCtrlUp = 141, kCtrlPadMinus = 142, kCtrlCenter = 143, kCtrlPadPlus = 144,
                       kCtrlDown = 145, kCtrlIns = 146, kCtrlDel = 147, kCtrlTab = 148;
// With Alt: the digit row's keys, then the enhanced keyboard's cursor keys and Tab.
constexpr std::uint8_t kAlt1 = 120, kAlt2 = 121, kAlt3 = 122, kAlt4 = 123, kAlt5 = 124, kAlt6 = 125,
                       kAlt7 = 126, kAlt8 = 127, kAlt9 = 128, kAlt0 = 129, kAltMinus = 130,
                       kAltEquals = 131;
constexpr std::uint8_t kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155, kAltCenter = 156,
                       kAltRight = 157, kAltEnd = 159, kAltDown = 160, kAltPgDn = 161, kAltIns = 162,
                       kAltDel = 163, kAltTab = 165;
}  // namespace scan

// Video memory of a segment (B800h or B000h), 4000 bytes; any other segment gives the
// B800h memory.  Cell (row, col), 1-based, is at byte ((row-1)*80 + (col-1))*2.
std::uint8_t* VideoMemory(std::uint16_t segment);
// A program that stored into video memory directly says so here, so that the terminal can
// show the change while the program is busy (real hardware shows it at once).
void VideoWritten();

// --- BIOS video (INT 10h) ---
std::uint8_t BiosGetVideoMode();           // AH=0Fh: AL
void BiosSetVideoMode(std::uint8_t mode);  // AH=00h: mode set, shown screen blank
// AH=07h, AL=0: the rectangle becomes spaces in `attr`; rows and columns from 0.
void BiosBlankRect(std::uint8_t attr, std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                   std::uint8_t right);
void BiosSetCursorShape(std::uint16_t shape);  // AH=01h: CX
// AH=12h, BL=10h: an EGA or later adapter changes CX (here: to 0003h, 256 KB, colour).
void BiosEgaInformation(std::uint16_t& cx);

// --- ports and BIOS data ---
// Reads a port.  3DAh alternates so that a retrace wait always ends within a few reads;
// other ports read 0FFh.
std::uint8_t PortIn(std::uint16_t port);
// The shift-flag byte at 0040:0017.  Reading it is an input point of the back end.
std::uint8_t ShiftFlags();

}  // namespace pc
