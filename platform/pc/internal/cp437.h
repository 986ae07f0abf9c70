// The PC's character set: code page 437 bytes as the Unicode glyphs a terminal can show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cp437 {

// UTF-8 text of the glyph for a code (0 is a blank, 255 a no-break space).
const char* Glyph(std::uint8_t code);
// The nearest ASCII character (32 to 126) to a code's glyph, for a terminal that shows
// nothing else: letters without their accents, frames of + - = |, shades of . : #.
char Ascii(std::uint8_t code);
// Host text (UTF-8) as code page 437 bytes; a character without a 437 code becomes "?".
// Control characters below 32 pass through as themselves.
std::string FromUtf8(std::string_view utf8);
// Code page 437 text as UTF-8 for the host: bytes 128 and up as their glyphs, the rest
// (ASCII and control characters) as themselves.
std::string ToUtf8(std::string_view text);

}  // namespace cp437
