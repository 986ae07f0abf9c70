// Reading a host directory into a listing: opened from the drive's root (a pseudo file
// system's root is left out), its names read, sorted in host byte order and given 8.3 names.
#include "listingread.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "beneathroot.h"
#include "descriptors.h"
#include "dosformat.h"
#include "entrylookups.h"
#include "hostcall.h"
#include "hostorder.h"
#include "layercheck.h"
#include "shortnames.h"
#include "walkrule.h"

namespace platform {

namespace {

std::vector<char> readBuffer;  // getdents64's, made at the first reading

int HostError(int error) {
    if (NoDescriptor(error)) return dos::kTooManyOpenFiles;
    return (error == EACCES || error == EPERM) ? dos::kAccessDenied : dos::kPathNotFound;
}

// Whether the directory `hostPath` below the drive's root, open as `fd` in the state `st`,
// is a pseudo file system's root, also one mounted after its parent was listed: then its
// entry in the parent's listing shows it from now on.
bool LeftOutMount(const std::string& root, const std::string& hostPath, int fd, const struct stat& st) {
    if (hostPath == root) return false;  // a drive mapped onto one is the user's choice
    Slot* parent = BuiltSlotOf(root, ParentOf(hostPath));
    struct stat up;
    bool pseudo = parent ? PseudoMountRoot(fd, st, parent->Own.st_dev)
                  : hostcall::FStatAt(fd, "..", &up, 0) == 0 ? PseudoMountRoot(fd, st, up.st_dev)
                                                             : PseudoFileSystem(fd);
    if (pseudo && parent)
        MarkPseudoRoot(*parent, std::string_view(hostPath).substr(hostPath.rfind('/') + 1));
    return pseudo;
}

DosEntry DotEntry(const char* name) {
    DosEntry e;
    e.Host = name;
    e.Name = name;
    NameKey(name, e.Key);
    e.Kind = EntryKind::Dot;
    return e;
}

// Gives the host names from `FirstHost` on their DOS names and keys; an entry that can
// get no name (ten million clashing aliases) leaves the listing.
void NameEntries(Slot& s) {
    const std::uint32_t first = s.FirstHost;
    if (AssignShortNames(s.Entries.data() + first, s.Entries.size() - first)) return;
    s.Entries.erase(std::remove_if(s.Entries.begin() + first, s.Entries.end(),
                                   [](const DosEntry& e) { return e.Name.Empty(); }),
                    s.Entries.end());
}

// From this many entries a listing's table is laid out by a helper thread while its names
// are sorted: its pages are touched there for the first time, a few milliseconds for a
// directory of a hundred thousand, and the sort takes as long.
constexpr std::size_t kLayOutBesideFrom = 16384;
constexpr std::size_t kHelperStack = 64 * 1024;  // it only constructs entries

struct Layout {
    std::vector<DosEntry>* Entries;
    std::size_t Count;
};

void* LayOut(void* job) {
    Layout& l = *static_cast<Layout*>(job);
    l.Entries->resize(l.Count);  // within its capacity: the helper asks the allocator nothing
    return nullptr;
}

// Makes the empty table `entries` hold `count` new entries while `work` runs, and waits for
// both; the table's memory is taken on this thread, and `work` must ask the allocator for
// nothing (running out of memory ends the run, the helper still at work).  The helper takes
// no signals (they are the walk's) and makes no host call; without one to be had, the table
// is laid out after.
template <typename Work>
void LayOutWhile(std::vector<DosEntry>& entries, std::size_t count, Work work) {
    LAYER_CHECK(entries.empty());  // what is laid out is all new: no state of an earlier listing
    entries.reserve(count);
    Layout job{&entries, count};
    pthread_t helper;
    bool beside = false;
    if (count >= kLayOutBesideFrom) {
        sigset_t all, old;
        sigfillset(&all);
        pthread_attr_t small;
        pthread_attr_init(&small);
        pthread_attr_setstacksize(&small, kHelperStack);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        beside = pthread_create(&helper, &small, LayOut, &job) == 0;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        pthread_attr_destroy(&small);
    }
    work();
    if (beside) pthread_join(helper, nullptr);
    else LayOut(&job);
}

}  // namespace

int OpenDirectory(const std::string& root, const std::string& hostPath, int& fd, struct stat& st) {
    fd = OwnOpenInsideRoot(root, hostPath, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return HostError(errno);
    if (hostcall::FStat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !LeftOutMount(root, hostPath, fd, st))
        return 0;
    hostcall::Close(fd);
    fd = -1;
    return dos::kPathNotFound;
}

int ReadNames(int fd, NameBlocks& names, std::vector<RawName>& raw) {
    int error = ReadAllNames(fd, readBuffer, names, raw);
    return error != 0 ? HostError(error) : 0;
}

void FillEntries(Slot& s, NameBlocks& block, std::vector<RawName>& raw) {
    const std::uint32_t first = s.HostPath != s.Root ? 2 : 0;
    TakeSortRoom(raw.size());
    LayOutWhile(s.Entries, first + raw.size(), [&raw] { SortByHost(raw); });
    if (first != 0) {
        s.Entries[0] = DotEntry(".");
        s.Entries[1] = DotEntry("..");
    }
    s.FirstHost = first;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        DosEntry& e = s.Entries[first + i];
        e.Host = raw[i].Host();
        e.Kind = KindOfType(raw[i].Type);
    }
    raw.clear();
    NameEntries(s);
    s.Names = std::move(block.Blocks);  // the views above stay on the same bytes
}

void KeepEntryState(DosEntry& e, const struct stat& st, std::uint32_t epoch) {
    e.AskedIn = epoch;
    e.Mode = st.st_mode;
    e.Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, UINT32_MAX));
    e.Time = PackHostTime(st.st_mtim.tv_sec);
}

void AddWalked(const Slot& s, std::uint32_t from, std::vector<AheadDir>& out, std::size_t most) {
    for (std::uint32_t i = from; i < s.Entries.size() && out.size() < most; ++i) {
        const DosEntry& e = s.Entries[i];
        if (EnteredByName(e.Kind, e.Host) && !e.PseudoRoot)
            out.push_back(AheadDir{JoinHostPath(s.HostPath, e.Host), s.Own.st_dev});
    }
}

void KeyListing(Slot& s) {
    if (s.Keyed) return;
    s.ByKey.resize(s.Entries.size());
    for (std::uint32_t i = 0; i < s.ByKey.size(); ++i) s.ByKey[i] = i;
    std::sort(s.ByKey.begin(), s.ByKey.end(), [&s](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(s.Entries[a].Key, s.Entries[b].Key, kKeyLength) < 0;
    });
    s.Keyed = true;
}

namespace {

// Of a reader: the names it read last, and entry tables the walk gave up, kept for the next
// listings it makes, so that it asks the allocator for little a directory.
thread_local std::vector<RawName> readNames;
thread_local std::vector<std::vector<DosEntry>> spareEntries;

// Whether one of the walk's searches asks the entry's state: the state of every
// directory and entry of unknown kind it matches (to tell a pseudo file system's root, or
// the kind), and of a file it returns (a hidden one only to a search for hidden files).
// A link's is asked through its target, by the walk.
bool AskedByWalk(const DosEntry& e, const WalkSearches& searches) {
    if (e.Kind == EntryKind::Link || e.Kind == EntryKind::Other || e.Kind == EntryKind::Dot)
        return false;
    const bool hidden = e.Host[0] == '.';
    for (std::size_t k = 0; k < searches.Count; ++k)
        if (MatchTemplate(searches.Templ[k], e.Key) &&
            (e.Kind != EntryKind::File || !hidden || (searches.Attr[k] & dos::kHidden) != 0))
            return true;
    return false;
}

}  // namespace

void RecycleEntries(std::vector<DosEntry>& entries) {
    if (spareEntries.size() < kSpareBlocks && entries.capacity() <= kSpareEntries) {
        entries.clear();
        spareEntries.push_back(std::move(entries));
    }
    std::vector<DosEntry>().swap(entries);
}

bool MakeListing(int fd, std::vector<char>& buffer, std::uint32_t epoch, const WalkSearches& searches,
                 Slot& s, std::size_t& bytes) {
    NameBlocks names;
    std::vector<RawName>& raw = readNames;
    raw.clear();
    if (raw.capacity() > kFirstNameBlock) std::vector<RawName>().swap(raw);  // after a large one
    if (ReadAllNames(fd, buffer, names, raw) != 0) return false;
    bytes = names.Bytes + raw.size() * sizeof(RawName);
    if (s.Entries.empty() && !spareEntries.empty()) {
        s.Entries = std::move(spareEntries.back());
        spareEntries.pop_back();
    }
    FillEntries(s, names, raw);
    bool below = false;
    for (std::uint32_t i = s.FirstHost; i < s.Entries.size(); ++i) {
        DosEntry& e = s.Entries[i];
        below = below || EnteredByName(e.Kind, e.Host);
        if (!AskedByWalk(e, searches) || e.Host.size() > NAME_MAX) continue;
        char name[NAME_MAX + 1];
        std::memcpy(name, e.Host.data(), e.Host.size());
        name[e.Host.size()] = 0;
        struct stat st;
        if (hostcall::FStatAt(fd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
            st.st_dev == s.Own.st_dev)
            KeepEntryState(e, st, epoch);
    }
    if (below) KeyListing(s);  // a path to one of them looks it up by its name
    return true;
}

bool SameNames(int fd, const std::vector<RawName>& order) {
    std::size_t next = 0;
    bool same = true;
    int error = EachName(fd, readBuffer, [&](std::string_view name, unsigned char type) {
        same = next < order.size() && order[next].Type == type && order[next].Host() == name;
        ++next;
        return same;
    });
    return error == 0 && same && next == order.size();
}

std::vector<AheadDir> WalkCourse(const Slot& s, std::size_t& below) {
    std::vector<AheadDir> next;
    below = 0;
    std::size_t slash = s.HostPath.rfind('/');
    if (s.HostPath == s.Root || slash == std::string::npos) return next;
    const Slot* parent = BuiltSlotOf(s.Root, ParentOf(s.HostPath));
    if (parent == nullptr) return next;
    AddWalked(s, s.FirstHost, next);
    below = next.size();
    std::string_view name = std::string_view(s.HostPath).substr(slash + 1);
    auto after =
        std::upper_bound(parent->Entries.begin() + parent->FirstHost, parent->Entries.end(), name,
                         [](std::string_view n, const DosEntry& e) { return n < e.Host; });
    // Those after it only as far as readers come before the walk reads one itself, which
    // sets the course from there: a directory of thousands costs no more at each restart.
    AddWalked(*parent, static_cast<std::uint32_t>(after - parent->Entries.begin()), next,
              next.size() + kAheadCourse);
    return next;
}

}  // namespace platform
