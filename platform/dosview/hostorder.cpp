// Host names sorted by their bytes: eight bytes at a time by a radix sort in large
// directories, past the bytes the names share; by comparison in small ones.
#include "hostorder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace platform {

namespace {

// Below this many names a comparison sort costs less than the radix sort's passes.
constexpr std::size_t kRadixFrom = 256;
constexpr std::size_t kKeyBytes = 8;

// A name, by its index, with its next eight bytes from some depth on as a big-endian
// integer, zero past its end: integers compare as those bytes do.  Twelve bytes, not
// sixteen: the sort's table of a large directory is a quarter smaller.
struct __attribute__((packed, aligned(4))) Keyed {
    std::uint64_t Key;
    std::uint32_t Index;
};

// Whether `a` sorts before `b`, both sharing their first `depth` bytes.
bool Before(const RawName& a, const RawName& b, std::size_t depth) {
    // Byte by byte: past the shared bytes names differ within a few.
    const std::size_t n = std::min(a.Length, b.Length);
    for (std::size_t k = depth; k < n; ++k)
        if (a.At[k] != b.At[k])
            return static_cast<unsigned char>(a.At[k]) < static_cast<unsigned char>(b.At[k]);
    return a.Length < b.Length;
}

// How many bytes every one of `n` names shares, all sharing their first `depth`: the
// names as `nameOf(i)` gives them.
template <typename NameOf>
std::size_t SharedBytes(std::size_t n, std::size_t depth, NameOf nameOf) {
    const RawName& first = nameOf(0);
    std::size_t shared = first.Length;
    for (std::size_t i = 1; i < n && shared > depth; ++i) {
        const RawName& r = nameOf(i);
        const std::size_t limit = std::min<std::size_t>(shared, r.Length);
        if (std::memcmp(r.At + depth, first.At + depth, limit - depth) == 0) {
            shared = limit;
            continue;
        }
        shared = static_cast<std::size_t>(
            std::mismatch(r.At + depth, r.At + limit, first.At + depth).first - r.At);
    }
    return shared;
}

std::uint64_t KeyAt(const RawName& r, std::size_t depth) {
    std::uint64_t key = 0;
    if (depth < r.Length) std::memcpy(&key, r.At + depth, std::min(kKeyBytes, r.Length - depth));
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    return key;
}

// Sorts a[0..n) by key through `spare`, as large: one pass counts the values of every
// byte, then one stable pass a byte, least significant first, skips a byte all keys share.
void SortByKey(Keyed* a, Keyed* spare, std::size_t n) {
    std::array<std::array<std::uint32_t, 256>, kKeyBytes> counts{};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < kKeyBytes; ++b) ++counts[b][(a[i].Key >> (8 * b)) & 0xFF];
    Keyed* from = a;
    Keyed* to = spare;
    for (std::size_t b = 0; b < kKeyBytes; ++b) {
        std::array<std::uint32_t, 256>& at = counts[b];
        const unsigned shift = static_cast<unsigned>(8 * b);
        if (at[(a[0].Key >> shift) & 0xFF] == n) continue;
        std::uint32_t next = 0;
        for (std::uint32_t& c : at) next += std::exchange(c, next);
        for (std::size_t i = 0; i < n; ++i) to[at[(from[i].Key >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + n, a);
}

void SortRun(const RawName* names, Keyed* a, Keyed* spare, std::size_t n, std::size_t depth);

// The table the next large sort on this thread works in, when taken before it, for so many
// names.
thread_local std::unique_ptr<Keyed[]> room;
thread_local std::size_t roomFor = 0;

// Names of a run whose eight bytes from `depth` on are the same: one ending within them
// begins every other one, so those come first, shortest first; the rest share the eight.
void SortSameKey(const RawName* names, Keyed* a, Keyed* spare, std::size_t n, std::size_t depth) {
    Keyed* longer = std::partition(a, a + n, [&](const Keyed& k) {
        return names[k.Index].Length < depth + kKeyBytes;
    });
    std::sort(a, longer, [&](const Keyed& x, const Keyed& y) {
        return names[x.Index].Length < names[y.Index].Length;
    });
    SortRun(names, longer, spare + (longer - a), static_cast<std::size_t>(a + n - longer),
            depth + kKeyBytes);
}

// Sorts a[0..n), names that share their first `depth` bytes.
void SortRun(const RawName* names, Keyed* a, Keyed* spare, std::size_t n, std::size_t depth) {
    if (n < kRadixFrom) {
        std::sort(a, a + n, [&](const Keyed& x, const Keyed& y) {
            return Before(names[x.Index], names[y.Index], depth);
        });
        return;
    }
    depth = SharedBytes(n, depth, [&](std::size_t i) -> const RawName& { return names[a[i].Index]; });
    for (std::size_t i = 0; i < n; ++i) a[i].Key = KeyAt(names[a[i].Index], depth);
    SortByKey(a, spare, n);
    for (std::size_t i = 0; i < n;) {
        std::size_t end = i + 1;
        while (end < n && a[end].Key == a[i].Key) ++end;
        if (end - i > 1) SortSameKey(names, a + i, spare + i, end - i, depth);
        i = end;
    }
}

// Puts the names where `order` says (order[k].Index the one for place k) without a second
// table of names: one cycle of places at a time, each place marked done in `order`.
void Permute(std::vector<RawName>& names, Keyed* order) {
    constexpr std::uint32_t kPlaced = 0xFFFFFFFF;
    for (std::size_t start = 0; start < names.size(); ++start) {
        if (order[start].Index == kPlaced) continue;
        const RawName first = names[start];
        std::size_t at = start;
        for (;;) {
            const std::uint32_t from = order[at].Index;
            order[at].Index = kPlaced;
            if (from == start) break;
            names[at] = names[from];
            at = from;
        }
        names[at] = first;
    }
}

}  // namespace

void SortByHost(std::vector<RawName>& names) {
    const std::size_t n = names.size();
    if (n < 2) return;
    if (n < kRadixFrom) {
        const std::size_t shared =
            SharedBytes(n, 0, [&](std::size_t i) -> const RawName& { return names[i]; });
        std::sort(names.begin(), names.end(),
                  [shared](const RawName& a, const RawName& b) { return Before(a, b, shared); });
        return;
    }
    TakeSortRoom(n);
    std::unique_ptr<Keyed[]> order = std::move(room);  // the second half the radix sort's spare
    for (std::size_t i = 0; i < n; ++i) order[i].Index = static_cast<std::uint32_t>(i);
    SortRun(names.data(), order.get(), order.get() + n, n, 0);
    Permute(names, order.get());
    roomFor = 0;
}

void TakeSortRoom(std::size_t count) {
    if (count < kRadixFrom || roomFor >= count) return;
    room.reset(new Keyed[2 * count]);
    roomFor = count;
}

}  // namespace platform
