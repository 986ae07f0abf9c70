// The cache of recent listings: kept within a budget of listings and entries (its slots'
// table is listingslots.cpp), and the rules by which a cached listing is trusted, looked at again
// or read anew, also for a directory that changed just before it was read.
#include "listingcache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "aheadlisting.h"
#include "beneathroot.h"
#include "descriptors.h"
#include "hostcall.h"
#include "layercheck.h"
#include "listingread.h"
#include "listingslots.h"
#include "readahead.h"
#include "viewcheck.h"
#include "viewclock.h"
#include "viewlimits.h"

namespace platform {

namespace {

// Whether a directory in state `st` was changed too near `at` to be told from a later
// change in the same timestamp tick.
bool RacyAt(std::time_t at, const struct stat& st) {
    std::time_t age = at - st.st_mtim.tv_sec;
    return age < kRacySeconds && age > -kRacySeconds;
}

struct CacheState {
    std::uint64_t Readings = 0;
    std::size_t BuiltListings = 0;
    std::size_t CachedEntries = 0;
    std::uint64_t TakenAhead = 0;  // listings built from what was read ahead
    std::uint64_t ReadByWalk = 0;  // directories read on the walking thread
    std::uint32_t Epoch = 1;       // see KeyWaitEpoch
    WalkSearches Searches;
};
CacheState view;

// Closes the descriptor a listing keeps of its directory; its entries stay, and the
// directory is opened again when an entry is asked of it.
void CloseListingDescriptor(Slot& s) {
    if (s.Fd < 0) return;
    hostcall::Close(s.Fd);
    ReleaseDescriptor();
    s.Fd = -1;
}

// The descriptor the view used least recently is given up: a listing's, else the drive
// root's.
bool GiveUpOldest() {
    Slot* oldest = nullptr;
    for (Slot& s : AllSlots())
        if (s.Fd >= 0 && (oldest == nullptr || s.LastUse < oldest->LastUse)) oldest = &s;
    if (oldest != nullptr) {
        CloseListingDescriptor(*oldest);
        return true;
    }
    return CloseHeldRoot();
}

// The slots holding entries that no search holds: as many as the budget keeps, a few
// dozen, so that the one to give up is found among them and not among every slot.
std::vector<std::uint32_t> looseSlots;

// Notes whether the slot `index` is loose now, after its entries or holds changed.
void NoteLoose(std::uint32_t index) {
    const Slot& s = AllSlots()[index];
    const bool loose = s.Used && s.Built && s.Holds == 0;
    auto it = std::find(looseSlots.begin(), looseSlots.end(), index);
    if (loose && it == looseSlots.end()) looseSlots.push_back(index);
    if (!loose && it != looseSlots.end()) {
        *it = looseSlots.back();
        looseSlots.pop_back();
    }
}

void DropEntries(Slot& s) {
    if (!s.Built) return;
    CloseListingDescriptor(s);
    view.BuiltListings -= 1;
    view.CachedEntries -= s.Entries.size();
    s.Built = false;
    s.Keyed = false;
    FreeOffWalk(s);
    NoteLoose(static_cast<std::uint32_t>(&s - AllSlots().data()));
}

void FreeSlot(std::uint32_t index) {
    DropEntries(AllSlots()[index]);
    ReleaseSlot(index);
}

// The least recently used of the slots `among` (all of them when null) that hold entries,
// a search holding them or not as `held` says, other than `keep`; kMaxSlots when none.
std::uint32_t OldestBuilt(const std::vector<std::uint32_t>* among, bool held, std::uint32_t keep) {
    std::uint32_t oldest = kMaxSlots;
    auto consider = [&](std::uint32_t i) {
        const Slot& s = AllSlots()[i];
        if (i == keep || !s.Built || (s.Holds > 0) != held) return;
        if (oldest == kMaxSlots || s.LastUse < AllSlots()[oldest].LastUse) oldest = i;
    };
    if (among != nullptr) {
        for (std::uint32_t i : *among) consider(i);
    } else {
        for (std::uint32_t i = 0; i < AllSlots().size(); ++i) consider(i);
    }
    return oldest;
}

// Keeps the memory of the cache within bounds: the least recently used listings no search
// holds give up their entries.  A listing a search holds stays, so that a walk coming back
// to an ancestor finds it at hand: a walk holds one a level, as many as a DOS path has
// levels; past kMaxHeldListings, searches left unfinished give up theirs, oldest first.
void EnforceBudget(std::uint32_t keep) {
    for (;;) {
        const std::size_t held = view.BuiltListings - looseSlots.size();
        const std::size_t kept = std::min(held, kMaxHeldListings);
        const bool over =
            view.BuiltListings > kMaxBuiltListings + kept || view.CachedEntries > kMaxCachedEntries;
        if (!over) return;
        std::uint32_t victim = held > kMaxHeldListings ? OldestBuilt(nullptr, true, keep) : kMaxSlots;
        if (victim == kMaxSlots) victim = OldestBuilt(&looseSlots, false, keep);
        if (victim == kMaxSlots) return;
        DropEntries(AllSlots()[victim]);
        if (AllSlots()[victim].Holds == 0) FreeSlot(victim);
    }
}

// Builds the slot's listing of the directory open as `fd` (which it keeps) from its names
// as the host gave them: in host byte order, sorted as indices into one block.
void BuildListing(std::uint32_t index, int fd, const struct stat& st, NameBlocks& block,
                  std::vector<RawName>& raw) {
    std::vector<RawName> readOrder;
    const bool racy = RacyAt(HostSeconds(), st);
    if (racy) readOrder = raw;

    Slot& s = AllSlots()[index];
    DropEntries(s);
    FillEntries(s, block, raw);
    if (fd >= 0) HoldDescriptor();  // one read ahead has none: it is opened when an entry needs it
    s.Fd = fd;
    s.Own = st;
    s.Racy = racy;
    s.ReadOrder = std::move(readOrder);
    s.Reading = ++view.Readings;
    s.ServesIn = 0;
    s.Built = true;
    view.BuiltListings += 1;
    view.CachedEntries += s.Entries.size();
    NoteLoose(index);
    EnforceBudget(index);
}

// The slot's listing made whole by a reader ahead of the walk, without its descriptor (it
// is opened again when an entry needs it).
void AdoptListing(std::uint32_t index, Slot& made) {
    Slot& s = AllSlots()[index];
    DropEntries(s);
    s.Names = std::move(made.Names);
    s.Entries = std::move(made.Entries);
    s.ByKey = std::move(made.ByKey);
    s.Keyed = made.Keyed;
    s.FirstHost = made.FirstHost;
    s.Own = made.Own;
    s.Racy = false;
    s.Reading = ++view.Readings;
    s.ServesIn = view.Epoch;
    s.Built = true;
    view.BuiltListings += 1;
    view.CachedEntries += s.Entries.size();
    NoteLoose(index);
    EnforceBudget(index);
}

// Reads the listing of the directory open as `fd`, which the slot keeps (or closes on
// failure).
int ReadDirectory(std::uint32_t index, int fd, const struct stat& st) {
    NameBlocks block;
    std::vector<RawName> raw;
    if (int error = ReadNames(fd, block, raw); error != 0) {
        hostcall::Close(fd);
        return error;
    }
    ++view.ReadByWalk;
    BuildListing(index, fd, st, block, raw);
    return 0;
}

// A free slot, made free when every slot is held by a search: those left unfinished give
// way, oldest first.
std::uint32_t AllocateSlot() {
    std::uint32_t index = TakeFreeSlot();
    if (index != kMaxSlots) return index;
    FreeSlot(OldestSlot());
    return TakeFreeSlot();
}

// Whether the slot's listing serves a search as it is, the directory not looked at: it was
// read ahead beneath the root since the last key wait.
bool ServesAsIs(const Slot& s) { return s.Built && s.ServesIn == view.Epoch; }

// Whether the slot's listing may be taken as it is, without asking the host.
bool TrustedNow(const Slot& s, std::uint64_t now) { return s.Built && now - s.CheckedAt < kRecentMs; }

// Whether two states of a directory are of the same directory, with its names and
// permissions untouched in between.
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the directory as the host has it now, open as `fd`, is the one the slot has
// read.  Its change time counts too: a directory changed and given its old time back (a
// copy or an unpacked archive keeping times) is not the one read.  One changed just
// before it was read is read again, and found unchanged when it gives the very names it
// gave then.
bool SameAsRead(Slot& s, int fd, const struct stat& st) {
    if (!s.Built || !SameState(s.Own, st)) return false;
    if (!s.Racy) return true;
    if (SameNames(fd, s.ReadOrder)) {
        // Found the same once its time has aged: any later change gives it a new time.
        if (!RacyAt(HostSeconds(), st)) {
            s.Racy = false;
            std::vector<RawName>().swap(s.ReadOrder);
        }
        return true;
    }
    hostcall::Seek(fd, 0, SEEK_SET);  // to be read anew from its first name
    return false;
}

// A slot taken for (root, hostPath); `key` is made when FindSlot did not make it.
std::uint32_t UseSlot(const std::string& root, const std::string& hostPath, PathKey& key) {
    return ClaimSlot(AllocateSlot(), root, hostPath, key);
}

// A new slot for (root, hostPath) made of what was read ahead of it, without opening it
// again: the reader opened it beneath the root since the program's last key wait (the
// store is emptied at each), and left it out when it was a pseudo file system's root.
// False when nothing was read ahead of it, or when it was read just after it changed (it
// may have changed again within the same timestamp tick).
bool ListingFromAhead(const std::string& root, const std::string& hostPath, PathKey& key,
                      std::uint32_t& index) {
    AheadListing ahead;
    if (!TakeAhead(root, hostPath, ahead) || RacyAt(ahead.ReadAt, ahead.Made.Own)) return false;
    index = UseSlot(root, hostPath, key);
    ++view.TakenAhead;
    NoteDirectoryWalked();
    AdoptListing(index, ahead.Made);
    return true;
}

// A new slot for (root, hostPath) holding the directory open as `fd`.
int NewListing(const std::string& root, const std::string& hostPath, PathKey& key, int fd,
               const struct stat& st, std::uint32_t& index) {
    index = UseSlot(root, hostPath, key);
    if (int error = ReadDirectory(index, fd, st); error != 0) {
        FreeSlot(index);
        return error;
    }
    NoteDirectoryWalked();
    if (WantsCourse()) {
        std::size_t below = 0;
        std::vector<AheadDir> course = WalkCourse(AllSlots()[index], below);
        ReadAheadFrom(root, hostPath, course, below);
    }
    return 0;
}

}  // namespace

Slot* SlotOf(ListingId id) {
    std::uint32_t index;
    if (!Known(id, index)) return nullptr;
    Slot& s = AllSlots()[index];
    CheckSlot(s);
    s.LastUse = NextUse();
    if (!s.Built) {
        int fd;
        struct stat st;
        if (OpenDirectory(s.Root, s.HostPath, fd, st) != 0 || ReadDirectory(index, fd, st) != 0)
            return nullptr;
    }
    return &s;
}

Slot* BuiltSlotOf(const std::string& root, const std::string& hostPath) {
    const std::uint32_t index = SlotByPath(root, hostPath);
    return index != kMaxSlots && AllSlots()[index].Built ? &AllSlots()[index] : nullptr;
}

std::uint64_t ListingsTakenAhead() { return view.TakenAhead; }

namespace {

// The slot's listing was looked at, at `now`: its handle.
int Opened(std::uint32_t index, std::uint64_t now, ListingId& id) {
    AllSlots()[index].CheckedAt = now;
    OpenedLast(index);
    id = IdOf(index);
    CheckViewBalance();
    return 0;
}

}  // namespace

int OpenListing(const std::string& root, const std::string& hostPath, ListingId& id,
                Freshness freshness) {
    id = kNoListing;
    PathKey key = kNoKey;
    std::uint32_t index = FindSlot(root, hostPath, key);
    std::uint64_t now = CoarseMs();
    if (freshness == Freshness::Recent && index != kMaxSlots && TrustedNow(AllSlots()[index], now)) {
        AllSlots()[index].LastUse = NextUse();
        OpenedLast(index);
        id = IdOf(index);
        return 0;
    }
    if (index != kMaxSlots ? ServesAsIs(AllSlots()[index])
                           : ListingFromAhead(root, hostPath, key, index)) {
        AllSlots()[index].LastUse = NextUse();
        return Opened(index, now, id);
    }
    int fd;
    struct stat st;
    if (int error = OpenDirectory(root, hostPath, fd, st); error != 0) return error;
    if (index != kMaxSlots) {
        Slot& s = AllSlots()[index];
        s.LastUse = NextUse();
        if (SameAsRead(s, fd, st)) {
            if (s.Fd >= 0) {
                hostcall::Close(fd);  // the slot keeps its own descriptor of this very directory
            } else {
                HoldDescriptor();  // its own was given up: this one serves
                s.Fd = fd;
            }
            s.Own = st;
        } else if (int error = ReadDirectory(index, fd, st); error != 0) {
            return error;
        }
    } else if (int error = NewListing(root, hostPath, key, fd, st, index); error != 0) {
        return error;
    }
    return Opened(index, now, id);
}

void KeyWaited() {
    view.Epoch += 1;
    DropReadAhead();
}

void FilesWritten() { KeyWaited(); }

std::uint32_t KeyWaitEpoch() { return view.Epoch; }

void NoteSearch(const char templ[kKeyLength], std::uint8_t attr) {
    WalkSearches& w = view.Searches;
    for (std::size_t k = 0; k < w.Count; ++k)
        if (w.Attr[k] == attr && std::memcmp(w.Templ[k], templ, kKeyLength) == 0) return;
    if (w.Count == kWalkSearches) {  // the oldest gives way
        std::memmove(w.Templ, w.Templ + 1, sizeof w.Templ - sizeof w.Templ[0]);
        std::memmove(w.Attr, w.Attr + 1, sizeof w.Attr - sizeof w.Attr[0]);
        w.Count -= 1;
    }
    std::memcpy(w.Templ[w.Count], templ, kKeyLength);
    w.Attr[w.Count] = attr;
    w.Count += 1;
}

const WalkSearches& NotedSearches() { return view.Searches; }

std::uint64_t ListingReading(ListingId id) {
    Slot* s = SlotOf(id);
    return s ? s->Reading : 0;
}

bool TrustedAsRead(ListingId id, std::uint64_t reading) {
    std::uint32_t index;
    if (!Known(id, index)) return false;
    Slot& s = AllSlots()[index];
    if (s.Reading != reading || !TrustedNow(s, CoarseMs())) return false;
    s.LastUse = NextUse();  // used as a path passes through it
    return true;
}

void HoldListing(ListingId id) {
    Slot* s = SlotOf(id);
    if (s == nullptr) return;
    s->Holds += 1;
    NoteLoose(static_cast<std::uint32_t>(s - AllSlots().data()));
}

void ReleaseListing(ListingId id) {
    std::uint32_t index;
    if (!Known(id, index)) return;
    Slot& s = AllSlots()[index];
    if (s.Holds > 0) s.Holds -= 1;
    NoteLoose(index);
    if (s.Holds == 0 && !s.Built) FreeSlot(index);
}

void ResetListings() {
    CheckViewBalance();
    for (std::uint32_t i = 0; i < AllSlots().size(); ++i)
        if (AllSlots()[i].Used) FreeSlot(i);
    SetDescriptorGiver(GiveUpOldest);
    SetDescriptorBudget();
    ForgetOpenedLast();
    CloseHeldRoot();
    view.Searches = WalkSearches{};
    EndReadAhead();  // with the descriptors it keeps
}

std::size_t CachedListings() { return view.BuiltListings; }

ViewTally TallyView() {
    ViewTally t;
    t.BuiltListings = view.BuiltListings;
    t.CachedEntries = view.CachedEntries;
    t.HeldDescriptors = HeldDescriptors();
    t.OpenDescriptors = HoldsRoot() ? 1 : 0;
    for (const Slot& s : AllSlots()) {
        t.BuiltSlots += s.Built ? 1 : 0;
        t.SlotEntries += s.Built ? s.Entries.size() : 0;
        t.OpenDescriptors += s.Fd >= 0 ? 1 : 0;
    }
    return t;
}

void CheckViewBalance() {
#ifdef QUILLANE_CHECKS
    const ViewTally t = TallyView();
    LAYER_CHECK(t.BuiltListings == t.BuiltSlots);
    LAYER_CHECK(t.CachedEntries == t.SlotEntries);
    LAYER_CHECK(t.HeldDescriptors == t.OpenDescriptors);
    std::size_t loose = 0;
    for (const Slot& s : AllSlots()) loose += s.Built && s.Holds == 0 ? 1 : 0;
    LAYER_CHECK(loose == looseSlots.size());
    CheckSlotTable();
#endif
}
std::size_t CachedEntries() { return view.CachedEntries; }
std::uint64_t ListingsReadByWalk() { return view.ReadByWalk; }

}  // namespace platform
