// Key decoder: the bytes a terminal sends for a key press, as the BIOS key word a PC
// keyboard would have put in its buffer.  A pure parser over the bytes read so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace termkeys {

enum class Kind {
    Key,         // `word` is a BIOS key word (low byte character, high byte scan code)
    ScrollLock,  // F12: the emulated Scroll Lock key, no key word
    Ignored,     // a complete sequence that stands for no PC key (focus report, F11, ...)
    NeedMore,    // the bytes may be the start of a longer sequence: wait for more
    Overlong,    // a sequence longer than any key, its end not yet come: `Used` bytes are
                 // dropped, and the rest of it with them as it comes (SequenceRest)
};

struct Decoded {
    Kind Type = Kind::NeedMore;
    std::uint16_t Word = 0;
    std::size_t Used = 0;  // bytes consumed (0 only with NeedMore)
};

// Decodes the first key of `bytes` (not empty).  `final` says no more bytes follow soon
// (the lone-Esc timeout has passed), so a partial sequence is decided now: Esc alone is
// the Esc key, Esc and one byte is Alt with that key, anything longer is plain keys.
Decoded Decode(std::string_view bytes, bool final);

// After Overlong: how many of `bytes` still belong to that sequence.  `ended` says whether
// its end is among them (its final byte, or a byte no sequence holds, which is left).
std::size_t SequenceRest(std::string_view bytes, bool& ended);

}  // namespace termkeys
