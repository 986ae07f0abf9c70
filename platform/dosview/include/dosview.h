// The DOS view of host directories: one listing per directory with 8.3 names, the
// attributes and packed dates DOS shows, and a small cache of recent listings.  This is all
// DOS sees of the view: the masks it matches names with, the listings, the opens inside a
// drive's root and the few hooks the run-time lends the view are declared here, the rest
// stays behind the view's own files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "shortstr.h"

namespace platform {

// Length of a name key and of a template: 8 name characters, then 3 of the extension.
constexpr int kKeyLength = 11;

// The blank-padded 8 + 3 key of a DOS name ("README.TXT" -> "README  TXT"); "." and ".."
// keep their dots in the name part.  Letters are upper-cased; characters beyond 8 or 3
// are dropped, as DOS cuts an over-long name given in a path.
void NameKey(std::string_view name, char key[kKeyLength]);

// The template of a mask: a "*" fills the rest of its part with "?", the name part ends
// at the first dot, characters beyond 8 or 3 are ignored.  An empty mask gives a template
// that matches no name.
void MakeTemplate(std::string_view mask, char templ[kKeyLength]);

// Whether a name key matches a template: "?" matches any character or the blank padding.
bool MatchTemplate(const char templ[kKeyLength], const char key[kKeyLength]);

// Whether a mask holds a wildcard ("?" or "*").
bool HasWildcard(std::string_view mask);

// Whether a host name, once its ASCII letters are upper-cased, is a valid 8.3 name:
// characters A-Z 0-9 ! # $ % & ' ( ) - @ ^ _ ` { } ~, no leading dot, at most one dot,
// 1-8 name characters and, after a dot, 1-3 extension characters.
bool IsShortName(std::string_view host);

// What readdir, or the host's status of an entry, told of it.
enum class EntryKind : std::uint8_t { Dot, Directory, File, Link, Other, Unknown };

struct DosEntry {
    std::string_view Host;                // host name, kept in its listing's name block; "." and ".."
    ShortString<12> Name;                 // the DOS name
    char Key[kKeyLength] = {};            // the DOS name as an 8 + 3 key
    EntryKind Kind = EntryKind::Unknown;  // what readdir told; asked of the host only when needed
    bool PseudoRoot = false;              // root of a mounted pseudo file system, once looked at
    bool Resolved = false;                // `Attr` is known
    std::uint8_t Attr = 0;                // directory, hidden, system and archive bits
    // Its state as the host gave it within the key-wait epoch `AskedIn` (0: not asked), kept
    // for one on its directory's device: a search of the same directory before the next
    // key wait takes it as it is, as it takes the listing.
    std::uint32_t AskedIn = 0;
    std::uint32_t Mode = 0;
    std::uint32_t Size = 0;  // at most 4 GiB - 1, as DOS tells it
    std::uint32_t Time = 0;  // its modification time, packed
};

// What a program is told of a returned entry, and where the host keeps it.
struct EntryFacts {
    std::uint8_t Attr = 0;
    std::uint32_t Time = 0;  // packed DOS date and time
    std::uint32_t Size = 0;
    bool Regular = false;  // a regular file inside the drive, which may be opened
    std::string HostPath;  // the file itself (a link's target inside the drive)
};

// A listing's handle: slot and generation, so that a handle whose listing was given up
// is told from a new one; a search record carries it.
using ListingId = std::int32_t;
constexpr ListingId kNoListing = -1;

// How far a cached listing is trusted: `Checked` asks the host whether the directory
// changed; `Recent` takes a listing checked within the last second as it is, also one of a
// directory changed just before it was read (for the directories a path passes through on
// its way to the one searched: a name not found there is looked for again, checked).
enum class Freshness { Checked, Recent };

// The listing of the host directory `hostPath` on a drive whose root is `root` (both
// canonical): from the cache when the directory is unchanged, else read anew.
// 0, or the DOS error 3 (no such directory) or 5 (the host does not let us read it).
int OpenListing(const std::string& root, const std::string& hostPath, ListingId& id,
                Freshness freshness = Freshness::Checked);

// What was read for a listing: a new number at every reading, 0 for a handle no longer
// known.  A path resolved through a listing resolves the same way while the listing
// holds the same reading and is trusted as `Recent`.
std::uint64_t ListingReading(ListingId id);
bool TrustedAsRead(ListingId id, std::uint64_t reading);

// Entries of a listing; a handle that is no longer known has none.
std::uint32_t ListingSize(ListingId id);
const DosEntry* ListingEntry(ListingId id, std::uint32_t index);
// Index of the entry whose key is `key`, or -1.
std::int32_t FindEntryByKey(ListingId id, const char key[kKeyLength]);
// Index of the entry whose host name is `host`, or -1.
std::int32_t FindEntryByHost(ListingId id, const std::string& host);
// The directory, hidden, system and archive bits (read-only comes with the details).
std::uint8_t EntryAttributes(ListingId id, std::uint32_t index);
// Asks the host for an entry's dates, size and permissions; false when it is gone, or when
// it has one of the attribute bits `excluded` (one question of the host serves both).  The
// host path is filled in only when `withPath` asks for it (opening the file needs it).
bool EntryDetails(ListingId id, std::uint32_t index, EntryFacts& facts, bool withPath = false,
                  std::uint8_t excluded = 0);

// The host path of an entry as the listing holds it: its directory joined with its host
// name (a link itself, not where it leads), whatever its length; empty for a handle no
// longer known or an index past the end.
std::string EntryHostPath(ListingId id, std::uint32_t index);

// A search holds its listing while it runs, so that its handle stays valid.
void HoldListing(ListingId id);
void ReleaseListing(ListingId id);

// A search the program starts, its template and search attribute: a walk makes the same
// few in every directory, and a thread reading ahead of it asks the states of the
// entries they will return.  The first kWalkSearches distinct ones since the listings
// were forgotten count, then the latest.
void NoteSearch(const char templ[kKeyLength], std::uint8_t attr);

// The program waited for the user (a key read, a box that waits for a key or a time): what
// was read ahead of the walk is dropped, so that a directory changed while the user looked
// is read as it is now.  A search already open goes on with its listing.
void KeyWaited();

// The program changed files itself (a file opened to be written, or written): the state
// of an entry asked before is asked anew, as after a key wait.
void FilesWritten();

// Forgets every listing.
void ResetListings();
// How many listings hold their entries in memory, and how many entries they hold.
std::size_t CachedListings();
std::size_t CachedEntries();
// How many directories the walking thread read from the host itself so far (listings
// taken from what was read ahead not counted): a walk reads each directory once.
std::uint64_t ListingsReadByWalk();

// A host modification time packed as DOS stores it, in local time (TZ applies);
// before 1980 gives 1 January 1980 00:00:00, after 2107 gives 31 December 2107 23:59:58.
std::uint32_t PackHostTime(std::time_t t);

// Opens `path` (the root or a path below it, both canonical) from the root down, one
// directory at a time and never through a link, with `flags` for the last step: what is
// opened lies inside the root, also when a directory was swapped for a link after it was
// listed.  `mode` is that of a file the open creates.  A descriptor, or -1 with errno set
// (a link on the way gives ENOTDIR or ELOOP).
int OpenInsideRoot(const std::string& root, const std::string& path, int flags, mode_t mode = 0);
// Whether `path` (canonical, the root or below it) is a directory reached that way: 0, or
// the DOS error 3, or 4 when it cannot be looked at for want of a descriptor (which ends
// the run, see NoDescriptorLeft).
int DirectoryInsideRoot(const std::string& root, const std::string& path);
// Test hook: while on, such opens go one directory at a time, as on a host whose kernel
// cannot do the whole walk in one call.
void OpenStepByStep(bool on);

// The process's current directory as a host path.  getcwd gives it while it fits in the
// host's PATH_MAX; a deeper one, or one getcwd fails on, is found by going up from it to the
// first of `roots` (canonical drive roots) met, and shown below that root.  Empty when it
// cannot be found.
std::string CurrentHostDir(const std::vector<std::string>& roots);

// A coarse monotonic clock in milliseconds, for trusting recent checks.
std::uint64_t CoarseMs();

// What ends the run when a directory cannot be opened for want of a descriptor, the view's
// own given up: the run-time's hook (run-time error 4).  Without one (the view under test
// alone) the call that wanted it fails with DOS error 4 instead.
void OnNoDescriptorLeft(void (*end)());

// Memory ran out on the calling thread: the run-time's answer to a failed allocation asks
// this first.  On the view's reading thread it never returns (the walk is told at its next
// look and ends the run); on any other thread it returns at once.
void ReaderOutOfMemory();

// `dir` joined with `name` by one slash.
std::string JoinHostPath(const std::string& dir, std::string_view name);
// Whether `path` is `root` or lies below it (both canonical).
bool InsideRoot(const std::string& root, const std::string& path);

}  // namespace platform
