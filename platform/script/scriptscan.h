// Where a parse of a key script stands in its source, as far as it has been read: the
// byte tests, the gaps between tokens and the first fault with its line.  While more may
// come (`Final` false), a look past what was read leaves the token undecided (`Short`): it
// is parsed again once more has come.  Every other fault is decided where it stands, so
// the first bad token ends the reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "keyscript.h"

namespace keyscript {

// How far the text of a quote left undecided was found good.
struct CheckedText {
    std::size_t Quote = SIZE_MAX;  // where its opening quote stands
    std::size_t At = 0;            // where the first character not yet decoded stands
    std::size_t Characters = 0;    // how many it holds up to there
};

struct Parser {
    std::string_view S;
    std::size_t At = 0;
    std::uint64_t Line = 1;
    Script* Out = nullptr;
    std::string Error;
    bool Final = true;
    bool Short = false;
    CheckedText Checked;
};

// Whether the byte at `at` has been read; looking past what was read, while more may come,
// leaves the token undecided.
bool Has(Parser& p, std::size_t at);
// Keeps the first fault, "line N: " and the pieces; false, for the caller to give back.
bool Fail(Parser& p, std::initializer_list<std::string_view> fault);

bool Space(char c);
// Skips blanks up to the end of the line.
void SkipSpaces(Parser& p);
// Skips blanks, line ends and comments up to the next token.  A comment that runs into the
// end of what was read leaves the parser at its "#", undecided.
void SkipGap(Parser& p);
// The token that starts here, up to the next blank, for a message: its first bytes (cut at
// a character's start) and "..." when it is longer.
std::string TokenHere(Parser& p);

}  // namespace keyscript
