// The printer's bytes going into a sink that may take them slowly or stop taking them (a
// command's pipe, a FIFO, a device).  A sink that takes no byte for the stall limit while
// the printer waits for it is a printer that is not ready, as a real one would time out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "monoclock.h"

namespace platform {

enum class Fed { All, Refused, Stalled };

// What else is read while the sink is full: the descriptor `*Fd` (looked at anew at each
// wait, as reading may close it; -1: none) and what to do when it can be read.
struct FeedWatch {
    const int* Fd = nullptr;
    void (*OnReadable)() = nullptr;
};

// Writes `s` from `done` on to the non-blocking descriptor `fd`, `done` counting what it
// took: Refused when a write failed (the error in errno), Stalled when the sink took no byte
// for the stall limit.  A fatal signal that comes while it waits ends the run there.
Fed FeedSink(int fd, std::string_view s, std::size_t& done, FeedWatch watch = {});

// The stall limit in force, in milliseconds.
int StallLimitMs();

// The layer's monotonic clock, signed, for the printer's deadlines.
inline std::int64_t MonotonicMs() { return static_cast<std::int64_t>(::MonotonicMs()); }

}  // namespace platform
