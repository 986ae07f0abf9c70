// The host descriptors the DOS view keeps open between calls (each cached listing's
// directory, the drive's root), counted in one place against a budget well under the
// process's limit, so that the program's files and the layer's passing opens always find
// one.  When the host has none left all the same (the program's own files took them, or
// the whole system ran out), the view gives up its own, oldest first, and tries again;
// when a directory still cannot be opened, the run ends with run-time error 4.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// Sets the budget from the process's soft limit of descriptors (RLIMIT_NOFILE) as it is
// now: the limit less what the process needs beside the view, halved, from 1 to 256.
void SetDescriptorBudget();
std::size_t DescriptorBudget();
std::size_t HeldDescriptors();
// Whether the limit leaves the view's helpers room (the read-ahead thread keeps a
// descriptor of its own): not under a limit so tight that the walk needs every one.
bool DescriptorsToSpare();

// Counts a descriptor the view keeps from now on, after giving up held ones, oldest
// first, while the budget is used up.
void HoldDescriptor();
// A kept descriptor was closed.
void ReleaseDescriptor();

// The view's way of closing the kept descriptor it used least recently; false when it
// keeps none.
void SetDescriptorGiver(bool (*giveUpOldest)());
// Gives one up; false when none is kept.  errno stays as it was.
bool GiveUpOldestDescriptor();

// Whether a host call failed for want of a descriptor, the process's or the system's.
inline bool NoDescriptor(int error) { return error == EMFILE || error == ENFILE; }

// `tryOpen()` (a descriptor, or -1 with errno), tried again after each descriptor given up
// while the host has none left: -1 with errno EMFILE or ENFILE once the view keeps none,
// or once giving up gains nothing (an open that needs the root takes it back each time).
template <typename Open>
int OpenGivingUp(Open tryOpen) {
    for (std::size_t heldBefore = SIZE_MAX;;) {
        int fd = tryOpen();
        if (fd >= 0 || !NoDescriptor(errno)) return fd;
        const std::size_t held = HeldDescriptors();
        if (held >= heldBefore || !GiveUpOldestDescriptor()) return fd;
        heldBefore = held;
    }
}

// A directory cannot be opened for want of a descriptor, the view's own given up: calls the
// run-time's hook (OnNoDescriptorLeft, dosview.h), which ends the run.
void NoDescriptorLeft();

}  // namespace platform
