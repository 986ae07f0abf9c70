// The DOS view's tunables in one place: each bounds the view's memory or descriptors, or
// says how long something the host told is trusted without asking again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

// --- listing handles ---
// A handle holds its slot in the low bits and the slot's generation above them, and stays
// positive: 12 bits allow 4096 searches open at once, far more than any program keeps.
constexpr std::uint32_t kSlotBits = 12;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;
constexpr std::uint32_t kGenerationMask = (1u << (31 - kSlotBits)) - 1;

// --- the cache of recent listings ---
// Listings no search holds that keep their entries: the directories a path passes through
// on its way to the one searched, and those searched a moment ago.
constexpr std::size_t kMaxBuiltListings = 24;
// Listings searches hold keep their entries besides, up to this many: a walk holds one a
// level, and a DOS path of 255 characters has at most 128 levels.  Past it, searches left
// unfinished give up theirs (a search goes on by reading its directory again).
constexpr std::size_t kMaxHeldListings = 160;
// Entries all of them keep, at most: a few huge directories cannot fill the memory.
constexpr std::size_t kMaxCachedEntries = 250000;
// A directory changed less than this before it was read may change again within the same
// timestamp tick, so its listing is read anew rather than trusted (a path passing through
// it trusts it for a moment, as any listing: a name not found looks again).
constexpr std::time_t kRacySeconds = 2;
// A listing looked at within this long is taken as it is by a path passing through it.
constexpr std::uint64_t kRecentMs = 1000;
// The drive's root stays open this long, as a drive found ready is trusted.
constexpr std::uint64_t kRootTrustMs = 1000;

// --- descriptors kept open ---
// Searches of a walk whose results a reader ahead of it asks the states of: a walk makes
// the same few in every directory (its masks, and one for subdirectories).
constexpr std::size_t kWalkSearches = 8;
// Threads reading ahead of a walk, at most: four keep up with a walk of small directories
// on a local disk.  A host with fewer cores gets one fewer than it has, and at least one.
constexpr std::size_t kAheadReaders = 4;
// What the process needs beside the view's own: the three standard descriptors, the
// program's files and the printer's, the view's passing opens (two at a time while it
// steps down a path) and each reader's (its root, and two while it opens one).
constexpr std::size_t kReservedDescriptors = 7 + 3 * kAheadReaders;
// A walk keeps about one a level, and a DOS path of 255 characters has at most 127.
constexpr std::size_t kMaxHeldDescriptors = 256;

// --- reading a directory ---
// getdents64's buffer: a directory of a few thousand names is read in one call.
constexpr std::size_t kDirReadBytes = 256 * 1024;
// A listing's names go into blocks of this size: the first small, as most directories are.
constexpr std::size_t kFirstNameBlock = 4096;
constexpr std::size_t kNameBlock = 65536;
// A reader keeps up to this many first blocks of the listings the walk gave up, and as many
// entry tables with room for at most kSpareEntries entries, for the next listings it makes
// (a few hundred KiB a reader at most).
constexpr std::size_t kSpareBlocks = 16;
constexpr std::size_t kSpareEntries = 256;

// --- reading ahead of a walk ---
// The store of what was read ahead: a walk of small directories runs a few hundred ahead,
// as many as four chains of 60 levels, which readers can only read a level after another,
// so that each reader has a chain of its own; one huge directory is held alone.  Once
// full, reading goes on when the walk has taken half of it.
constexpr std::size_t kAheadListings = 256;
constexpr std::size_t kAheadBytes = 4u << 20;
// The walk takes up to this many listings read in a row at once, and comes to each of them
// without the lock; they count in the store until it takes more.
constexpr std::size_t kAheadBatch = 8;
// A course names at most this many of the directories after the one the walk came to:
// when the walk comes to the end of it, it sets a new one from there.
constexpr std::size_t kAheadCourse = 2 * kAheadListings;
// Reading ahead starts once a walk has come down into this many directories: a smaller
// walk ends before another thread would pay.
constexpr std::size_t kReadAheadAfter = 64;
// After a key wait it starts again once the walk has come down into this many: a walk that
// pauses at nearly every directory (a listing of every entry, 18 lines a page) would wait
// for readers whose work the next pause drops.
constexpr std::size_t kReadAheadAfterWait = 16;

}  // namespace platform
