// What program tests read from a snapshot: the cursor, rows of text, the whole screen as
// one text for comparing, and the padding the expected rows are built with.
#pragma once

#include <cstddef>
#include <string>

#include "progrun.h"

namespace screens {

// "COL,ROW" of the cursor, and its shape ("underline", "block", "hidden").
std::string Cursor(const progtest::Snapshot& s);
std::string CursorShape(const progtest::Snapshot& s);
// The screen's glyphs and attributes, with its mode and cursor, as one text.
std::string Whole(const progtest::Snapshot& s);
// The glyphs and attributes alone: two screens that differ only in the cursor are equal.
std::string Cells(const progtest::Snapshot& s);
// The text without its trailing blanks.
std::string Trimmed(std::string s);
// A row's text from a column on, trailing blanks cut.
std::string Line(const progtest::Snapshot& s, int row, int col = 1, int count = 80);
// `n` copies of a glyph (UTF-8).
std::string Repeat(const std::string& glyph, int n);
// The text padded with blanks to `width` bytes.
std::string Pad(const std::string& s, std::size_t width);

}  // namespace screens
