// Keys typed ahead: taken in the order typed while the keyboard buffer has room, a Scroll
// Lock toggle only once the buffer is empty, and whatever has waited longer than the limit
// dropped on the way.
#include "typeahead.h"

#include <gtest/gtest.h>

#include "termlimits.h"

namespace {

using typeahead::Typed;
using typeahead::What;

Typed Key(std::uint16_t word, std::uint64_t at) { return {What::Key, word, at}; }

// What the queue gives at `now` with the buffer as given; 0 for nothing, 1 for Scroll Lock.
int Next(typeahead::Queue& q, std::uint64_t now, bool room, bool empty) {
    Typed t;
    if (!typeahead::Take(q, now, room, empty, t)) return 0;
    return t.Kind == What::ScrollLock ? 1 : t.Word;
}

TEST(TypeAhead, KeysWaitForRoomAndNoLongerThanTheLimit) {
    typeahead::Queue q;
    typeahead::Add(q, Key('a', 0));
    typeahead::Add(q, Key('b', 0));
    typeahead::Add(q, {What::ScrollLock, 0, 0});
    typeahead::Add(q, Key('c', 600000));
    EXPECT_EQ(Next(q, 10, false, false), 0);  // the buffer is full
    EXPECT_EQ(Next(q, 10, true, false), 'a');
    EXPECT_EQ(Next(q, 10, true, false), 'b');
    EXPECT_EQ(Next(q, 10, true, false), 0);  // Scroll Lock waits for the keys before it
    EXPECT_EQ(Next(q, 10, true, true), 1);
    EXPECT_EQ(Next(q, 1500000, true, true), 'c');  // 0.9 s after it came

    typeahead::Add(q, Key('d', 0));
    typeahead::Add(q, Key('e', 900000));
    EXPECT_EQ(Next(q, termlimits::kKeyDropUs, true, true), 'd');  // just in time
    EXPECT_EQ(Next(q, 1900001, false, false), 0);
    EXPECT_EQ(Next(q, 1900001, true, true), 0);  // 'e' waited too long: gone
    EXPECT_TRUE(q.Items.empty());
}

// A flood larger than the queue keeps its newest keys, so that what is typed after it
// still comes.
TEST(TypeAhead, AFloodKeepsTheNewestKeys) {
    typeahead::Queue q;
    for (std::size_t i = 0; i < termlimits::kTypeAheadKeys + 10; ++i)
        typeahead::Add(q, Key(static_cast<std::uint16_t>(i), 0));
    EXPECT_EQ(q.Items.size(), termlimits::kTypeAheadKeys);
    EXPECT_EQ(Next(q, 0, true, true), 10);
}

}  // namespace
