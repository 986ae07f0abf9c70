// Path resolution below a drive's root: DOS path components followed through the DOS
// view's listings to host directories, case-insensitively, never above the root and never
// through a link, file or pseudo file system's root.  The drive map (drives.cpp) says which
// root and which current directory a path starts from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One directory level below a drive's root: its DOS name and its host name.
struct DirStep {
    std::string Dos;
    std::string Host;
};

// The separators of a DOS path: DOS takes either slash.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The host directory of `steps` below `root`.
std::string HostDirOf(const std::string& root, const std::vector<DirStep>& steps);

// Follows the directory components of `rel` from `steps`, which it changes: 0 or a DOS
// error.  "." stays, ".." goes up, never above the root.
int FollowSteps(const std::string& root, std::vector<DirStep>& steps, std::string_view rel);

// Resolves the directory part of a path given from the root of drive `drive` (its root
// `root`) to its host directory, taking the components resolved for the last such path
// while their listings hold as read; false when the path holds "." or ".." (then
// FollowSteps takes it), else `error` is 0 or a DOS error.
bool ResolveFromRoot(std::uint8_t drive, const std::string& root, std::string_view dirPart,
                     std::string& hostDir, int& error);

// The DOS steps of a host directory below `root`; false, with none, when it cannot be shown
// in DOS (a directory on the way cannot be listed, or is not passed through).
bool StepsFor(const std::string& root, const std::string& hostPath, std::vector<DirStep>& steps);

// Forgets the components resolved so far, as a new drive map begins.
void ForgetResolved();

}  // namespace platform
