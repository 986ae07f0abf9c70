// The host's monotonic clock.
#include "monoclock.h"

#include <ctime>

std::uint64_t MonotonicUs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened before the multiplication, so a 32-bit time_t cannot overflow; 2 s and
    // 1999 ns give 2000001.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint64_t CoarseMonotonicMs() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    // Part milliseconds are dropped: 3 s and 4999999 ns give 3004.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}
