// The characters of a key script's quoted texts: as written in UTF-8, each one a code page
// 437 byte, or an escape (\" \\ \e \t \r \n \xHH).  A text is checked as it is parsed and
// kept as written; its bytes are decoded again each time it is typed or looked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scriptscan.h"

namespace keyscript {

// A quoted text from its opening quote, where the parser stands, through its closing one,
// checked: how many characters it holds.  A text of `keys` has no key of code 0, which is
// refused where it stands.  A text still open at the end of what was read goes on, at the
// next parse, where its last whole character ended, so that a long one is not decoded
// again at every read.
bool Quoted(Parser& p, bool keys, std::size_t& characters);

// The character of a text that starts at `at` in `s` as its byte, `at` moved past it;
// false at a fault.
bool DecodeAt(std::string_view s, std::size_t& at, std::uint8_t& code);
// Where the text that starts at `at` ends: at its closing quote.
std::size_t TextEnd(std::string_view s, std::size_t at);

}  // namespace keyscript
