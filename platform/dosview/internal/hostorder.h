// Host names in the order a listing keeps them: ascending by bytes, unsigned, a name that
// begins another before it.
#pragma once

#include <vector>

#include "dirnames.h"

namespace platform {

// Sorts the names by their bytes.  A directory of a hundred thousand names sharing a long
// prefix costs a few passes over them: the bytes every name starts with are skipped, and
// large directories are sorted by eight bytes at a time.
void SortByHost(std::vector<RawName>& names);

// Takes now what the next SortByHost on this thread, of at most `count` names, asks the
// allocator for, so that the sort itself asks nothing: one beside a helper thread must not
// run out of memory while the helper works on the walk's data.
void TakeSortRoom(std::size_t count);

}  // namespace platform
