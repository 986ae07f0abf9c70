// The listing cache's table of slots, handed out by generation and found by path.
#include "listingslots.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "layercheck.h"
#include "viewlimits.h"

namespace platform {

namespace {

struct SlotTable {
    std::vector<Slot> Slots;
    std::vector<std::uint32_t> FreeSlots;
    std::unordered_map<std::string, std::uint32_t> ByPath;  // root, NUL, host path
    std::array<std::uint32_t, 4> LastSlots{kMaxSlots, kMaxSlots, kMaxSlots, kMaxSlots};  // opened last
    std::uint64_t Clock = 0;
};
SlotTable table;

void MakeKey(const std::string& root, const std::string& hostPath, std::string& key) {
    key.assign(root).append(1, '\0').append(hostPath);
}

}  // namespace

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

std::uint32_t OldestSlot() {
    std::uint32_t oldest = 0;
    for (std::uint32_t i = 1; i < table.Slots.size(); ++i)
        if (table.Slots[i].LastUse < table.Slots[oldest].LastUse) oldest = i;
    return oldest;
}

std::uint32_t ClaimSlot(std::uint32_t index, const std::string& root, const std::string& hostPath,
                        std::string& key) {
    Slot& s = table.Slots[index];
    s.Used = true;
    s.Holds = 0;
    s.Root = root;
    s.HostPath = hostPath;
    s.LastUse = NextUse();
    if (key.empty()) MakeKey(root, hostPath, key);
    table.ByPath.emplace(std::move(key), index);
    return index;
}

void ReleaseSlot(std::uint32_t index) {
    Slot& s = table.Slots[index];
    table.ByPath.erase(s.Root + '\0' + s.HostPath);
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
    index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= table.Slots.size()) return false;
    const Slot& s = table.Slots[index];
    return s.Used && s.Generation == (static_cast<std::uint32_t>(id) >> kSlotBits);
}

std::uint32_t FindSlot(const std::string& root, const std::string& hostPath, std::string& key) {
    for (std::uint32_t index : table.LastSlots) {
        if (index >= table.Slots.size()) continue;
        const Slot& s = table.Slots[index];
        if (s.Used && s.HostPath == hostPath && s.Root == root) return index;
    }
    MakeKey(root, hostPath, key);
    auto it = table.ByPath.find(key);
    return it == table.ByPath.end() ? kMaxSlots : it->second;
}

std::uint32_t SlotByPath(const std::string& root, const std::string& hostPath) {
    auto it = table.ByPath.find(root + '\0' + hostPath);
    return it == table.ByPath.end() ? kMaxSlots : it->second;
}

void OpenedLast(std::uint32_t index) {
    auto& last = table.LastSlots;
    auto at = std::find(last.begin(), last.end(), index);
    if (at == last.end()) at = last.end() - 1;
    std::rotate(last.begin(), at, at + 1);
    last[0] = index;
}

void ForgetOpenedLast() { table.LastSlots.fill(kMaxSlots); }

void CheckSlotTable() {
    LAYER_CHECK(table.FreeSlots.size() <= table.Slots.size() && table.Slots.size() <= kMaxSlots);
}

}  // namespace platform
