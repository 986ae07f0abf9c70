// The terminal back end's tunables in one place, each with why it is what it is.  The
// default Esc delay (ESCDELAY unset) is the back ends' interface's, kEscDelayMs in
// backend.h, as the settings that read ESCDELAY lie below this layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace termlimits {

// An idle KeyWaiting poll gives this much time back to the host.
constexpr int kIdlePollMs = 8;
// A wait for a key wakes this often even with nothing typed, so that a signal that came
// just before it blocked is still noticed by the layer's service points.
constexpr int kKeyWaitSliceMs = 100;
// Frames while the program is busy: often enough to look live, rarely enough to cost little.
constexpr std::uint64_t kBusyFrameUs = 30000;
// Reads of the terminal at one input point at most, so that a flood of input cannot hold
// the program up: what is left is read at the next.
constexpr int kReadsAtOnce = 64;
// A key typed ahead that cannot enter the keyboard buffer within this long is dropped, as
// a PC drops keys typed into a full buffer.
constexpr std::uint64_t kKeyDropUs = 1000000;
// Keys typed ahead at most: more than any program takes within the drop time; past it the
// oldest goes at once.
constexpr std::size_t kTypeAheadKeys = 4096;

}  // namespace termlimits
