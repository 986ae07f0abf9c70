// Directory listings made ahead of a walk by a few reading threads, which take the
// directories of the walk's course in its order, within a bounded store.
#include "readahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>

#include "aheadlisting.h"
#include "aheadread.h"
#include "aheadstore.h"
#include "descriptors.h"
#include "hostcall.h"
#include "layercheck.h"
#include "listingread.h"

namespace platform {

bool RoomLeft(const Ahead& a) { return a.Held < a.Limit && a.Bytes < kAheadBytes; }

void CheckStore([[maybe_unused]] const Ahead& a) {
#ifdef QUILLANE_CHECKS
    std::size_t bytes = 0, held = 0, reading = 0;
    for (const Item& i : a.Queue) {
        bytes += i.At == Stage::Ready ? i.Bytes : 0;
        held += i.At != Stage::ToRead && !i.Abandoned ? 1 : 0;
        reading += i.At == Stage::Reading ? 1 : 0;
        LAYER_CHECK(!i.Abandoned || i.At == Stage::Reading);
    }
    LAYER_CHECK(bytes + a.BatchBytes == a.Bytes && held + a.BatchHeld == a.Held && reading == a.Reading);
    LAYER_CHECK(a.Held <= kAheadListings);
    LAYER_CHECK(a.FirstToRead == std::find_if(a.Queue.begin(), a.Queue.end(),
                                              [](const Item& i) { return i.At == Stage::ToRead; }));
    LAYER_CHECK(!a.Full || a.Held > 0);
#endif
}

namespace {

// What the store holds of directories the walk comes to after `first`: read, not yet taken.
struct Later {
    std::size_t Held = 0, Bytes = 0;
};
Later ReadAfter(const Ahead& a, Course::const_iterator first) {
    Later l;
    for (auto it = first; it != a.Queue.end(); ++it)
        if (it->At == Stage::Ready) {
            l.Held += 1;
            l.Bytes += it->Bytes;
        }
    return l;
}

}  // namespace

void NoteFirstToRead(Ahead& a, Course::iterator from) {
    a.FirstToRead =
        std::find_if(from, a.Queue.end(), [](const Item& i) { return i.At == Stage::ToRead; });
}

bool BeforeInWalk(std::string_view x, std::string_view y) {
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (x[k] == y[k]) continue;
        // A name ends at the slash: the shorter of two names sharing a start comes first.
        auto byte = [](char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; };
        return byte(x[k]) < byte(y[k]);
    }
    return x.size() < y.size();
}

Course::iterator NextToRead(Ahead& a) {
    if (a.Off) return a.Queue.end();
    const Course::iterator first = a.FirstToRead;
    if (first == a.Queue.end() || (!a.Full && RoomLeft(a))) return first;
    // Full, yet a reader that came to a directory's subdirectories after its siblings' may
    // have filled the store with what the walk comes to later: those give way, or the walk
    // would read the earlier ones itself until it came to them.
    const Later l = ReadAfter(a, first);
    if (l.Held == 0 || a.Held - l.Held >= a.Limit || a.Bytes - l.Bytes >= kAheadBytes)
        return a.Queue.end();
    return first;
}

void GiveWayTo(Ahead& a, Course::iterator first, Course& gone) {
    while (!RoomLeft(a)) {
        auto last = std::find_if(a.Queue.rbegin(), Course::reverse_iterator(first),
                                 [](const Item& i) { return i.At == Stage::Ready; });
        if (last == Course::reverse_iterator(first)) return;
        // Read again when the walk comes near.  What lies below it in the course, none of
        // it read (it is the last read), leaves the course with it, what is being read to
        // its readers; all of it comes right after it, also what an earlier giving way left
        // to a reader deeper down.
        auto it = std::prev(last.base());
        const std::string below = it->Dir.Path + '/';
        auto sub = std::next(it);
        while (sub != a.Queue.end() && sub->Dir.Path.starts_with(below)) {
            auto next = std::next(sub);
            if (sub->At == Stage::Reading) {
                a.Held -= sub->Abandoned ? 0 : 1;
                sub->Abandoned = true;
            } else {
                gone.splice(gone.end(), a.Queue, sub);
            }
            sub = next;
        }
        a.Held -= 1;
        a.Bytes -= it->Bytes;
        a.Queue.emplace(sub)->Dir = it->Dir;
        gone.splice(gone.end(), a.Queue, it);
    }
}

namespace {

Ahead* ahead = nullptr;
// Of the walk alone: the listings read in a row after the one it took last, taken with it
// under one lock, so that it comes to each without the lock.  They count in the store
// until the walk's next take under the lock gives the batch back.
struct Batch {
    std::string Root;
    Course Items;   // still to come to, in the walk's order
    Course Passed;  // taken or gone past: a reader frees them
};
Batch batch;
std::vector<Leftover> leftovers;           // the walk's own, handed over at its next take
std::size_t startAfter = kReadAheadAfter;  // directories a walk comes down into before reading ahead
std::size_t walked = 0;
// Directories the walk came down into since the program last waited for the user (as many
// as the store holds before the first wait): after a wait the store holds one more than
// that, so a walk that pauses at every page has little read that the next pause drops.
std::size_t sinceWait = kAheadListings;
std::size_t LimitNow() { return std::min(kAheadListings, 1 + sinceWait); }

bool HalfFree(const Ahead& a) { return a.Held <= a.Limit / 2 && a.Bytes <= kAheadBytes / 2; }

// Drops the course's items before `end` into `gone` (freed outside the lock, by a
// reader); one being read is left to its reader.
void DropBefore(Ahead& a, Course::iterator end, Course& gone) {
    bool firstGone = false;
    for (auto it = a.Queue.begin(); it != end;) {
        auto next = std::next(it);
        firstGone = firstGone || it == a.FirstToRead;
        if (it->At != Stage::ToRead && !it->Abandoned) a.Held -= 1;
        if (it->At == Stage::Reading) {
            it->Abandoned = true;
        } else {
            a.Bytes -= it->At == Stage::Ready ? it->Bytes : 0;
            gone.splice(gone.end(), a.Queue, it);
        }
        it = next;
    }
    if (firstGone) NoteFirstToRead(a, end);
}

// The walk's batch given back to the store: what it took or went past is no longer held
// (a reader frees it), what it has not come to goes back to the head of the course.  Under
// `Lock`.
void SettleBatch(Ahead& a) {
    for (const Item& i : batch.Passed) {
        a.Held -= 1;
        a.Bytes -= i.Bytes;
    }
    a.BatchHeld = a.BatchBytes = 0;
    a.Dropped.splice(a.Dropped.end(), batch.Passed);
    a.Queue.splice(a.Queue.begin(), batch.Items);
}

// The listings read in a row at the head of the course go to the walk's batch, at most
// kAheadBatch, still counted in the store.  Under `Lock`.
void FillBatch(Ahead& a) {
    batch.Root = a.Root;
    while (batch.Items.size() < kAheadBatch && !a.Queue.empty() && a.Queue.front().At == Stage::Ready) {
        a.BatchHeld += 1;
        a.BatchBytes += a.Queue.front().Bytes;
        batch.Items.splice(batch.Items.end(), a.Queue, a.Queue.begin());
    }
}

// Takes the listing of `path` from the walk's batch, without the lock, when it is there;
// those before it are gone past.
bool TakeBatched(const std::string& root, const std::string& path, AheadListing& out) {
    if (batch.Items.empty() || batch.Root != root || ahead->NoMemory || ahead->Full) return false;
    auto it = std::find_if(batch.Items.begin(), batch.Items.end(),
                           [&path](const Item& i) { return i.Dir.Path == path; });
    if (it == batch.Items.end()) return false;
    out = std::move(it->Listing);
    batch.Passed.splice(batch.Passed.end(), batch.Items, batch.Items.begin(), std::next(it));
    return true;
}

void DropAll(Ahead& a) {
    SettleBatch(a);
    DropBefore(a, a.Queue.end(), a.Dropped);
    a.Full = false;
    a.ReadByWalk.clear();
}

// The item of `path` among those read or being read, or the first still to read; the end
// when it is none of them.
Course::iterator Find(Ahead& a, const std::string& path) {
    for (auto it = a.Queue.begin(); it != a.Queue.end(); ++it) {
        if (it->Abandoned) continue;
        if (it->Dir.Path == path) return it;
        if (it->At == Stage::ToRead) break;
    }
    return a.Queue.end();
}

}  // namespace

void FreeOffWalk(Slot& s) {
    Leftover gone{std::move(s.Entries), std::move(s.ByKey), std::move(s.Names), std::move(s.ReadOrder)};
    s.Entries.clear();  // moved from: empty, as a listing given up is
    s.ByKey.clear();
    s.Names.clear();
    s.ReadOrder.clear();
    // Freed here while no reader runs, and when it is large (a rare one, whose freeing is
    // little beside its reading) or the walk holds many: what waits stays small.
    if (ahead != nullptr && ahead->Readers > 0 && gone.Entries.size() <= kFirstNameBlock &&
        leftovers.size() < kAheadListings)
        leftovers.push_back(std::move(gone));
}

void NoteDirectoryWalked() {
    walked += 1;
    sinceWait += 1;
}

bool WantsCourse() {
    return walked > startAfter && sinceWait >= kReadAheadAfterWait && DescriptorsToSpare();
}

void ReadAheadFrom(const std::string& root, const std::string& path,
                   const std::vector<AheadDir>& next, std::size_t below) {
    if (next.empty()) return;
    if (ahead == nullptr) ahead = new Ahead;
    Ahead& a = *ahead;
    Course course;
    {
        std::lock_guard<AheadMutex> hold(a.Lock);
        if (a.Off) return;
        const bool goesOn = a.Root == root && a.Epoch == KeyWaitEpoch() && a.ReadByWalk == path;
        auto end = goesOn ? next.begin() + static_cast<std::ptrdiff_t>(below) : next.end();
        for (auto d = next.begin(); d != end; ++d) course.emplace_back().Dir = *d;
        if (!goesOn) {
            DropAll(a);
            a.Root = root;
            a.Epoch = KeyWaitEpoch();
        }
        a.ReadByWalk.clear();
        a.Searches = NotedSearches();
        a.Limit = LimitNow();
        const bool more = !course.empty();
        a.Queue.splice(a.Queue.begin(), course);
        if (more) a.FirstToRead = a.Queue.begin();  // a course is all still to read
        CheckStore(a);
        StartReaders(a);
    }
    a.Work.notify_all();
}

void DropReadAhead() {
    sinceWait = 0;
    if (ahead == nullptr) return;
    std::lock_guard<AheadMutex> hold(ahead->Lock);
    DropAll(*ahead);
}

void EndReadAhead() {
    walked = 0;
    leftovers.clear();
    DropReadAhead();
    sinceWait = kAheadListings;
}

bool TakeAhead(const std::string& root, const std::string& path, AheadListing& out) {
    if (ahead == nullptr) return false;
    if (TakeBatched(root, path, out)) return true;
    Ahead& a = *ahead;
    AheadHold hold(a.Lock);
    SettleBatch(a);
    for (;;) {
        if (a.NoMemory) {
            hold.unlock();
            RunOutOfMemory();  // the run-time's answer ends the run; without one the walk reads on
            return false;
        }
        if (a.Root != root) return false;
        if (!leftovers.empty() && a.Readers > 0) {
            a.ToFree.insert(a.ToFree.end(), std::make_move_iterator(leftovers.begin()),
                            std::make_move_iterator(leftovers.end()));
            leftovers.clear();
        }
        a.Limit = LimitNow();
        auto it = Find(a, path);
        if (it == a.Queue.end()) return false;
        // Being read, or the next a reader takes: worth the wait.
        const bool comes = it->At == Stage::Reading || (it->At == Stage::ToRead && NextToRead(a) == it);
        if (!comes) {
            const bool ready = it->At == Stage::Ready;
            if (ready) out = std::move(it->Listing);
            else a.ReadByWalk = path;  // no reader came to it yet: the walk reads it
            DropBefore(a, std::next(it), a.Dropped);
            if (ready) FillBatch(a);
            const bool resume = a.Full && HalfFree(a);
            a.Full = a.Full && !resume;
            CheckStore(a);
            hold.unlock();
            if (resume) a.Work.notify_all();
            return ready;
        }
        // A reader that made it the next to read by storing one the walk comes to later
        // took it at once; one asleep is woken in case none did.
        if (it->At == Stage::ToRead) a.Work.notify_one();
        LAYER_CHECK(!a.Waiting);  // the walk is the one thread that waits
        a.Waiting = true;
        // Its reader stores it, or ends the run out of memory; one still to read may be
        // passed by others stored before it, so any store wakes the walk for that.
        a.WaitingFor = it->At == Stage::Reading ? &*it : nullptr;
        a.Read.wait(hold);
        a.Waiting = false;
        a.WaitingFor = nullptr;
    }
}

bool AwaitReadAhead(const std::string& root, const std::string& path) {
    if (ahead == nullptr) return false;
    Ahead& a = *ahead;
    AheadHold hold(a.Lock);
    a.Waiting = true;
    bool found = a.Read.wait_for(hold, std::chrono::seconds(1), [&] {
        auto ready = [&path](const Item& i) { return i.At == Stage::Ready && i.Dir.Path == path; };
        return (batch.Root == root && std::any_of(batch.Items.begin(), batch.Items.end(), ready)) ||
               (a.Root == root && std::any_of(a.Queue.begin(), a.Queue.end(), ready));
    });
    a.Waiting = false;
    return found;
}

AheadStore AwaitStore() {
    AheadStore store;
    if (ahead == nullptr) return store;
    Ahead& a = *ahead;
    AheadHold hold(a.Lock);
    a.Waiting = true;
    a.Read.wait_for(hold, std::chrono::seconds(1),
                    [&a] { return a.Reading == 0 && NextToRead(a) == a.Queue.end(); });
    a.Waiting = false;
    for (const Item& i : batch.Items) store.Paths.push_back(i.Dir.Path);
    for (const Item& i : a.Queue) {
        if (i.At == Stage::Ready) store.Paths.push_back(i.Dir.Path);
        store.Pending += i.At != Stage::Ready && !i.Abandoned ? 1 : 0;
    }
    store.Bytes = a.Bytes;
    store.Full = a.Full;
    return store;
}

std::size_t ReadAheadAfter(std::size_t directories) {
    std::size_t was = startAfter;
    startAfter = directories;
    walked = 0;
    return was;
}

}  // namespace platform
