// Opening paths beneath a drive's root, as the other files of the DOS view use it: the
// view's own opens, which give up a kept descriptor when the host has none, and the drive's
// root it holds open for a moment.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// After an open of the view's own, tried again while the view had descriptors to give up:
// when the host still had none, the run ends (NoDescriptorLeft); else `fd` as it is.
int EndIfNoDescriptor(int fd);

// OpenInsideRoot for the view itself: the run ends when no descriptor can be had.
int OwnOpenInsideRoot(const std::string& root, const std::string& path, int flags);

// The state of `path` inside the drive, reached from the root without following a link
// (a link itself has none here).
bool StatInsideRoot(const std::string& root, const std::string& path, struct stat& st);

// The directory a host path lies in ("/" for one just below it).
std::string ParentOf(const std::string& hostPath);

// Closes the drive's root held open; false when none is.
bool CloseHeldRoot();
// Whether the drive's root is held open (a descriptor the budget counts).
bool HoldsRoot();

}  // namespace platform
