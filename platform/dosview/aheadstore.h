// The store of listings read ahead, as the walk's side (readahead.cpp) and the readers'
// (aheadread.cpp) share it: the course in the walk's order, each directory's stage, and
// what the store holds, all under one lock.
#pragma once

#include <atomic>
#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "aheadlisting.h"
#include "listingread.h"
#include "readahead.h"

namespace platform {

// The store's lock: held for a few list steps at a time by the walk and every reader, so
// one that finds it taken spins a moment before it sleeps (the host's adaptive kind).
class AheadMutex {
public:
    AheadMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    AheadMutex(const AheadMutex&) = delete;
    AheadMutex& operator=(const AheadMutex&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};
using AheadHold = std::unique_lock<AheadMutex>;

enum class Stage : std::uint8_t { ToRead, Reading, Ready };

// A directory of the course.
struct Item {
    AheadDir Dir;
    Stage At = Stage::ToRead;
    bool Abandoned = false;  // dropped while being read: its reader lets it go
    AheadListing Listing;    // once Ready
    std::size_t Bytes = 0;
};
using Course = std::list<Item>;

// What a listing the walk gave up held, for a reader to free.
struct Leftover {
    std::vector<DosEntry> Entries;
    std::vector<std::uint32_t> ByKey;
    std::vector<std::unique_ptr<char[]>> Names;
    std::vector<RawName> ReadOrder;
};

// Shared between the walk and the readers, under `Lock`.  Made once and never destroyed:
// a reader may still wait on it while the program ends.
struct Ahead {
    AheadMutex Lock;
    std::condition_variable_any Work;  // the readers wait for a directory to read
    std::condition_variable_any Read;  // the walk waits for one being read
    std::string Root;
    std::uint32_t Epoch = 0;  // the key-wait epoch the course was set in
    WalkSearches Searches;    // whose results' states the readers ask
    // The course in the walk's order: read, being read, to read.  Readers take the first to
    // read; one that has read a directory puts its subdirectories right after it.  An item
    // being read stays where it is until its reader is done with it.
    Course Queue;
    // The first of the course still to read, or its end: kept as the course changes, so
    // that a reader finds its next one without stepping over what the store holds.
    Course::iterator FirstToRead = Queue.end();
    std::size_t Held = 0;     // read or being read, not abandoned: the store's count
    std::size_t Bytes = 0;    // of those read
    std::size_t Reading = 0;  // being read, abandoned or not
    std::string ReadByWalk;   // came to before a reader did: the walk reads it
    int Readers = 0;
    bool Off = false;  // no reader to be had: the walk reads every directory itself
    // The store filled up: reading goes on once the walk has taken half of it, so that the
    // threads do not wake each other at every directory.  Also read by the walk without
    // the lock: while it is set, the walk takes under the lock, to let the readers go on.
    std::atomic<bool> Full{false};
    bool Waiting = false;  // the walk waits for a directory being read
    // The one it waits for, so that the readers storing others let it sleep; null: it
    // waits for the store to change at all.
    const Item* WaitingFor = nullptr;
    // What the walk gave up, freed by the readers, off the walking thread.
    std::vector<Leftover> ToFree;
    Course Dropped;
    std::size_t Limit = kAheadListings;  // listings the store may hold now
    // Memory ran out on a reader, which has stopped for good: the walk ends the run as if
    // its own allocation had failed.  Also read by the walk without the lock.
    std::atomic<bool> NoMemory{false};
    // What the walk took in its batch, still counted in Held and Bytes.
    std::size_t BatchHeld = 0, BatchBytes = 0;
};

// Whether the store may take one more listing now.  Under `Lock`.
bool RoomLeft(const Ahead& a);

// The store's counts are what it holds, within its bounds (the last ones read may pass
// the bytes); a full store holds something for the walk to take.  Under `Lock`.
void CheckStore(const Ahead& a);

// Notes the first directory still to read from `from` on as the course's first.  Under
// `Lock`.
void NoteFirstToRead(Ahead& a, Course::iterator from);

// Whether the directory `x` comes before `y` in the walk's order, both below one root: a
// directory before what lies below it, and directories side by side in host byte order.
bool BeforeInWalk(std::string_view x, std::string_view y);

// The first directory a reader may take now, or the end.  Under `Lock`.
Course::iterator NextToRead(Ahead& a);

// Makes room for `first`, NextToRead's, when the store is full: what was read of the
// directories the walk comes to after it goes back to be read, the furthest first; what
// it held is left in `gone`.  Under `Lock`.
void GiveWayTo(Ahead& a, Course::iterator first, Course& gone);

}  // namespace platform
