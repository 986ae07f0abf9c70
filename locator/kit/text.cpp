// Text helpers of the console kit: trimming, the path separator and code page 437 upper case.
#include "text.h"

#include <array>

namespace {

constexpr std::uint8_t kFirstAccented = 0x81;

// Upper case of 81h to A7h, one entry a code.  Accented vowels without a capital of their
// own in code page 437 become the plain letter.
constexpr std::array<std::uint8_t, 39> kAccentedUpper = {
    0x9A,  // 81 u diaeresis
    0x90,  // 82 e acute
    0x41,  // 83 a circumflex
    0x8E,  // 84 a diaeresis
    0x41,  // 85 a grave
    0x8F,  // 86 a ring
    0x80,  // 87 c cedilla
    0x45,  // 88 e circumflex
    0x45,  // 89 e diaeresis
    0x45,  // 8A e grave
    0x49,  // 8B i diaeresis
    0x49,  // 8C i circumflex
    0x49,  // 8D i grave
    0x8E,  // 8E A diaeresis
    0x8F,  // 8F A ring
    0x90,  // 90 E acute
    0x92,  // 91 ae
    0x92,  // 92 AE
    0x4F,  // 93 o circumflex
    0x99,  // 94 o diaeresis
    0x4F,  // 95 o grave
    0x55,  // 96 u circumflex
    0x55,  // 97 u grave
    0x59,  // 98 y diaeresis
    0x99,  // 99 O diaeresis
    0x9A,  // 9A U diaeresis
    0x9B,  // 9B cent
    0x9C,  // 9C pound
    0x9D,  // 9D yen
    0x9E,  // 9E peseta
    0x9F,  // 9F florin
    0x41,  // A0 a acute
    0x49,  // A1 i acute
    0x4F,  // A2 o acute
    0x55,  // A3 u acute
    0xA5,  // A4 n tilde
    0xA5,  // A5 N tilde
    0x41,  // A6 feminine ordinal
    0x4F,  // A7 masculine ordinal
};

bool IsBlankOrControl(std::uint8_t c) { return c <= 32; }

}  // namespace

String TrimLeading(String s) {
    std::size_t n = 0;
    while (n < s.Length() && IsBlankOrControl(s.At(n))) ++n;
    s.Delete(1, n);
    return s;
}

String TrimTrailing(String s) {
    while (!s.Empty() && IsBlankOrControl(s.Last())) s.SetLength(s.Length() - 1);
    return s;
}

String AddBackslash(String s) {
    if (s.Empty() || s.Last() == ':' || s.Last() == '\\') return s;
    s += '\\';
    return s;
}

std::uint8_t UpCaseChar(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x20);
    if (c >= kFirstAccented && c < kFirstAccented + kAccentedUpper.size())
        return kAccentedUpper[c - kFirstAccented];
    return c;
}

String UpCaseString(String s) {
    for (std::size_t i = 0; i < s.Length(); ++i) s[i] = static_cast<char>(UpCaseChar(s.At(i)));
    return s;
}
