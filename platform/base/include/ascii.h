// ASCII letters, as DOS names, settings and key names compare them: only a-z and A-Z
// change case; every other byte, code page 437's accented letters among them, stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ascii {

// Inline: every character of every listed name passes here.
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c);
std::uint8_t Upper(std::uint8_t c);
// The text with every ASCII letter upper-cased.
std::string Upper(std::string_view text);
bool IsLetter(char c);
bool IsDigit(char c);
// Whether two words are the same but for the case of their ASCII letters.
bool SameWord(std::string_view a, std::string_view b);

}  // namespace ascii
