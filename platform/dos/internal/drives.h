// The drive map: which host directory each DOS drive shows, the current drive, each
// drive's current directory, and how a DOS path is resolved to a host directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dosview.h"

namespace platform {

// A DOS path resolved as far as its last component.
struct PathTarget {
    std::uint8_t Drive = 0;          // 0 = A
    std::string HostDir;             // the directory holding the last component, on the host
    std::string Last;                // the last component as given (a mask or a name)
    ListingId Listing = kNoListing;  // the listing of `HostDir`
};

// Results of resolving a path besides 0 and the DOS errors 3, 5 and 15: the drive is not
// ready and the critical-error handler answered Fail (the call reports 150 + 2) or
// Ignore (the call goes on as if nothing happened, and finds nothing).
constexpr int kNotReadyFailed = 150 + 2;
constexpr int kNotReadyIgnored = -1;

// Resolves a DOS path ("C:\DOS\*.*", "SUB\FILE.TXT", "D:NAME") up to its last component,
// from the drive's root or current directory, through the listings, case-insensitively;
// "." and ".." never lead above the root.
// Touching a drive that is not ready raises critical error 2.
int ResolveTarget(std::string_view path, PathTarget& out);

// Sets up the DOS view of the drives from the settings in force; false with a one-line
// reason when the drive map cannot be used.
bool InitDrives(std::string& error);

// The number of logical drives (the last drive's number, A = 1).
std::uint8_t DriveCount();
// Whether a drive (0 = A) is within the drive count and mapped.
bool DriveValid(std::uint8_t drive);
// The canonical host root of a mapped drive; empty for a drive with no disk.
const std::string& DriveRoot(std::uint8_t drive);

}  // namespace platform
