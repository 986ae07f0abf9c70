// Reading a directory into a listing: the directory opened from the drive's root, its
// names read, sorted and given their 8.3 names; and a directory read again to tell
// whether it still holds the names it held.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dirnames.h"
#include "viewlimits.h"
#include "dosview.h"
#include "listingcache.h"
#include "readahead.h"

namespace platform {

// The directory `hostPath` of a drive, opened from the root down: 0 with its descriptor
// and its state, or the DOS error 3 (also for a pseudo file system's root), 4 (no
// descriptor to be had) or 5.
int OpenDirectory(const std::string& root, const std::string& hostPath, int& fd, struct stat& st);

// Every name of the directory, kept in `names`; 0 or the DOS error of a directory the
// host does not let us read.
int ReadNames(int fd, NameBlocks& names, std::vector<RawName>& raw);

// The slot's entries (it holds none) made from the names as the host gave them: "." and
// ".." below the root, then the names in host byte order with their DOS names and keys.
// The names' blocks pass to the slot; `raw` is used up.
void FillEntries(Slot& s, NameBlocks& block, std::vector<RawName>& raw);

// Keeps the state `st` the host gave of the entry, asked within the key-wait epoch `epoch`.
void KeepEntryState(DosEntry& e, const struct stat& st, std::uint32_t epoch);

// Whether the directory open as `fd` holds exactly the names (and types) of the reading
// in `order`, in the same order.
bool SameNames(int fd, const std::vector<RawName>& order);

// The directories of the listing from `from` on that a walk enters, in its order, until
// `out` holds `most`; whether one is a pseudo file system's root the reader asks of it,
// unless its entry tells already.
void AddWalked(const Slot& s, std::uint32_t from, std::vector<AheadDir>& out,
               std::size_t most = SIZE_MAX);

// The index of the listing's entries by key (once).
void KeyListing(Slot& s);

// The searches the program made in the directories of its walk (the template and the
// search attribute of each, the latest last): a reader ahead of the walk asks the states
// of the entries they return.
struct WalkSearches {
    std::size_t Count = 0;
    char Templ[kWalkSearches][kKeyLength] = {};
    std::uint8_t Attr[kWalkSearches] = {};
};

// The entry table of a listing the walk gave up kept on this thread for the next listing
// MakeListing makes (within kSpareBlocks, one of at most kSpareEntries only); `entries` is emptied.
void RecycleEntries(std::vector<DosEntry>& entries);

// The slot's listing (its Root, HostPath and Own set, no entries yet) made whole from the
// directory open as `fd`, on a thread reading ahead of the walk: its names read, sorted,
// given their DOS names and keys, and the state of each entry one of `searches` returns
// asked of the directory, kept for the key-wait epoch `epoch`.  False when its names
// cannot be read; `bytes` what its names and entries take.
bool MakeListing(int fd, std::vector<char>& buffer, std::uint32_t epoch, const WalkSearches& searches,
                 Slot& s, std::size_t& bytes);

// Where a walk that came down to the slot's directory goes next: into its subdirectories
// (`below` of them), then on to those after it in its parent's listing.  Nothing when the
// parent is not at hand, as no walk came down here.
std::vector<AheadDir> WalkCourse(const Slot& s, std::size_t& below);

}  // namespace platform
