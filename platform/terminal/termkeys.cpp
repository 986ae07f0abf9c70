// Key decoder: terminal bytes (UTF-8 text, control bytes, CSI and SS3 escape sequences,
// Alt as Esc and a byte) as BIOS key words.
#include "termkeys.h"

#include <string>

#include "ascii.h"
#include "cp437.h"
#include "keycodes.h"

namespace termkeys {
namespace {

namespace scan = pc::scan;
using keycodes::Word;

// The PC's extended keys a terminal can report.
enum class Ext : std::uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Up,
    Down,
    Right,
    Left,
    Center,
    End,
    Home,
    PgUp,
    PgDn,
    Ins,
    Del,
    BackTab,
};

// Scan codes the BIOS gives each extended key plain, with Shift, Ctrl and Alt (in that
// order of the table; Alt wins over Ctrl, Ctrl over Shift, as in the BIOS).  0: the
// classic key read never delivers it.
struct ExtScans {
    std::uint8_t Plain, Shift, Ctrl, Alt;
};
constexpr ExtScans kExtScans[] = {
    {scan::kF1, scan::kShiftF1, scan::kCtrlF1, scan::kAltF1},
    {scan::kF2, scan::kShiftF2, scan::kCtrlF2, scan::kAltF2},
    {scan::kF3, scan::kShiftF3, scan::kCtrlF3, scan::kAltF3},
    {scan::kF4, scan::kShiftF4, scan::kCtrlF4, scan::kAltF4},
    {scan::kF5, scan::kShiftF5, scan::kCtrlF5, scan::kAltF5},
    {scan::kF6, scan::kShiftF6, scan::kCtrlF6, scan::kAltF6},
    {scan::kF7, scan::kShiftF7, scan::kCtrlF7, scan::kAltF7},
    {scan::kF8, scan::kShiftF8, scan::kCtrlF8, scan::kAltF8},
    {scan::kF9, scan::kShiftF9, scan::kCtrlF9, scan::kAltF9},
    {scan::kF10, scan::kShiftF10, scan::kCtrlF10, scan::kAltF10},
    {0, 0, 0, 0},  // F11: only the enhanced read knows it
    {0, 0, 0, 0},  // F12: stands in for Scroll Lock, handled before this table
    // Up to Del: with Shift the plain key, as the grey cursor keys give it.
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kCenter, scan::kCenter, scan::kCtrlCenter, scan::kAltCenter},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
    // Shift-Tab, and Ctrl-Tab and Alt-Tab where a terminal tells them.
    {scan::kTab, scan::kTab, scan::kCtrlTab, scan::kAltTab},
};

// xterm's modifier parameter is 1 + these bits.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// Final letters of CSI and SS3 sequences.
struct LetterFinal {
    char Final;
    Ext Key;
};
constexpr LetterFinal kLetterFinals[] = {
    {'A', Ext::Up},     {'B', Ext::Down}, {'C', Ext::Right}, {'D', Ext::Left},
    {'E', Ext::Center}, {'F', Ext::End},  {'H', Ext::Home},  {'P', Ext::F1},
    {'Q', Ext::F2},     {'R', Ext::F3},   {'S', Ext::F4},    {'Z', Ext::BackTab},
};

// CSI n ~ (xterm, VT220, rxvt and the Linux console share these numbers).
struct TildeKey {
    unsigned Number;
    Ext Key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, Ext::Home}, {2, Ext::Ins},  {3, Ext::Del},  {4, Ext::End},  {5, Ext::PgUp},
    {6, Ext::PgDn}, {7, Ext::Home}, {8, Ext::End},  {11, Ext::F1},  {12, Ext::F2},
    {13, Ext::F3},  {14, Ext::F4},  {15, Ext::F5},  {17, Ext::F6},  {18, Ext::F7},
    {19, Ext::F8},  {20, Ext::F9},  {21, Ext::F10}, {23, Ext::F11}, {24, Ext::F12},
};

// Alt with a key of the digit row gives scan codes of their own rather than the row's.
constexpr std::uint8_t kDigitRowFirst = scan::k1, kDigitRowLast = scan::kEquals,
                       kAltDigitRow = scan::kAlt1;
constexpr std::uint16_t kCtrlAt = Word(scan::k2, 0);  // Ctrl-@ (NUL): the extended key Ctrl-2

// Alt with a control byte: the keys a terminal sends Esc before.
struct ControlKey {
    std::uint8_t Code;
    std::uint16_t Word;
};
constexpr ControlKey kAltControlKeys[] = {
    {8, Word(scan::kBackspace, 0)},    // Alt-Backspace (a terminal whose Backspace sends ^H)
    {9, Word(scan::kAltTab, 0)},       // Alt-Tab
    {13, Word(scan::kEnter, 0)},       // Alt-Enter
    {127, Word(scan::kBackspace, 0)},  // Alt-Backspace
};

constexpr std::uint16_t kEscWord = Word(scan::kEsc, 0x1B);
constexpr std::uint16_t kBackspaceWord = Word(scan::kBackspace, 0x08);

Decoded KeyOf(std::uint16_t word, std::size_t used) { return {Kind::Key, word, used}; }
Decoded IgnoredOf(std::size_t used) { return {Kind::Ignored, 0, used}; }
Decoded NeedMore() { return {}; }

Decoded ExtendedKey(Ext key, unsigned mods, std::size_t used) {
    if (key == Ext::F12) return {Kind::ScrollLock, 0, used};
    const ExtScans& s = kExtScans[static_cast<int>(key)];
    std::uint8_t scan = (mods & (kAlt | kMeta)) ? s.Alt
                        : (mods & kCtrl)        ? s.Ctrl
                        : (mods & kShift)       ? s.Shift
                                                : s.Plain;
    if (scan == 0) return IgnoredOf(used);
    return KeyOf(Word(scan, 0), used);
}

// Alt with a byte: the word, or 0 when the PC has no such key.
std::uint16_t AltKey(std::uint8_t c) {
    for (const ControlKey& k : kAltControlKeys)
        if (k.Code == c) return k.Word;
    if (c == ' ') return keycodes::CharKey(c);  // the BIOS keeps the blank with Alt
    if (c <= ' ' || c >= 0x7F) return 0;
    std::uint8_t scan = static_cast<std::uint8_t>(keycodes::CharKey(c) >> 8);
    if (scan == 0) return 0;
    if (scan >= kDigitRowFirst && scan <= kDigitRowLast)
        scan = static_cast<std::uint8_t>(kAltDigitRow + scan - kDigitRowFirst);
    return Word(scan, 0);
}

bool LetterKey(char final, Ext& key) {
    for (const LetterFinal& f : kLetterFinals)
        if (f.Final == final) {
            key = f.Key;
            return true;
        }
    return false;
}

bool TildeNumberKey(unsigned number, Ext& key) {
    for (const TildeKey& t : kTildeKeys)
        if (t.Number == number) {
            key = t.Key;
            return true;
        }
    return false;
}

// A sequence cut short and no more bytes coming: Esc and one byte is Alt with that byte,
// anything longer was never a sequence, so its bytes are keys of their own.
Decoded Unfinished(std::string_view b, bool final) {
    if (!final) return NeedMore();
    if (b.size() == 2) {
        std::uint16_t alt = AltKey(static_cast<std::uint8_t>(b[1]));
        if (alt != 0) return KeyOf(alt, 2);
    }
    return KeyOf(kEscWord, 1);
}

// The numeric parameters of a CSI sequence: "n;m" (sub-parameters after ':' ignored).
struct CsiParams {
    unsigned First = 0, Second = 0;
    bool HasFirst = false, HasSecond = false, PrivateMarker = false;
};

CsiParams ParseParams(std::string_view p) {
    CsiParams out;
    if (!p.empty() && p[0] >= '<' && p[0] <= '?') out.PrivateMarker = true;
    unsigned field = 0;
    bool sub = false;
    for (char c : p) {
        if (c == ';') {
            ++field;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (c >= '0' && c <= '9' && !sub && field < 2) {
            unsigned& v = field == 0 ? out.First : out.Second;
            (field == 0 ? out.HasFirst : out.HasSecond) = true;
            if (v < 10000) v = v * 10 + static_cast<unsigned>(c - '0');
        }
    }
    return out;
}

unsigned ModifierBits(const CsiParams& p) { return p.HasSecond && p.Second >= 1 ? p.Second - 1 : 0; }

// A complete CSI sequence: parameters `p`, intermediates present or not, final byte.
Decoded CsiKey(std::string_view p, bool intermediates, char final, unsigned mods, std::size_t used) {
    CsiParams params = ParseParams(p);
    if (params.PrivateMarker || intermediates) return IgnoredOf(used);
    mods |= ModifierBits(params);
    Ext key{};
    switch (final) {
        case '~':
        case '$':
        case '^':
        case '@': {
            // rxvt says Shift with '$', Ctrl with '^', both with '@'.
            if (final == '$') mods |= kShift;
            if (final == '^') mods |= kCtrl;
            if (final == '@') mods |= kCtrl | kShift;
            if (!TildeNumberKey(params.First, key)) return IgnoredOf(used);
            return ExtendedKey(key, mods, used);
        }
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt: Shift with a cursor key
            LetterKey(ascii::Upper(final), key);
            return ExtendedKey(key, mods | kShift, used);
        default:
            if (!LetterKey(final, key)) return IgnoredOf(used);
            return ExtendedKey(key, mods, used);
    }
}

// A sequence longer than any key from `from` on: dropped whole, up to its final byte once
// that has come.
Decoded OverlongFrom(std::string_view b, std::size_t from) {
    bool ended = false;
    std::size_t used = from + SequenceRest(b.substr(from), ended);
    return {ended ? Kind::Ignored : Kind::Overlong, 0, used};
}

// An X10 mouse report, CSI M and three bytes (button, column, row), stands for no key.
Decoded MouseReport(std::string_view b, std::size_t afterM, bool final) {
    constexpr std::size_t kReportBytes = 3;
    if (b.size() >= afterM + kReportBytes) return IgnoredOf(afterM + kReportBytes);
    return final ? IgnoredOf(b.size()) : NeedMore();
}

// CSI from `start` (just after "[") on; `mods` carries Alt from a doubled Esc.
Decoded DecodeCsi(std::string_view b, std::size_t start, unsigned mods, bool final) {
    constexpr std::size_t kLongest = 32;
    std::size_t i = start;
    if (i < b.size() && b[i] == '[') {  // the Linux console's F1-F5: CSI [ A to CSI [ E
        if (i + 1 >= b.size()) return Unfinished(b, final);
        char c = b[i + 1];
        if (c >= 'A' && c <= 'E')
            return ExtendedKey(static_cast<Ext>(static_cast<int>(Ext::F1) + (c - 'A')), mods, i + 2);
        return IgnoredOf(i + 2);
    }
    while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) ++i;
    std::size_t paramsEnd = i;
    while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F && b[i] != '$') ++i;
    if (i - start > kLongest) return OverlongFrom(b, i);
    if (i >= b.size()) return Unfinished(b, final);
    char c = b[i];
    if (c == 'M' && i == start) return MouseReport(b, i + 1, final);
    if (c == '$' || (c >= 0x40 && c <= 0x7E))
        return CsiKey(b.substr(start, paramsEnd - start), i > paramsEnd, c, mods, i + 1);
    return KeyOf(kEscWord, 1);  // another key's byte cut the sequence: not one
}

// SS3 from `start` (just after "O") on: a letter, perhaps after a modifier digit.
Decoded DecodeSs3(std::string_view b, std::size_t start, unsigned mods, bool final) {
    std::size_t i = start;
    if (i < b.size() && b[i] >= '2' && b[i] <= '9') {
        mods |= static_cast<unsigned>(b[i] - '1');
        ++i;
    }
    if (i >= b.size()) return Unfinished(b, final);
    char c = b[i];
    Ext key{};
    if (c >= 'a' && c <= 'd') {  // rxvt: Ctrl with a cursor key
        LetterKey(ascii::Upper(c), key);
        return ExtendedKey(key, mods | kCtrl, i + 1);
    }
    if (LetterKey(c, key)) return ExtendedKey(key, mods, i + 1);
    if (c >= 0x40 && c <= 0x7E) return IgnoredOf(i + 1);  // a keypad key in its own mode
    return KeyOf(kEscWord, 1);
}

Decoded DecodeEscape(std::string_view b, bool final) {
    if (b.size() == 1) return final ? KeyOf(kEscWord, 1) : NeedMore();
    char c = b[1];
    if (c == '[') return DecodeCsi(b, 2, 0, final);
    if (c == 'O') return DecodeSs3(b, 2, 0, final);
    if (c == '\x1b') {
        // Esc Esc [ ... is Alt with a sequence; otherwise the first Esc is a key.
        if (b.size() == 2) return final ? KeyOf(kEscWord, 1) : NeedMore();
        if (b[2] == '[') return DecodeCsi(b, 3, kAlt, final);
        if (b[2] == 'O') return DecodeSs3(b, 3, kAlt, final);
        return KeyOf(kEscWord, 1);
    }
    std::uint16_t alt = AltKey(static_cast<std::uint8_t>(c));
    if (alt != 0) return KeyOf(alt, 2);
    return KeyOf(kEscWord, 1);
}

bool Continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// A UTF-8 character typed: its code page 437 code, with no scan code (as keys entered
// with Alt and the keypad digits come).
Decoded DecodeUtf8(std::string_view b, bool final) {
    std::uint8_t lead = static_cast<std::uint8_t>(b[0]);
    std::size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                      : lead >= 0xE0 && lead <= 0xEF ? 3
                      : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                     : 0;
    if (len == 0) return IgnoredOf(1);
    std::size_t have = b.size() < len ? b.size() : len;
    for (std::size_t i = 1; i < have; ++i)
        if (!Continuation(b[i])) return IgnoredOf(1);
    if (have < len) return final ? IgnoredOf(have) : NeedMore();
    std::string code = cp437::FromUtf8(b.substr(0, len));
    std::uint8_t ch = code.size() == 1 ? static_cast<std::uint8_t>(code[0]) : '?';
    return KeyOf(ch, len);
}

}  // namespace

std::size_t SequenceRest(std::string_view bytes, bool& ended) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<std::uint8_t>(bytes[i]);
        if (c >= 0x20 && c <= 0x3F) continue;  // parameters and intermediates
        ended = true;
        return c >= 0x40 && c <= 0x7E ? i + 1 : i;
    }
    ended = false;
    return bytes.size();
}

Decoded Decode(std::string_view bytes, bool final) {
    if (bytes.empty()) return NeedMore();
    std::uint8_t c = static_cast<std::uint8_t>(bytes[0]);
    if (c == 0x1B) return DecodeEscape(bytes, final);
    if (c >= 0x80) return DecodeUtf8(bytes, final);
    if (c == 0x7F) return KeyOf(kBackspaceWord, 1);  // the terminal's Backspace key
    if (c == 0) return KeyOf(kCtrlAt, 1);
    return KeyOf(keycodes::CharKey(c), 1);
}

}  // namespace termkeys
