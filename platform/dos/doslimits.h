// DOS's and the run-time's tunables in one place, each with why it is what it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// What a DOS program of its day found free below 640 KB for its heap.
constexpr std::size_t kHeapBytes = 600u * 1024u;
// Set aside at the start and given back when memory runs out: enough for the exit
// procedures, the final screen and the lines written after the end.
constexpr std::size_t kEndReserveBytes = 256u * 1024u;
// After a fatal signal the program has this long to reach a service and end in order.
constexpr unsigned kSignalGraceSeconds = 2;
// A drive found ready is trusted for this long before the host is asked again.
constexpr std::uint64_t kReadyTrustMs = 1000;

// --- the printer's command (DOS_LPT1='|...') ---
// A sink that takes no byte for this long while the printer waits for it (a command that
// never reads, a FIFO whose reader stopped) is a printer that is not ready, as a PC's
// printer that stays busy times out.
constexpr int kPrinterStallMs = 15000;
// How long a command is given to end once its pages are written, before it is stopped.
constexpr int kCommandGraceMs = 5000;
// How long a command asked to end is given before it is made to.
constexpr int kCommandStopMs = 1000;
// How often a waiting printer looks at its command again.
constexpr int kCommandTickMs = 10;
// What is kept of the command's standard error for the user: its last lines, enough to
// tell why it failed, not enough to bury the program's own last line.
constexpr std::size_t kReportLines = 20;
constexpr std::size_t kReportBytes = 4096;
// What is read of that report at one look: a pipe's worth, so that a command that floods it
// keeps the printer no longer than any other does.
constexpr std::size_t kReportReadBytes = 64 * 1024;

}  // namespace platform
