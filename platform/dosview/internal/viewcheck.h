// The DOS view's counters recounted from what they count, for the view's own checks and
// its tests: the listings the cache counts as built and the entries it counts against the
// slots that hold them, and the descriptors the budget counts against those the listings
// and the held root keep open.
#pragma once

#include <cstddef>

namespace platform {

struct ViewTally {
    std::size_t BuiltListings = 0, BuiltSlots = 0;         // counted, and slots that are Built
    std::size_t CachedEntries = 0, SlotEntries = 0;        // counted, and the Built slots' entries
    std::size_t HeldDescriptors = 0, OpenDescriptors = 0;  // counted, and the slots' and root's open
};
ViewTally TallyView();

// Checks that each count is what it counts (LAYER_CHECK: off in a Release build).
void CheckViewBalance();

}  // namespace platform
