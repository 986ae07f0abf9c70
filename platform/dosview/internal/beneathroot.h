// Opening paths beneath a drive's root, as the other files of the DOS view use it: the
// view's own opens, which give up a kept descriptor when the host has none, and the drive's
// root it holds open for a moment.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// After an open of the view's own, tried again while the view had descriptors to give up:
// when the host still had none, the run ends (NoDescriptorLeft); else `fd` as it is.
int EndIfNoDescriptor(int fd);

// OpenInsideRoot for the view itself: the run ends when no descriptor can be had.
int OwnOpenInsideRoot(const std::string& root, const std::string& path, int flags);

// The state of `path` inside the drive, reached from the root without following a link
// (a link itself has none here).
bool StatInsideRoot(const std::string& root, const std::string& path, struct stat& st);

// `rel`, a path below the directory `dir` (a drive's root) that holds no "." or ".."
// step, opened with `flags` beneath it and never through a link: in one call where the
// kernel can (openat2), else one directory at a time.  The one open of the view beneath a
// root, for the walk and for the threads reading ahead of it alike.  With `crossed`, no
// step may cross onto another mount (before it sets off an automount): -1 with EXDEV and
// *crossed set then, and on a host that opens step by step, always.
int OpenBeneath(int dir, std::string_view rel, int flags, mode_t mode, bool* crossed);

// The directory a host path lies in ("/" for one just below it).
std::string ParentOf(const std::string& hostPath);

// Closes the drive's root held open; false when none is.
bool CloseHeldRoot();
// Whether the drive's root is held open (a descriptor the budget counts).
bool HoldsRoot();

}  // namespace platform
