// Names of the PC's keys as BIOS key words (low byte the character, high byte the scan
// code; an extended key has character 0): one table for every back end and tool.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc.h"

namespace keycodes {

namespace scan = pc::scan;

// A BIOS key word: the scan code in the high byte, the character in the low one.
constexpr std::uint16_t Word(std::uint8_t scanCode, std::uint8_t code) {
    // The scan code is widened to int before the shift, so none of its bits are lost, and the cast
    // only narrows the result back to 16 bits. Scan code 1Eh with character 1 gives 1E01h; with
    // character 0 it gives 1E00h, the extended key on the same scan code. Being constexpr, it lets
    // the key table below be built at compile time, while CharKey calls it at run time with a scan
    // code of 0 when no row or control key matches.
    return static_cast<std::uint16_t>(scanCode << 8 | code);
}

// One row of the table that KeyByName walks from the front, stopping at the first match, so a
// second row with the same name would never be found. Two rows may share a character and still be
// different keys: "Ctrl-H" and "Backspace" both carry 8 but take their scan codes from different
// keys. CharKey does not read this table: for code 8 it gives the Backspace scan code, so naming
// Ctrl-H and typing character 8 yield different words. The type stays a plain aggregate because
// each row is written as a braced list.
struct NamedKey {
    // A view that owns nothing: the rows point at string literals, which live as long as the
    // program, and a view of a temporary string would dangle. The whole name has to match, prefix
    // included, but letter case is ignored, so names that differ only in case would collide and
    // the later one would be unreachable. Plain letters and digits have no row here; their words
    // come from CharKey.
    std::string_view Name;
    // The complete word has to be compared, since neither half identifies a key alone: "Ctrl-A"
    // and "Alt-A" share a scan code and differ only in the low byte, 1 against 0, just as "Tab"
    // and "Shift-Tab" differ by 9 against 0. Inside this struct the field hides the function of
    // the same name, so a member that wanted to build a word would have to call keycodes::Word;
    // the table rows stand outside the struct and reach the function directly.
    std::uint16_t Word;
};

// Every named key of the key-script language, with the scan code a PC keyboard gives it.
inline constexpr std::array kNamedKeys = {
    NamedKey{"Enter", Word(scan::kEnter, 13)},
    NamedKey{"Esc", Word(scan::kEsc, 27)},
    NamedKey{"Tab", Word(scan::kTab, 9)},
    NamedKey{"Backspace", Word(scan::kBackspace, 8)},
    NamedKey{"Space", Word(scan::kSpace, ' ')},
    NamedKey{"Ctrl-A", Word(scan::kA, 1)},
    NamedKey{"Ctrl-B", Word(scan::kB, 2)},
    NamedKey{"Ctrl-C", Word(scan::kC, 3)},
    NamedKey{"Ctrl-D", Word(scan::kD, 4)},
    NamedKey{"Ctrl-E", Word(scan::kE, 5)},
    NamedKey{"Ctrl-F", Word(scan::kF, 6)},
    NamedKey{"Ctrl-G", Word(scan::kG, 7)},
    NamedKey{"Ctrl-H", Word(scan::kH, 8)},
    NamedKey{"Ctrl-I", Word(scan::kI, 9)},
    NamedKey{"Ctrl-J", Word(scan::kJ, 10)},
    NamedKey{"Ctrl-K", Word(scan::kK, 11)},
    NamedKey{"Ctrl-L", Word(scan::kL, 12)},
    NamedKey{"Ctrl-M", Word(scan::kM, 13)},
    NamedKey{"Ctrl-N", Word(scan::kN, 14)},
    NamedKey{"Ctrl-O", Word(scan::kO, 15)},
    NamedKey{"Ctrl-P", Word(scan::kP, 16)},
    NamedKey{"Ctrl-Q", Word(scan::kQ, 17)},
    NamedKey{"Ctrl-R", Word(scan::kR, 18)},
    NamedKey{"Ctrl-S", Word(scan::kS, 19)},
    NamedKey{"Ctrl-T", Word(scan::kT, 20)},
    NamedKey{"Ctrl-U", Word(scan::kU, 21)},
    NamedKey{"Ctrl-V", Word(scan::kV, 22)},
    NamedKey{"Ctrl-W", Word(scan::kW, 23)},
    NamedKey{"Ctrl-X", Word(scan::kX, 24)},
    NamedKey{"Ctrl-Y", Word(scan::kY, 25)},
    NamedKey{"Ctrl-Z", Word(scan::kZ, 26)},
    NamedKey{"Ctrl-Backspace", Word(scan::kBackspace, 127)},
    NamedKey{"F1", Word(scan::kF1, 0)},
    NamedKey{"F2", Word(scan::kF2, 0)},
    NamedKey{"F3", Word(scan::kF3, 0)},
    NamedKey{"F4", Word(scan::kF4, 0)},
    NamedKey{"F5", Word(scan::kF5, 0)},
    NamedKey{"F6", Word(scan::kF6, 0)},
    NamedKey{"F7", Word(scan::kF7, 0)},
    NamedKey{"F8", Word(scan::kF8, 0)},
    NamedKey{"F9", Word(scan::kF9, 0)},
    NamedKey{"F10", Word(scan::kF10, 0)},
    NamedKey{"Shift-F1", Word(scan::kShiftF1, 0)},
    NamedKey{"Shift-F2", Word(scan::kShiftF2, 0)},
    NamedKey{"Shift-F3", Word(scan::kShiftF3, 0)},
    NamedKey{"Shift-F4", Word(scan::kShiftF4, 0)},
    NamedKey{"Shift-F5", Word(scan::kShiftF5, 0)},
    NamedKey{"Shift-F6", Word(scan::kShiftF6, 0)},
    NamedKey{"Shift-F7", Word(scan::kShiftF7, 0)},
    NamedKey{"Shift-F8", Word(scan::kShiftF8, 0)},
    NamedKey{"Shift-F9", Word(scan::kShiftF9, 0)},
    NamedKey{"Shift-F10", Word(scan::kShiftF10, 0)},
    NamedKey{"Ctrl-F1", Word(scan::kCtrlF1, 0)},
    NamedKey{"Ctrl-F2", Word(scan::kCtrlF2, 0)},
    NamedKey{"Ctrl-F3", Word(scan::kCtrlF3, 0)},
    NamedKey{"Ctrl-F4", Word(scan::kCtrlF4, 0)},
    NamedKey{"Ctrl-F5", Word(scan::kCtrlF5, 0)},
    NamedKey{"Ctrl-F6", Word(scan::kCtrlF6, 0)},
    NamedKey{"Ctrl-F7", Word(scan::kCtrlF7, 0)},
    NamedKey{"Ctrl-F8", Word(scan::kCtrlF8, 0)},
    NamedKey{"Ctrl-F9", Word(scan::kCtrlF9, 0)},
    NamedKey{"Ctrl-F10", Word(scan::kCtrlF10, 0)},
    NamedKey{"Alt-F1", Word(scan::kAltF1, 0)},
    NamedKey{"Alt-F2", Word(scan::kAltF2, 0)},
    NamedKey{"Alt-F3", Word(scan::kAltF3, 0)},
    NamedKey{"Alt-F4", Word(scan::kAltF4, 0)},
    NamedKey{"Alt-F5", Word(scan::kAltF5, 0)},
    NamedKey{"Alt-F6", Word(scan::kAltF6, 0)},
    NamedKey{"Alt-F7", Word(scan::kAltF7, 0)},
    NamedKey{"Alt-F8", Word(scan::kAltF8, 0)},
    NamedKey{"Alt-F9", Word(scan::kAltF9, 0)},
    NamedKey{"Alt-F10", Word(scan::kAltF10, 0)},
    NamedKey{"Home", Word(scan::kHome, 0)},
    NamedKey{"Up", Word(scan::kUp, 0)},
    NamedKey{"PgUp", Word(scan::kPgUp, 0)},
    NamedKey{"Left", Word(scan::kLeft, 0)},
    NamedKey{"Right", Word(scan::kRight, 0)},
    NamedKey{"End", Word(scan::kEnd, 0)},
    NamedKey{"Down", Word(scan::kDown, 0)},
    NamedKey{"PgDn", Word(scan::kPgDn, 0)},
    NamedKey{"Ins", Word(scan::kIns, 0)},
    NamedKey{"Del", Word(scan::kDel, 0)},
    NamedKey{"Ctrl-Left", Word(scan::kCtrlLeft, 0)},
    NamedKey{"Ctrl-Right", Word(scan::kCtrlRight, 0)},
    NamedKey{"Ctrl-End", Word(scan::kCtrlEnd, 0)},
    NamedKey{"Ctrl-PgDn", Word(scan::kCtrlPgDn, 0)},
    NamedKey{"Ctrl-Home", Word(scan::kCtrlHome, 0)},
    NamedKey{"Ctrl-PgUp", Word(scan::kCtrlPgUp, 0)},
    NamedKey{"Shift-Tab", Word(scan::kTab, 0)},
    NamedKey{"Alt-A", Word(scan::kA, 0)},
    NamedKey{"Alt-B", Word(scan::kB, 0)},
    NamedKey{"Alt-C", Word(scan::kC, 0)},
    NamedKey{"Alt-D", Word(scan::kD, 0)},
    NamedKey{"Alt-E", Word(scan::kE, 0)},
    NamedKey{"Alt-F", Word(scan::kF, 0)},
    NamedKey{"Alt-G", Word(scan::kG, 0)},
    NamedKey{"Alt-H", Word(scan::kH, 0)},
    NamedKey{"Alt-I", Word(scan::kI, 0)},
    NamedKey{"Alt-J", Word(scan::kJ, 0)},
    NamedKey{"Alt-K", Word(scan::kK, 0)},
    NamedKey{"Alt-L", Word(scan::kL, 0)},
    NamedKey{"Alt-M", Word(scan::kM, 0)},
    NamedKey{"Alt-N", Word(scan::kN, 0)},
    NamedKey{"Alt-O", Word(scan::kO, 0)},
    NamedKey{"Alt-P", Word(scan::kP, 0)},
    NamedKey{"Alt-Q", Word(scan::kQ, 0)},
    NamedKey{"Alt-R", Word(scan::kR, 0)},
    NamedKey{"Alt-S", Word(scan::kS, 0)},
    NamedKey{"Alt-T", Word(scan::kT, 0)},
    NamedKey{"Alt-U", Word(scan::kU, 0)},
    NamedKey{"Alt-V", Word(scan::kV, 0)},
    NamedKey{"Alt-W", Word(scan::kW, 0)},
    NamedKey{"Alt-X", Word(scan::kX, 0)},
    NamedKey{"Alt-Y", Word(scan::kY, 0)},
    NamedKey{"Alt-Z", Word(scan::kZ, 0)},
    NamedKey{"Alt-1", Word(scan::kAlt1, 0)},
    NamedKey{"Alt-2", Word(scan::kAlt2, 0)},
    NamedKey{"Alt-3", Word(scan::kAlt3, 0)},
    NamedKey{"Alt-4", Word(scan::kAlt4, 0)},
    NamedKey{"Alt-5", Word(scan::kAlt5, 0)},
    NamedKey{"Alt-6", Word(scan::kAlt6, 0)},
    NamedKey{"Alt-7", Word(scan::kAlt7, 0)},
    NamedKey{"Alt-8", Word(scan::kAlt8, 0)},
    NamedKey{"Alt-9", Word(scan::kAlt9, 0)},
    NamedKey{"Alt-0", Word(scan::kAlt0, 0)},
};

// The key word of a named key ("Enter", "Ctrl-F1"), the name matched without regard to
// case; false when no key has that name.
bool KeyByName(std::string_view name, std::uint16_t& word);

// The key word of a character typed plainly, with its US-layout scan code (0 for a
// character no key of that layout types, such as the accented letters).
std::uint16_t CharKey(std::uint8_t code);

}  // namespace keycodes
