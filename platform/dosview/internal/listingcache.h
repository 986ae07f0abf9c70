// The cache of recent listings, as the other files of the DOS view see it: a listing's slot,
// and where the cache keeps one.  The slots themselves, the handles' generations and the
// counts of what the cache holds stay in listingcache.cpp.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dirnames.h"
#include "dosview.h"

namespace platform {

// One cached listing.  A slot is Used while it belongs to a directory, and Built while it
// holds that directory's entries; a search Holds it while it runs, so that its handle stays
// valid after the entries were given up.
struct Slot {
    bool Used = false;
    bool Built = false;
    bool Keyed = false;  // byKey is built
    std::uint32_t Generation = 0;
    std::uint32_t Holds = 0;
    std::uint64_t LastUse = 0;
    std::uint64_t Reading = 0;  // which reading the entries come from
    std::string Root;
    std::string HostPath;
    std::vector<std::unique_ptr<char[]>> Names;  // the host names, in blocks that never move
    std::vector<DosEntry> Entries;
    std::vector<std::uint32_t> ByKey;  // entry indices in key order, made at the first lookup
    std::uint32_t FirstHost = 0;       // entries from here on are in host-name order
    // The directory as it was when read, and a descriptor of it while the entries are
    // kept: their details are asked of the directory that was listed, not of a path.  One
    // given up to keep within the budget is opened again when an entry is asked of it.
    int Fd = -1;
    struct stat Own = {};  // the directory's own state at the last look
    bool Racy = false;
    // Of a racy listing: the names as the host gave them, in its order, so that a look
    // again can tell an unchanged directory by reading it, without building it anew.
    std::vector<RawName> ReadOrder;
    std::uint64_t CheckedAt = 0;  // CoarseMs of the last look at the directory
    // The key-wait epoch a listing read ahead beneath the root was taken in (0: read by the
    // walk): until the next key wait, the walk's searches take it as it is, without
    // opening the directory again.
    std::uint32_t ServesIn = 0;
};

struct WalkSearches;
// The searches noted (NoteSearch).
const WalkSearches& NotedSearches();

// A new number at every key wait (and at every change the view itself makes): a listing,
// and the state of an entry asked with it, serve as they are within the epoch they were
// read or asked in.
std::uint32_t KeyWaitEpoch();

// The slot of a handle with its entries in memory (read again when they were given up),
// or null for a handle no longer known.
Slot* SlotOf(ListingId id);

// The slot of (root, hostPath) when it holds its entries, else null: a walk has the
// listing of the directory it came down from at hand.
Slot* BuiltSlotOf(const std::string& root, const std::string& hostPath);

}  // namespace platform
