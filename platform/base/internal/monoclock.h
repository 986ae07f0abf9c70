// The layer's one monotonic clock: for timeouts, frame pacing and trusting a recent look,
// never for dates (the host's wall clock tells those).
#pragma once

#include <cstdint>

// Microseconds on the host's monotonic clock, from an arbitrary start.
std::uint64_t MonotonicUs();

// The same in milliseconds.
inline std::uint64_t MonotonicMs() { return MonotonicUs() / 1000u; }
