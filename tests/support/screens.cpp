// Snapshot texts for program tests.
#include "screens.h"

namespace screens {

namespace {

// The words after "cursor " in a snapshot's header: "COL,ROW SHAPE".
std::string CursorWords(const progtest::Snapshot& s) {
    std::size_t at = s.header.find("cursor ");
    // Skips the 7 characters of "cursor ": "mode 3 cursor 1,3 hidden" gives "1,3 hidden".
    return at == std::string::npos ? std::string() : s.header.substr(at + 7);
}

}  // namespace

std::string Cursor(const progtest::Snapshot& s) {
    std::string words = CursorWords(s);
    // Without a blank, find returns npos and all the words are kept.
    return words.substr(0, words.find(' '));
}

std::string CursorShape(const progtest::Snapshot& s) {
    std::string words = CursorWords(s);
    std::size_t blank = words.find(' ');
    return blank == std::string::npos ? std::string() : words.substr(blank + 1);
}

// The header is left out, so snapshots that differ only in mode or cursor give the same text.
std::string Cells(const progtest::Snapshot& s) {
    std::string all;
    for (const auto& r : s.rows) all += r + "\n";
    for (const auto& a : s.attrs) all += a + "\n";
    return all;
}

// The label and the end marker are left out, which makes this the body form of a snapshot.
std::string Whole(const progtest::Snapshot& s) {
    std::string all = s.header + "\n";
    for (const auto& r : s.rows) all += r + "\n";
    all += "=== attributes\n";
    for (const auto& a : s.attrs) all += a + "\n";
    return all;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Line(const progtest::Snapshot& s, int row, int col, int count) {
    return Trimmed(s.Text(row, col, count));
}

// Takes a string because a UTF-8 glyph may need several bytes.
std::string Repeat(const std::string& glyph, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
}

// The width counts bytes, not glyphs. A longer string comes back uncut, and the comparison keeps
// the unsigned subtraction from wrapping.
std::string Pad(const std::string& s, std::size_t width) {
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

}  // namespace screens
