// The DOS view's clocks.  The wall clock is read by the walk and by the read-ahead thread.
#include "viewclock.h"

#include <atomic>

#include "dosview.h"
#include "monoclock.h"

namespace platform {

namespace {

std::atomic<std::time_t> secondsAhead{0};

}  // namespace

std::uint64_t CoarseMs() { return CoarseMonotonicMs(); }

std::time_t HostSeconds() {
    return std::time(nullptr) + secondsAhead.load(std::memory_order_relaxed);
}

void SetHostSecondsAhead(std::time_t seconds) {
    secondsAhead.store(seconds, std::memory_order_relaxed);
}

}  // namespace platform
