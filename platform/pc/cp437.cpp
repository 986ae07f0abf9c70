// Code page 437 glyphs as UTF-8, the way the PC's character generator draws them.
#include "cp437.h"

#include <cstring>

namespace cp437 {
namespace {

// 0 shows as a blank; 1-31 and 127 are the PC's graphics; 255 is a no-break space.
constexpr const char* kGlyphs[256] = {
    " ", "☺", "☻",  "♥", "♦",  "♣", "♠", "•",  // 00
    "◘", "○", "◙",  "♂", "♀",  "♪", "♫", "☼",  // 08
    "►", "◄", "↕",  "‼", "¶",  "§", "▬", "↨",  // 10
    "↑", "↓", "→",  "←", "∟",  "↔", "▲", "▼",  // 18
    " ", "!", "\"", "#", "$",  "%", "&", "'",  // 20
    "(", ")", "*",  "+", ",",  "-", ".", "/",  // 28
    "0", "1", "2",  "3", "4",  "5", "6", "7",  // 30
    "8", "9", ":",  ";", "<",  "=", ">", "?",  // 38
    "@", "A", "B",  "C", "D",  "E", "F", "G",  // 40
    "H", "I", "J",  "K", "L",  "M", "N", "O",  // 48
    "P", "Q", "R",  "S", "T",  "U", "V", "W",  // 50
    "X", "Y", "Z",  "[", "\\", "]", "^", "_",  // 58
    "`", "a", "b",  "c", "d",  "e", "f", "g",  // 60
    "h", "i", "j",  "k", "l",  "m", "n", "o",  // 68
    "p", "q", "r",  "s", "t",  "u", "v", "w",  // 70
    "x", "y", "z",  "{", "|",  "}", "~", "⌂",  // 78
    "Ç", "ü", "é",  "â", "ä",  "à", "å", "ç",  // 80
    "ê", "ë", "è",  "ï", "î",  "ì", "Ä", "Å",  // 88
    "É", "æ", "Æ",  "ô", "ö",  "ò", "û", "ù",  // 90
    "ÿ", "Ö", "Ü",  "¢", "£",  "¥", "₧", "ƒ",  // 98
    "á", "í", "ó",  "ú", "ñ",  "Ñ", "ª", "º",  // A0
    "¿", "⌐", "¬",  "½", "¼",  "¡", "«", "»",  // A8
    "░", "▒", "▓",  "│", "┤",  "╡", "╢", "╖",  // B0
    "╕", "╣", "║",  "╗", "╝",  "╜", "╛", "┐",  // B8
    "└", "┴", "┬",  "├", "─",  "┼", "╞", "╟",  // C0
    "╚", "╔", "╩",  "╦", "╠",  "═", "╬", "╧",  // C8
    "╨", "╤", "╥",  "╙", "╘",  "╒", "╓", "╫",  // D0
    "╪", "┘", "┌",  "█", "▄",  "▌", "▐", "▀",  // D8
    "α", "ß", "Γ",  "π", "Σ",  "σ", "µ", "τ",  // E0
    "Φ", "Θ", "Ω",  "δ", "∞",  "φ", "ε", "∩",  // E8
    "≡", "±", "≥",  "≤", "⌠",  "⌡", "÷", "≈",  // F0
    "°", "∙", "·",  "√", "ⁿ",  "²", "■", " ",  // F8
};

// The nearest ASCII to the glyphs of 0-31 and of 128-255; 32-126 are ASCII already, and
// 127, a house, is nearest a caret.
constexpr std::string_view kAsciiLow = " oo****o#o#oo***><|!PS_|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--//!<>"   // A0
    ".:#|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFOOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

}  // namespace

const char* Glyph(std::uint8_t code) { return kGlyphs[code]; }

char Ascii(std::uint8_t code) {
    if (code < 32) return kAsciiLow[code];
    if (code < 127) return static_cast<char>(code);
    if (code == 127) return '^';
    return kAsciiHigh[code - 128];
}

}  // namespace cp437

namespace cp437 {

namespace {

// Decodes one UTF-8 sequence at `i`; a malformed byte counts as one character.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b < 0x80 || (b & 0xC0) == 0x80) return b < 0x80 ? b : 0xFFFD;
    char32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

char32_t GlyphCodePoint(std::uint8_t code) {
    std::size_t i = 0;
    std::string_view g = Glyph(code);
    return NextCodePoint(g, i);
}

}  // namespace

std::string FromUtf8(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        char byte = '?';
        for (int code = 1; code < 256; ++code) {
            if (code >= 32 && code < 127) continue;
            if (GlyphCodePoint(static_cast<std::uint8_t>(code)) == cp) {
                byte = static_cast<char>(code);
                break;
            }
        }
        out += byte;
    }
    return out;
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto code = static_cast<std::uint8_t>(c);
        if (code < 0x80) out += c;
        else out += Glyph(code);
    }
    return out;
}

}  // namespace cp437
