// A reader's side of reading ahead: one directory of the walk's course opened as a search
// would open it, beneath the drive's root and never through a link, and made into a whole
// listing, off the walking thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "aheadlisting.h"
#include "readahead.h"

namespace platform {

// Of a reader alone: its own descriptor of the root it reads below.
struct ReaderRoot {
    std::string Path;
    int Fd = -1;
};

// Makes the listing of `dir` below `root`, its descriptor closed when done; false when it
// is not one to read.
bool ReadOne(ReaderRoot& r, const std::string& root, const AheadDir& dir, std::vector<char>& buffer,
             std::uint32_t epoch, const WalkSearches& searches, AheadListing& out);

}  // namespace platform
