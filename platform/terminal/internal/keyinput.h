// The terminal's input on its way to the keyboard buffer: the bytes read and not yet
// decided (a key's sequence may come split across reads) and the keys they make, typed
// ahead.  A started sequence is decided once no byte has come for the Esc delay, so that
// a lone Esc is told from the start of an arrow's bytes.  Times are the caller's clock, in
// microseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "typeahead.h"

namespace keyinput {

struct Input {
    std::uint64_t EscDelayUs = 0;
    std::string Pending;  // bytes read but not yet turned into keys, from `Head` on
    std::size_t Head = 0;
    bool InOverlong = false;  // the bytes decoded so far end inside an overlong sequence
    std::uint64_t LastByteUs = 0;
    typeahead::Queue Typed;  // keys decoded, waiting for room in the keyboard buffer
};

// `bytes` read at `nowUs`: the keys they complete join `Typed`.
void Arrived(Input& in, std::string_view bytes, std::uint64_t nowUs);
// At `nowUs`, once the Esc delay has passed since the last byte, a sequence started is
// decided: its bytes join `Typed` as keys.
void Decide(Input& in, std::uint64_t nowUs);
// How long to wait for more bytes at `nowUs`: until a started sequence must be decided,
// else `otherwise` (-1: no limit).
int WaitMs(const Input& in, std::uint64_t nowUs, int otherwise);

}  // namespace keyinput
