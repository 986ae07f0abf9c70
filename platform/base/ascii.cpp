// ASCII case and word comparison.
#include "ascii.h"

namespace ascii {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The cast to char picks the inline overload; without it this function would call itself without
// end.
std::uint8_t Upper(std::uint8_t c) { return static_cast<std::uint8_t>(Upper(static_cast<char>(c))); }

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Upper(c);
    return out;
}

bool IsLetter(char c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool SameWord(std::string_view a, std::string_view b) {
    // Equal lengths let one index serve both words below; two empty words count as the same.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

}  // namespace ascii
