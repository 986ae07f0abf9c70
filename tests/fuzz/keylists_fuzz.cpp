// The installer's packed key lists: unpacking reads nothing past a list's 300 bytes,
// unpack -> pack -> unpack gives the same table, a packed list always ends in a 0 byte,
// and the size reported is the room the entries need.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "commands.h"
#include "fuzzcheck.h"

namespace {

struct Sequences {
    ShortString<6> primary[kListedSlots];
    ShortString<6> secondary[kListedSlots];
};

Sequences Take() {
    Sequences s;
    for (int slot = 0; slot < kListedSlots; ++slot) {
        s.primary[slot] = CommandTable[slot].Primary.Sequence;
        s.secondary[slot] = CommandTable[slot].Secondary.Sequence;
    }
    return s;
}

bool Same(const Sequences& a, const Sequences& b) {
    for (int slot = 0; slot < kListedSlots; ++slot)
        if (a.primary[slot].View() != b.primary[slot].View() ||
            a.secondary[slot].View() != b.secondary[slot].View())
            return false;
    return true;
}

// The room one list needs: a length byte and the bytes of each entry (no key: 2 bytes),
// as a 1-based next free position.
int Room(const Sequences& s, bool primary) {
    int next = 1;
    for (int slot = 0; slot < kListedSlots; ++slot) {
        const ShortString<6>& q = primary ? s.primary[slot] : s.secondary[slot];
        next += 1 + (q.Empty() ? 1 : static_cast<int>(q.Length()));
    }
    return next;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each list on the heap by itself, so that AddressSanitizer sees a read past its end.
    std::unique_ptr<KeyList> secondary(new KeyList{}), primary(new KeyList{});
    std::size_t half = size / 2;
    std::memcpy(secondary->data(), data, half < kKeyListSize ? half : kKeyListSize);
    std::size_t rest = size - half;
    std::memcpy(primary->data(), data + half, rest < kKeyListSize ? rest : kKeyListSize);

    InitCommandTable();
    UnpackKeyLists(*secondary, *primary);
    const Sequences first = Take();

    std::unique_ptr<KeyList> s2(new KeyList{}), p2(new KeyList{});
    std::int16_t packed = 0;
    PackKeyLists(*s2, *p2, packed);
    const int needS = Room(first, false), needP = Room(first, true);
    FUZZ_CHECK(packed == (needS > needP ? needS : needP),
               "the size is the room the larger list needs");
    FUZZ_CHECK((*s2)[kKeyListSize - 1] == 0 && (*p2)[kKeyListSize - 1] == 0,
               "a packed list ends in a 0 byte");
    if (packed > static_cast<std::int16_t>(kKeyListSize)) return 0;

    InitCommandTable();
    UnpackKeyLists(*s2, *p2);
    FUZZ_CHECK(Same(first, Take()), "unpack, pack and unpack give the same table");

    std::unique_ptr<KeyList> s3(new KeyList{}), p3(new KeyList{});
    std::int16_t again = 0;
    PackKeyLists(*s3, *p3, again);
    FUZZ_CHECK(again == packed && *s3 == *s2 && *p3 == *p2,
               "packing a table twice gives the same lists");
    return 0;
}
