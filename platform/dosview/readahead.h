// Directory names read ahead of a walk on another core: while the walk works through one
// directory, the layer reads the next ones in the walk's order, so that a search finds
// their names at hand.  What is read ahead is only a hint: a search still opens its
// directory from the drive's root and takes the names only when that very directory, in
// the same state, is what was read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "dirnames.h"
#include "viewlimits.h"

namespace platform {

// What was read ahead of a directory: its state when it was opened, its names, and the
// descriptor it was found by beneath the root (-1 when the store had no room for one),
// which passes to whoever takes the listing.
struct AheadListing {
    struct stat St = {};
    int Fd = -1;
    std::time_t ReadAt = 0;  // when its names were read
    NameBlocks Names;
    std::vector<RawName> Raw;
};

// A directory the walk goes to: its host path, and the device of the directory it was
// found in (which tells a mount's root).
struct AheadDir {
    std::string Path;
    dev_t ParentDev = 0;
};

// The walk goes on with the directories `next` below `root` (the one it goes to first at
// the front): they and those below them that a walk enters are read ahead, depth first,
// as far as a bounded store allows; what was read ahead for another course is dropped.
void ReadAheadFrom(const std::string& root, const std::vector<AheadDir>& next);

// The program waits for the user, or waited: what was read ahead is dropped, also what is
// being read now, and the course with it, so that the walk reads what it comes to as it
// is now.  Reading ahead starts again with the next directory the walk reads itself.
void DropReadAhead();

// The walk ended (the listings are forgotten): what was read ahead is dropped, and reading
// ahead starts again only once a walk has come down into kReadAheadAfter directories.
void EndReadAhead();

// The walk came down into one more directory.
void NoteDirectoryWalked();

// Whether the walk, having come down into a directory, should say where it goes next:
// only once it came down into kReadAheadAfter, so a small walk builds no course, and never
// under a limit of descriptors that leaves the reading thread none to spare.
bool WantsCourse();

// Takes what was read ahead of `path` below `root`, waiting while it is being read, and
// drops what was read ahead before it (the walk has gone past it); false when nothing was.
bool TakeAhead(const std::string& root, const std::string& path, AheadListing& out);

// Test hook: reading ahead starts once a walk has come down into this many directories
// (else kReadAheadAfter); gives the number it had.
std::size_t ReadAheadAfter(std::size_t directories);

// Test hooks: waits up to a second until `path` is read ahead (false when it is not), and
// how many listings were built from what was read ahead so far (dosview).
bool AwaitReadAhead(const std::string& root, const std::string& path);
std::uint64_t ListingsTakenAhead();

// Test hook: what the store holds once the reader has nothing it may read now (its course
// is read, or the store is full), waited for up to a second.
struct AheadStore {
    std::vector<std::string> Paths;  // read and not taken yet, in the walk's order
    std::size_t Bytes = 0;
    std::size_t Pending = 0;  // directories of the course still to read
    bool Full = false;        // the reader waits for the walk to take from the store
};
AheadStore AwaitStore();

}  // namespace platform
