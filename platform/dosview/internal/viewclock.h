// The clocks of the DOS view: the layer's monotonic one for trusting a recent look
// (CoarseMs, in dosview.h, since DOS uses it too), and the host's wall clock in seconds for
// judging a directory changed just before it was read, which a test sets ahead rather than
// wait for.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// The host's time in seconds, as directory times are told in.
std::time_t HostSeconds();

// Test hook: HostSeconds runs this many seconds ahead of the host's clock (0: with it).
void SetHostSecondsAhead(std::time_t seconds);

}  // namespace platform
