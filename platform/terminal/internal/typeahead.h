// Keys typed ahead: what the terminal sent and the PC's keyboard buffer has not yet taken,
// each with the time it came.  A key that cannot enter the buffer within about a second is
// dropped, as a PC drops keys typed into a full buffer, so that a paste into a program that
// does not keep up never holds back the keys typed after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace typeahead {

enum class What : std::uint8_t { Key, ScrollLock };

struct Typed {
    What Kind = What::Key;
    std::uint16_t Word = 0;  // the BIOS key word of a key
    std::uint64_t AtUs = 0;  // when it came
};

struct Queue {
    std::deque<Typed> Items;  // oldest first
};

void Add(Queue& q, const Typed& typed);

// The next one that may go on at `nowUs`, taken from the queue: a key when the keyboard
// buffer has `room`, a Scroll Lock toggle once `empty` says the keys before it have been
// read.  What has waited longer than the limit is dropped on the way.
bool Take(Queue& q, std::uint64_t nowUs, bool room, bool empty, Typed& out);

}  // namespace typeahead
