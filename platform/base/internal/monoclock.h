// The layer's one monotonic clock: for timeouts, frame pacing and trusting a recent look,
// never for dates (the host's wall clock tells those).
#pragma once

#include <cstdint>

// Microseconds on the host's monotonic clock, from an arbitrary start.
std::uint64_t MonotonicUs();

// The same in milliseconds.
inline std::uint64_t MonotonicMs() { return MonotonicUs() / 1000u; }

// Milliseconds on the same clock as the host keeps it at its tick, a few milliseconds
// behind at most and far cheaper to read: for trusting a look of the last second, asked
// at every step of a path.
std::uint64_t CoarseMonotonicMs();
