// The budget of descriptors the DOS view keeps, and what happens when the host has none.
#include "descriptors.h"

#include <sys/resource.h>

#include <algorithm>

namespace platform {

namespace {

// What the process needs beside the view's own: the three standard descriptors, the
// program's files and the printer's, the view's passing opens (two at a time while it
// steps down a path) and the read-ahead thread's (its root, and two while it opens one).
constexpr std::size_t kReserved = 10;
// A walk keeps about one a level, and a DOS path of 255 characters has at most 127.
constexpr std::size_t kMaxHeld = 256;

struct DescriptorState {
    std::size_t Budget = kMaxHeld;
    bool ToSpare = true;
    std::size_t Held = 0;
    bool (*GiveUp)() = nullptr;
    void (*End)() = nullptr;
};
DescriptorState fds;

}  // namespace

void SetDescriptorBudget() {
    struct rlimit limit {};
    std::size_t soft = kMaxHeld * 2 + kReserved;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        soft = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, soft));
    fds.Budget = std::clamp<std::size_t>(soft > kReserved ? (soft - kReserved) / 2 : 0, 1, kMaxHeld);
    fds.ToSpare = soft >= kReserved + 2;
}

std::size_t DescriptorBudget() { return fds.Budget; }
bool DescriptorsToSpare() { return fds.ToSpare; }
std::size_t HeldDescriptors() { return fds.Held; }

void HoldDescriptor() {
    while (fds.Held >= fds.Budget && GiveUpOldestDescriptor()) {
    }
    fds.Held += 1;
}

void ReleaseDescriptor() { fds.Held -= 1; }

void SetDescriptorGiver(bool (*giveUpOldest)()) { fds.GiveUp = giveUpOldest; }

bool GiveUpOldestDescriptor() {
    int error = errno;
    bool given = fds.GiveUp != nullptr && fds.GiveUp();
    errno = error;
    return given;
}

void OnNoDescriptorLeft(void (*end)()) { fds.End = end; }

void NoDescriptorLeft() {
    if (fds.End != nullptr) fds.End();
}

}  // namespace platform
