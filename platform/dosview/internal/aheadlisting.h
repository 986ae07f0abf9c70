// What a reader ahead of the walk hands over, as the view's own files take it.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "listingcache.h"
#include "readahead.h"

namespace platform {

// A listing made ahead of the walk: the slot's contents (root, path, the directory's own
// state, entries in host order with their DOS names, keys and the states asked; no
// descriptor: the reader closed it), and when its names were read.
struct AheadListing {
    Slot Made;
    std::time_t ReadAt = 0;
    std::size_t Bytes = 0;  // of its names and entries
};

// Frees the entries, names and reading the slot's listing holds: once reading ahead runs,
// a reader frees them, off the walking thread, with the next it hands over.
void FreeOffWalk(Slot& s);

// Takes what was read ahead of `path` below `root`, waiting while it is being read, and
// drops what was read ahead before it (the walk has gone past it); false when nothing was.
bool TakeAhead(const std::string& root, const std::string& path, AheadListing& out);

}  // namespace platform
