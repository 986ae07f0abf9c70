// The listing cache's table of slots, handed out by generation and found by path.
#include "listingslots.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "layercheck.h"
#include "viewlimits.h"

namespace platform {

namespace {

// Keeps the slots in one vector that grows up to kMaxSlots and reuses the indices given back.
// TakeFreeSlot hands out an index, ClaimSlot ties it to a root and host path, and ReleaseSlot
// undoes both. Lookups try the slots opened last before they hash the paths and search ByPath.
// Callers hold an id made of index and generation; a release moves the generation on, so that
// Known refuses the old id.
struct SlotTable {
    std::vector<Slot> Slots;
    std::vector<std::uint32_t> FreeSlots;
    // By a hash of the root and the host path, told apart by the slots' own paths: no key
    // is made or freed as a walk comes to each directory.
    std::unordered_multimap<PathKey, std::uint32_t> ByPath;
    std::array<std::uint32_t, 4> LastSlots{kMaxSlots, kMaxSlots, kMaxSlots, kMaxSlots};  // opened last
    std::uint64_t Clock = 0;
};
SlotTable table;

PathKey MakeKey(const std::string& root, const std::string& hostPath) {
    const PathKey r = std::hash<std::string_view>{}(root);
    const PathKey h = std::hash<std::string_view>{}(hostPath);
    const PathKey key = h ^ (r + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2));
    // kNoKey means "not made yet" to ClaimSlot, so a hash that lands on it becomes 1; sharing a
    // key is harmless, as ByKey compares the paths.
    return key == kNoKey ? 1 : key;
}

// The slot in use of (root, hostPath) among those of `key`, or kMaxSlots.
std::uint32_t ByKey(PathKey key, const std::string& root, const std::string& hostPath) {
    auto [from, to] = table.ByPath.equal_range(key);
    for (auto it = from; it != to; ++it) {
        const Slot& s = table.Slots[it->second];
        if (s.HostPath == hostPath && s.Root == root) return it->second;
    }
    return kMaxSlots;
}

}  // namespace

// Taking a free slot may grow the vector and move the slots: a reference into it must not be kept
// across TakeFreeSlot.
std::vector<Slot>& AllSlots() { return table.Slots; }

void CheckSlot(const Slot& s) {
    LAYER_CHECK(s.Used || (!s.Built && s.Holds == 0));
    LAYER_CHECK(s.Built || (!s.Keyed && s.Fd < 0 && s.Entries.empty()));
}

std::uint32_t TakeFreeSlot() {
    if (!table.FreeSlots.empty()) {
        std::uint32_t i = table.FreeSlots.back();
        table.FreeSlots.pop_back();
        return i;
    }
    if (table.Slots.size() < kMaxSlots) {
        table.Slots.emplace_back();
        return static_cast<std::uint32_t>(table.Slots.size() - 1);
    }
    return kMaxSlots;
}

// Free slots are not skipped, so it suits a full table, where TakeFreeSlot has just failed.
std::uint32_t OldestSlot() {
    std::uint32_t oldest = 0;
    for (std::uint32_t i = 1; i < table.Slots.size(); ++i)
        if (table.Slots[i].LastUse < table.Slots[oldest].LastUse) oldest = i;
    return oldest;
}

std::uint32_t ClaimSlot(std::uint32_t index, const std::string& root, const std::string& hostPath,
                        PathKey& key) {
    Slot& s = table.Slots[index];
    s.Used = true;
    s.Holds = 0;
    s.Root = root;
    s.HostPath = hostPath;
    s.LastUse = NextUse();
    if (key == kNoKey) key = MakeKey(root, hostPath);
    table.ByPath.emplace(key, index);
    return index;
}

// The entries must be dropped first, as CheckSlot asks, and the paths still be those claimed,
// since the key is made again from them.
void ReleaseSlot(std::uint32_t index) {
    Slot& s = table.Slots[index];
    auto [from, to] = table.ByPath.equal_range(MakeKey(s.Root, s.HostPath));
    for (auto it = from; it != to; ++it)
        if (it->second == index) {
            table.ByPath.erase(it);
            break;
        }
    s.Used = false;
    s.Holds = 0;
    s.Generation = (s.Generation + 1) & kGenerationMask;
    CheckSlot(s);
    table.FreeSlots.push_back(index);
}

std::uint64_t NextUse() { return ++table.Clock; }

ListingId IdOf(std::uint32_t index) {
    return static_cast<ListingId>((table.Slots[index].Generation << kSlotBits) | index);
}

bool Known(ListingId id, std::uint32_t& index) {
    if (id < 0) return false;
    // Taking the index by mask needs kMaxSlots to be a power of two.
    index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= table.Slots.size()) return false;
    const Slot& s = table.Slots[index];
    return s.Used && s.Generation == (static_cast<std::uint32_t>(id) >> kSlotBits);
}

// On a hit among the last slots `key` stays as it was; on a miss there it is made, and ClaimSlot
// can use it again.
std::uint32_t FindSlot(const std::string& root, const std::string& hostPath, PathKey& key) {
    for (std::uint32_t index : table.LastSlots) {
        // Unfilled places hold kMaxSlots, which the table's size never exceeds, so they are
        // skipped here.
        if (index >= table.Slots.size()) continue;
        const Slot& s = table.Slots[index];
        if (s.Used && s.HostPath == hostPath && s.Root == root) return index;
    }
    key = MakeKey(root, hostPath);
    return ByKey(key, root, hostPath);
}

std::uint32_t SlotByPath(const std::string& root, const std::string& hostPath) {
    return ByKey(MakeKey(root, hostPath), root, hostPath);
}

void OpenedLast(std::uint32_t index) {
    auto& last = table.LastSlots;
    auto at = std::find(last.begin(), last.end(), index);
    if (at == last.end()) at = last.end() - 1;
    // With {7, 3, 9, 2}, opening 9 gives {9, 7, 3, 2}; opening 5 turns the last place to the front
    // and overwrites it: {5, 7, 3, 9}.
    std::rotate(last.begin(), at, at + 1);
    last[0] = index;
}

void ForgetOpenedLast() { table.LastSlots.fill(kMaxSlots); }

void CheckSlotTable() {
    LAYER_CHECK(table.FreeSlots.size() <= table.Slots.size() && table.Slots.size() <= kMaxSlots);
}

}  // namespace platform
