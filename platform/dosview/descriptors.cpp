// The budget of descriptors the DOS view keeps, and what happens when the host has none.
#include "descriptors.h"

#include <sys/resource.h>

#include <algorithm>

#include "dosview.h"
#include "layercheck.h"
#include "viewlimits.h"

namespace platform {

namespace {

struct DescriptorState {
    std::size_t Budget = kMaxHeldDescriptors;
    bool ToSpare = true;
    std::size_t Held = 0;
    bool (*GiveUp)() = nullptr;
    void (*End)() = nullptr;
};
DescriptorState fds;

}  // namespace

void SetDescriptorBudget() {
    struct rlimit limit {};
    std::size_t soft = kMaxHeldDescriptors * 2 + kReservedDescriptors;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        soft = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, soft));
    fds.Budget =
        std::clamp<std::size_t>(soft > kReservedDescriptors ? (soft - kReservedDescriptors) / 2 : 0,
                                1, kMaxHeldDescriptors);
    fds.ToSpare = soft >= kReservedDescriptors + 2;
}

std::size_t DescriptorBudget() { return fds.Budget; }
bool DescriptorsToSpare() { return fds.ToSpare; }
std::size_t HeldDescriptors() { return fds.Held; }

void HoldDescriptor() {
    while (fds.Held >= fds.Budget && GiveUpOldestDescriptor()) {
    }
    // Still at the budget, yet the view gives up none: it counts more than it keeps.
    LAYER_CHECK(fds.Held < fds.Budget || fds.GiveUp == nullptr);
    fds.Held += 1;
}

void ReleaseDescriptor() {
    LAYER_CHECK(fds.Held > 0);  // one closed that was never counted
    fds.Held -= 1;
}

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
