// The listing cache's table of slots: where each listing lives, the handle a search holds of
// it (its slot's index and generation, so that a handle outlived by its slot is told from
// the slot's next use), and the way from a directory's path to its slot.  What a slot holds,
// and when it gives its entries up, is the cache's (listingcache.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dosview.h"
#include "listingcache.h"

namespace platform {

// What a slot is found by: a hash of its root and host path.  kNoKey: not made yet.
using PathKey = std::uint64_t;
constexpr PathKey kNoKey = 0;

// Every slot made so far, free or in use, by index.
std::vector<Slot>& AllSlots();

// The states a slot may be in: free (nothing kept), Used by a directory without its
// entries (a search holds it), or Built, holding entries and perhaps a descriptor.
void CheckSlot(const Slot& s);

// A free slot's index, made when the table has room; kMaxSlots when every slot is in use.
std::uint32_t TakeFreeSlot();

// The slot in use that was used least recently, to give way when the table is full.
std::uint32_t OldestSlot();

// A slot taken for (root, hostPath), known by that path from now on; `key` is made when
// FindSlot did not make it.
std::uint32_t ClaimSlot(std::uint32_t index, const std::string& root, const std::string& hostPath,
                        PathKey& key);

// The slot, its entries given up, goes back to the free ones: its handles are no longer
// known.
void ReleaseSlot(std::uint32_t index);

// A new number for each use, to tell the least recently used.
std::uint64_t NextUse();

ListingId IdOf(std::uint32_t index);

// Whether a handle is of a slot in use by the same generation, and that slot's index.
bool Known(ListingId id, std::uint32_t& index);

// The slot of (root, hostPath), looked for first where the last opens were: a search names
// the directory it searched a moment ago again.  kMaxSlots when it has none; `key` is then
// the path's key, for ClaimSlot.
std::uint32_t FindSlot(const std::string& root, const std::string& hostPath, PathKey& key);

// The slot of (root, hostPath), or kMaxSlots.
std::uint32_t SlotByPath(const std::string& root, const std::string& hostPath);

// Notes a slot as opened last, for FindSlot.
void OpenedLast(std::uint32_t index);

// The last opens are forgotten (the slots were all freed).
void ForgetOpenedLast();

// The table's own counts are within its bounds.
void CheckSlotTable();

}  // namespace platform
