// Directory listings made ahead of a walk on other cores: while the walk works through one
// directory, a few readers take the next ones in the walk's order, read them, sort them,
// name them and ask the states a search of the walk returns, so that a search finds the
// listing at hand.  Each directory is opened beneath the drive's root, never through a
// link, at the moment it is read; a listing serves the walk only until the next key wait.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "viewlimits.h"

namespace platform {

// A directory the walk goes to: its host path, and the device of the directory it was
// found in (which tells a mount's root).
struct AheadDir {
    std::string Path;
    dev_t ParentDev = 0;
};

// The walk came down into `path` below `root`, read by itself, and goes on with the
// directories `next` (the first `below` of them `path`'s own subdirectories): they and
// those below them that a walk enters are read ahead, in the walk's order, as far as a
// bounded store allows.  When the walk read `path` itself because no reader had come to
// it yet, the rest of the course stays; else what was read ahead for another is dropped.
void ReadAheadFrom(const std::string& root, const std::string& path,
                   const std::vector<AheadDir>& next, std::size_t below);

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
// under a limit of descriptors that leaves the readers none to spare.
bool WantsCourse();

// Test hook: a reader runs out of memory as it starts on its next directory (what a failed
// allocation does there: the handler std::set_new_handler set is called, which asks
// ReaderOutOfMemory first).
void RunReaderOutOfMemory();

// Test hook: reading ahead starts once a walk has come down into this many directories
// (else kReadAheadAfter); gives the number it had.
std::size_t ReadAheadAfter(std::size_t directories);

// Test hooks: waits up to a second until `path` is read ahead (false when it is not), and
// how many listings were built from what was read ahead so far (dosview).
bool AwaitReadAhead(const std::string& root, const std::string& path);
std::uint64_t ListingsTakenAhead();

// Test hook: what the store holds once the readers have nothing they may read now (the
// course is read, or the store is full), waited for up to a second.
struct AheadStore {
    std::vector<std::string> Paths;  // read and not taken yet, in the walk's order
    std::size_t Bytes = 0;
    std::size_t Pending = 0;  // directories of the course still to read
    bool Full = false;        // the readers wait for the walk to take from the store
};
AheadStore AwaitStore();

}  // namespace platform
