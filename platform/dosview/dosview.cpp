// The DOS view of host directories: listings with 8.3 names, attributes, packed dates and
// the cache of recent listings.  Only this module and the drive map read host directories.
#include "dosview.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "descriptors.h"
#include "dosformat.h"
#include "hostcall.h"
#include "readahead.h"
#include "shortnames.h"

namespace platform {

namespace {

constexpr std::uint32_t kSlotBits = 12;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;      // searches open at once, at most
constexpr std::uint32_t kGenerationMask = 0x7FFFF;         // keeps a handle positive
constexpr std::size_t kMaxBuiltListings = 24;              // well above a walk's depth
constexpr std::size_t kMaxCachedEntries = 250000;
// A directory changed less than this before it was read may change again within the
// same timestamp tick, so its listing is read anew rather than trusted (a path passing
// through it trusts it for a moment, as any listing: a name not found looks again).
constexpr std::time_t kRacySeconds = 2;
// Whether a directory in state `st` was changed too near `at` to be told from a later
// change in the same timestamp tick.
bool RacyAt(std::time_t at, const struct stat& st) {
    std::time_t age = at - st.st_mtim.tv_sec;
    return age < kRacySeconds && age > -kRacySeconds;
}
constexpr std::uint64_t kRecentMs = 1000;
// The drive's root stays open this long, as a drive found ready is trusted.
constexpr std::uint64_t kRootTrustMs = 1000;

struct Slot {
    bool Used = false;
    bool Built = false;
    bool Keyed = false;                // byKey is built
    std::uint32_t Generation = 0;
    std::uint32_t Holds = 0;
    std::uint64_t LastUse = 0;
    std::uint64_t Reading = 0;         // which reading the entries come from
    std::string Root;
    std::string HostPath;
    std::vector<std::unique_ptr<char[]>> Names;  // the host names, in blocks that never move
    std::vector<DosEntry> Entries;
    std::vector<std::uint32_t> ByKey;  // entry indices in key order, made at the first lookup
    std::uint32_t FirstHost = 0;       // entries from here on are in host-name order
    // The directory as it was when read, and a descriptor of it while the entries are
    // kept: their details are asked of the directory that was listed, not of a path.  One
    // given up to keep within the budget is opened again when an entry is asked of it.
    int Fd = -1;
    struct stat Own = {};              // the directory's own state at the last look
    bool Racy = false;
    // Of a racy listing: the names as the host gave them, in its order, so that a look
    // again can tell an unchanged directory by reading it, without building it anew.
    std::vector<RawName> ReadOrder;
    std::uint64_t CheckedAt = 0;       // CoarseMs of the last look at the directory
};

struct RootDir {
    std::string Path;
    int Fd = -1;
    std::uint64_t OpenedAt = 0;
};

struct ViewState {
    std::vector<Slot> Slots;
    std::vector<std::uint32_t> FreeSlots;
    std::unordered_map<std::string, std::uint32_t> ByPath;  // root, NUL, host path
    std::array<std::uint32_t, 4> LastSlots{kMaxSlots, kMaxSlots, kMaxSlots, kMaxSlots};  // opened last
    std::uint64_t Clock = 0;
    std::uint64_t Readings = 0;
    std::size_t BuiltListings = 0;
    std::size_t CachedEntries = 0;
    bool Stepwise = false;  // paths are opened one directory at a time (no openat2)
    RootDir Root;           // the last drive root opened from
    std::vector<char> ReadBuffer;
    std::uint64_t TakenAhead = 0;  // listings built from what was read ahead
};
ViewState view;

// --- opening inside a drive ---

constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether a path below its root, "/"-separated, holds no "." or ".." step: a listing's
// path never holds them, and nothing may lead above the root.
bool PlainBelow(std::string_view rel) {
    for (std::size_t at = rel.find_first_not_of('/'); at != std::string_view::npos;) {
        std::size_t end = std::min(rel.find('/', at), rel.size());
        std::string_view name = rel.substr(at, end - at);
        if (name == "." || name == "..") return false;
        at = rel.find_first_not_of('/', end);
    }
    return true;
}

// From the directory `dir` (left open) down the steps of `rel`, one openat each, never
// through a link.
int OpenStepwise(int dir, std::string_view rel, int flags, mode_t mode) {
    int at = dir;
    for (std::size_t i = rel.find_first_not_of('/'); i != std::string_view::npos;) {
        std::size_t end = std::min(rel.find('/', i), rel.size());
        std::string name(rel.substr(i, end - i));
        i = rel.find_first_not_of('/', end);
        bool last = i == std::string_view::npos;
        int next = hostcall::OpenAt(at, name.c_str(), last ? flags : kStepFlags, last ? mode : 0);
        if (at != dir) {
            int error = errno;
            hostcall::Close(at);
            errno = error;
        }
        if (next < 0) return -1;
        at = next;
    }
    return at;
}

// The same walk done by the kernel in one call where the host has it (Linux 5.6 on).
int OpenBeneath(int dir, std::string_view rel, int flags, mode_t mode) {
    if (!view.Stepwise) {
        std::string path(rel);
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;  // the call refuses a mode it would not use
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = hostcall::OpenAt2(dir, path.c_str(), &how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == ENOSYS) view.Stepwise = true;  // an older kernel: step by step from now on
        else if (errno != EPERM) return -1;        // EPERM: a sandbox refuses the call itself
    }
    return OpenStepwise(dir, rel, flags, mode);
}

void CloseRoot() {
    if (view.Root.Fd >= 0) {
        hostcall::Close(view.Root.Fd);
        ReleaseDescriptor();
    }
    view.Root = RootDir{};
}

// The drive's root, held open for a moment: the walk opens every directory below it.
int RootDescriptor(const std::string& root) {
    std::uint64_t now = CoarseMs();
    if (view.Root.Fd >= 0 && view.Root.Path == root && now - view.Root.OpenedAt < kRootTrustMs)
        return view.Root.Fd;
    CloseRoot();
    int fd = hostcall::Open(root.c_str(), kStepFlags);
    if (fd < 0) return -1;
    HoldDescriptor();
    view.Root.Path = root;
    view.Root.Fd = fd;
    view.Root.OpenedAt = now;
    return fd;
}

// --- reading a directory ---

DosEntry DotEntry(const char* name) {
    DosEntry e;
    e.Host = name;
    e.Name = name;
    NameKey(name, e.Key);
    e.Kind = EntryKind::Dot;
    return e;
}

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
    for (Slot& s : view.Slots)
        if (s.Fd >= 0 && (oldest == nullptr || s.LastUse < oldest->LastUse)) oldest = &s;
    if (oldest != nullptr) {
        CloseListingDescriptor(*oldest);
        return true;
    }
    if (view.Root.Fd < 0) return false;
    CloseRoot();
    return true;
}

void DropEntries(Slot& s) {
    if (!s.Built) return;
    CloseListingDescriptor(s);
    view.BuiltListings -= 1;
    view.CachedEntries -= s.Entries.size();
    s.Built = false;
    s.Keyed = false;
    std::vector<RawName>().swap(s.ReadOrder);
    std::vector<DosEntry>().swap(s.Entries);
    std::vector<std::uint32_t>().swap(s.ByKey);
    s.Names.clear();
}

void FreeSlot(std::uint32_t index) {
    Slot& s = view.Slots[index];
    DropEntries(s);
    view.ByPath.erase(s.Root + '\0' + s.HostPath);
    s.Used = false;
    s.Holds = 0;
    s.Generation = (s.Generation + 1) & kGenerationMask;
    view.FreeSlots.push_back(index);
}

// Keeps the memory of the cache within bounds: the least recently used listings give up
// their entries (a search still on one reads it again when it goes on).
void EnforceBudget(std::uint32_t keep) {
    while (view.BuiltListings > kMaxBuiltListings || view.CachedEntries > kMaxCachedEntries) {
        std::uint32_t victim = kMaxSlots;
        for (std::uint32_t i = 0; i < view.Slots.size(); ++i) {
            const Slot& s = view.Slots[i];
            if (i == keep || !s.Built) continue;
            if (victim == kMaxSlots || s.LastUse < view.Slots[victim].LastUse) victim = i;
        }
        if (victim == kMaxSlots) return;
        DropEntries(view.Slots[victim]);
        if (view.Slots[victim].Holds == 0) FreeSlot(victim);
    }
}

Slot* BuiltSlotOf(const std::string& root, const std::string& hostPath) {
    auto it = view.ByPath.find(root + '\0' + hostPath);
    return it != view.ByPath.end() && view.Slots[it->second].Built ? &view.Slots[it->second] : nullptr;
}

std::string ParentOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : hostPath.substr(0, slash);
}

// An entry's host name as the host's calls take it.
struct EntryName {
    char Text[NAME_MAX + 1];
    explicit EntryName(std::string_view host) {
        std::size_t length = std::min<std::size_t>(host.size(), NAME_MAX);
        std::memcpy(Text, host.data(), length);
        Text[length] = 0;
    }
};

// Index of the listing's entry whose host name is `host`, or -1 (the entries from
// `FirstHost` on are in host-name order).
std::int32_t HostIndex(const Slot& s, std::string_view host) {
    auto begin = s.Entries.begin() + s.FirstHost;
    auto it = std::lower_bound(begin, s.Entries.end(), host,
                               [](const DosEntry& a, std::string_view b) { return a.Host < b; });
    if (it == s.Entries.end() || it->Host != host) return -1;
    return static_cast<std::int32_t>(it - s.Entries.begin());
}

// Marks the entry `name` of a listing as a pseudo file system's root: it is a system
// directory, which no walk enters and no path passes through.
void MarkPseudoRoot(Slot& s, std::string_view name) {
    std::int32_t index = HostIndex(s, name);
    if (index < 0) return;
    DosEntry& e = s.Entries[static_cast<std::uint32_t>(index)];
    e.PseudoRoot = true;
    if (e.Resolved) e.Attr |= dos::kSysFile;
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
    if (pseudo && parent) MarkPseudoRoot(*parent, std::string_view(hostPath).substr(hostPath.rfind('/') + 1));
    return pseudo;
}

int HostError(int error) {
    if (NoDescriptor(error)) return dos::kTooManyOpenFiles;
    return (error == EACCES || error == EPERM) ? dos::kAccessDenied : dos::kPathNotFound;
}

// After an open of the view's own, tried again while the view had descriptors to give up:
// when the host still had none, the run ends (NoDescriptorLeft); else `fd` as it is.
int EndIfNoDescriptor(int fd) {
    if (fd < 0 && NoDescriptor(errno)) {
        int error = errno;
        NoDescriptorLeft();
        errno = error;
    }
    return fd;
}

int OwnOpenInsideRoot(const std::string& root, const std::string& path, int flags) {
    return EndIfNoDescriptor(OpenInsideRoot(root, path, flags));
}

// The descriptor of the directory a listing was read from, opened again when it was
// given up: -1 when it cannot be, or when the directory at its path is no longer the one
// that was listed.
int ListingDir(Slot& s) {
    if (s.Fd >= 0) return s.Fd;
    int fd = OwnOpenInsideRoot(s.Root, s.HostPath, O_PATH | O_DIRECTORY);
    if (fd < 0) return -1;
    struct stat st;
    if (hostcall::FStat(fd, &st) != 0 || st.st_dev != s.Own.st_dev || st.st_ino != s.Own.st_ino) {
        hostcall::Close(fd);
        return -1;
    }
    HoldDescriptor();
    s.Fd = fd;
    return fd;
}

// The directory `hostPath` of a drive, opened from the root down: 0 with its descriptor
// and its state, or the DOS error 3 (also for a pseudo file system's root), 4 (no
// descriptor to be had) or 5.
int OpenDirectory(const std::string& root, const std::string& hostPath, int& fd, struct stat& st) {
    fd = OwnOpenInsideRoot(root, hostPath, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return HostError(errno);
    if (hostcall::FStat(fd, &st) == 0 && S_ISDIR(st.st_mode) && !LeftOutMount(root, hostPath, fd, st)) return 0;
    hostcall::Close(fd);
    fd = -1;
    return dos::kPathNotFound;
}

// The state of `path` inside the drive, reached from the root without following a link
// (a link itself has none here).
bool StatInsideRoot(const std::string& root, const std::string& path, struct stat& st) {
    int fd = OwnOpenInsideRoot(root, path, O_PATH);
    if (fd < 0) return false;
    bool ok = hostcall::FStat(fd, &st) == 0 && !S_ISLNK(st.st_mode);
    hostcall::Close(fd);
    return ok;
}


// Every name of the directory, kept in `names`; 0 or the DOS error of a directory the
// host does not let us read.
int ReadNames(int fd, NameBlocks& names, std::vector<RawName>& raw) {
    int error = ReadAllNames(fd, view.ReadBuffer, names, raw);
    return error != 0 ? HostError(error) : 0;
}

// Gives the host names from `FirstHost` on their DOS names and keys; an entry that can
// get no name (ten million clashing aliases) leaves the listing.
void NameEntries(Slot& s) {
    const std::uint32_t first = s.FirstHost;
    NameTable table;
    table.Count = s.Entries.size() - first;
    table.Host = [&s, first](std::size_t i) { return s.Entries[first + i].Host; };
    table.Name = [&s, first](std::size_t i) -> ShortString<12>& { return s.Entries[first + i].Name; };
    AssignShortNames(table);
    auto named = s.Entries.begin() + first;
    s.Entries.erase(std::remove_if(named, s.Entries.end(), [](const DosEntry& e) { return e.Name.Empty(); }),
                    s.Entries.end());
    for (auto e = s.Entries.begin() + first; e != s.Entries.end(); ++e) NameKey(e->Name.View(), e->Key);
}

// The names in ascending byte order.  Bytes every name starts with are left out of the
// comparisons: a directory of thousands of names sharing a long prefix sorts as fast as
// one of short names.
void SortByHost(std::vector<RawName>& raw) {
    if (raw.empty()) return;
    std::size_t common = raw[0].Length;
    for (const RawName& r : raw) {
        std::size_t n = std::min<std::size_t>(common, r.Length);
        common = static_cast<std::size_t>(std::mismatch(r.At, r.At + n, raw[0].At).first - r.At);
        if (common == 0) break;
    }
    std::sort(raw.begin(), raw.end(), [common](const RawName& a, const RawName& b) {
        // Byte by byte: past the shared prefix names differ within a few bytes.
        std::size_t n = std::min(a.Length, b.Length);
        for (std::size_t k = common; k < n; ++k)
            if (a.At[k] != b.At[k]) return static_cast<unsigned char>(a.At[k]) < static_cast<unsigned char>(b.At[k]);
        return a.Length < b.Length;
    });
}

// Builds the slot's listing of the directory open as `fd` (which it keeps) from its names
// as the host gave them: in host byte order, sorted as indices into one block.
void BuildListing(std::uint32_t index, int fd, const struct stat& st, NameBlocks& block, std::vector<RawName>& raw) {
    std::vector<RawName> readOrder;
    const bool racy = RacyAt(HostSeconds(), st);
    if (racy) readOrder = raw;
    SortByHost(raw);

    Slot& s = view.Slots[index];
    DropEntries(s);
    s.Entries.reserve(raw.size() + 2);
    if (s.HostPath != s.Root) {
        s.Entries.push_back(DotEntry("."));
        s.Entries.push_back(DotEntry(".."));
    }
    s.FirstHost = static_cast<std::uint32_t>(s.Entries.size());
    for (const RawName& r : raw) {
        DosEntry e;
        e.Host = r.Host();
        e.Kind = KindOfType(r.Type);
        s.Entries.push_back(e);
    }
    std::vector<RawName>().swap(raw);
    NameEntries(s);
    s.Names = std::move(block.Blocks);  // the views above stay on the same bytes
    HoldDescriptor();
    s.Fd = fd;
    s.Own = st;
    s.Racy = racy;
    s.ReadOrder = std::move(readOrder);
    s.Reading = ++view.Readings;
    s.Built = true;
    view.BuiltListings += 1;
    view.CachedEntries += s.Entries.size();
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
    BuildListing(index, fd, st, block, raw);
    return 0;
}

// The index by key, made when a lookup first needs it: a walk looks names up only in the
// directories its paths pass through.
void KeyIndex(Slot& s) {
    if (s.Keyed) return;
    s.ByKey.resize(s.Entries.size());
    for (std::uint32_t i = 0; i < s.ByKey.size(); ++i) s.ByKey[i] = i;
    std::sort(s.ByKey.begin(), s.ByKey.end(), [&s](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(s.Entries[a].Key, s.Entries[b].Key, kKeyLength) < 0;
    });
    s.Keyed = true;
}

std::uint32_t AllocateSlot() {
    if (!view.FreeSlots.empty()) {
        std::uint32_t i = view.FreeSlots.back();
        view.FreeSlots.pop_back();
        return i;
    }
    if (view.Slots.size() < kMaxSlots) {
        view.Slots.emplace_back();
        return static_cast<std::uint32_t>(view.Slots.size() - 1);
    }
    // Every slot is held by a search: those left unfinished give way, oldest first.
    std::uint32_t victim = 0;
    for (std::uint32_t i = 1; i < view.Slots.size(); ++i)
        if (view.Slots[i].LastUse < view.Slots[victim].LastUse) victim = i;
    FreeSlot(victim);
    view.FreeSlots.pop_back();
    return victim;
}

ListingId IdOf(std::uint32_t index) {
    return static_cast<ListingId>((view.Slots[index].Generation << kSlotBits) | index);
}

// The slot of a handle with its entries in memory, or null for a handle no longer known.
Slot* SlotOf(ListingId id) {
    if (id < 0) return nullptr;
    std::uint32_t index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= view.Slots.size()) return nullptr;
    Slot& s = view.Slots[index];
    if (!s.Used || s.Generation != (static_cast<std::uint32_t>(id) >> kSlotBits)) return nullptr;
    s.LastUse = ++view.Clock;
    if (!s.Built) {
        int fd;
        struct stat st;
        if (OpenDirectory(s.Root, s.HostPath, fd, st) != 0 || ReadDirectory(index, fd, st) != 0) return nullptr;
    }
    return &s;
}

std::string EntryPath(const Slot& s, const DosEntry& e) {
    if (e.Kind == EntryKind::Dot && e.Host == ".") return s.HostPath;
    return JoinHostPath(s.HostPath, e.Host);
}

// Where a link leads, when it leads to a regular file inside the drive, and that file's state.
bool LinkedFile(const Slot& s, const DosEntry& e, std::string& target, struct stat& st) {
    char buf[PATH_MAX];
    if (!realpath(EntryPath(s, e).c_str(), buf) || !InsideRoot(s.Root, buf)) return false;
    if (!StatInsideRoot(s.Root, buf, st) || !S_ISREG(st.st_mode)) return false;
    target = buf;
    return true;
}

// The state of an entry as the host has it now: any entry a name in the listed
// directory; "." the listed directory itself and ".." its parent inside the drive, as
// they were at their last look (the listing is looked at whenever a search starts on it).
bool EntryState(Slot& s, const DosEntry& e, struct stat& st) {
    if (e.Kind != EntryKind::Dot) {
        int dir = ListingDir(s);
        const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
        return dir >= 0 && hostcall::FStatAt(dir, EntryName(e.Host).Text, &st, flags) == 0;
    }
    if (e.Host == ".") {
        st = s.Own;
        return true;
    }
    const std::string parent = ParentOf(s.HostPath);
    // A walk has the parent's listing at hand: its state is that of the directory listed there.
    if (const Slot* p = BuiltSlotOf(s.Root, parent)) {
        st = p->Own;
        return true;
    }
    return StatInsideRoot(s.Root, parent, st);
}

// Whether a directory entry in the state `st` is the root of a pseudo file system mounted
// there.  Its own file system is asked only when its device is not the listing's, and
// without setting off an automount (no O_DIRECTORY, no reading).
bool PseudoRootEntry(Slot& s, const DosEntry& e, const struct stat& st) {
    if (st.st_dev == s.Own.st_dev) return false;
    int fd = EndIfNoDescriptor(OpenGivingUp([&] {
        int dir = ListingDir(s);
        return dir < 0 ? -1 : hostcall::OpenAt(dir, EntryName(e.Host).Text, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (fd < 0) return false;
    bool pseudo = PseudoMountRoot(fd, st, s.Own.st_dev);
    hostcall::Close(fd);
    return pseudo;
}

// An entry's state when the host was asked for it already.
struct AskedState {
    struct stat St = {};
    bool Known = false;
};

// The entry's attributes, worked out once.  A directory's state is asked to tell a pseudo
// file system's root (one question that the entry's details take up, kept in `asked`).
std::uint8_t Resolve(Slot& s, DosEntry& e, AskedState& asked) {
    if (e.Resolved) return e.Attr;
    if (e.Kind == EntryKind::Unknown || e.Kind == EntryKind::Directory) asked.Known = EntryState(s, e, asked.St);
    if (e.Kind == EntryKind::Unknown) e.Kind = asked.Known ? KindOfMode(asked.St.st_mode) : EntryKind::Other;
    if (e.Kind == EntryKind::Directory && asked.Known && S_ISDIR(asked.St.st_mode) && PseudoRootEntry(s, e, asked.St))
        e.PseudoRoot = true;
    std::uint8_t attr = 0;
    std::string target;
    struct stat st;
    switch (e.Kind) {
        case EntryKind::Dot: attr = dos::kDirectory; break;
        case EntryKind::Directory: attr = dos::kDirectory | (e.PseudoRoot ? dos::kSysFile : 0); break;
        case EntryKind::File: attr = dos::kArchive; break;
        case EntryKind::Link: attr = LinkedFile(s, e, target, st) ? dos::kArchive : dos::kSysFile; break;
        default: attr = dos::kSysFile; break;
    }
    if (e.Kind != EntryKind::Dot && !e.Host.empty() && e.Host[0] == '.') attr |= dos::kHidden;
    e.Attr = attr;
    e.Resolved = true;
    return attr;
}

// The slot of (root, hostPath), looked for first where the last open was: a search names
// the directory it searched a moment ago again.
std::uint32_t FindSlot(const std::string& root, const std::string& hostPath, std::string& key) {
    for (std::uint32_t index : view.LastSlots) {
        if (index >= view.Slots.size()) continue;
        const Slot& s = view.Slots[index];
        if (s.Used && s.HostPath == hostPath && s.Root == root) return index;
    }
    key.assign(root).append(1, '\0').append(hostPath);
    auto it = view.ByPath.find(key);
    return it == view.ByPath.end() ? kMaxSlots : it->second;
}

// Notes a slot as opened last, for FindSlot.
void OpenedLast(std::uint32_t index) {
    auto& last = view.LastSlots;
    auto at = std::find(last.begin(), last.end(), index);
    if (at == last.end()) at = last.end() - 1;
    std::rotate(last.begin(), at, at + 1);
    last[0] = index;
}

// Whether the slot's listing may be taken as it is, without asking the host.
bool TrustedNow(const Slot& s, std::uint64_t now) { return s.Built && now - s.CheckedAt < kRecentMs; }

// Whether two states of a directory are of the same directory, with its names and
// permissions untouched in between.
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the directory open as `fd` holds exactly the names (and types) of the reading
// in `order`, in the same order.
bool SameNames(int fd, const std::vector<RawName>& order) {
    std::size_t next = 0;
    bool same = true;
    int error = EachName(fd, view.ReadBuffer, [&](std::string_view name, unsigned char type) {
        same = next < order.size() && order[next].Type == type && order[next].Host() == name;
        ++next;
        return same;
    });
    return error == 0 && same && next == order.size();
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

// Whether what was read ahead of a directory is its listing now, found in the state `st`:
// the same directory, its names and permissions untouched since, and not changed just
// before it was read (that one may have changed again within the same timestamp tick).
bool AsReadAhead(const AheadListing& was, const struct stat& st) {
    return SameState(was.St, st) && !RacyAt(was.ReadAt, st);
}

// The directories of the listing from `from` on that a walk enters, in the listing's
// order; whether one is a pseudo file system's root the reader asks of it, unless its
// entry tells already.
void AddWalked(const Slot& s, std::uint32_t from, std::vector<AheadDir>& out) {
    for (std::uint32_t i = from; i < s.Entries.size(); ++i) {
        const DosEntry& e = s.Entries[i];
        if (EnteredByName(e.Kind, e.Host) && !e.PseudoRoot)
            out.push_back(AheadDir{JoinHostPath(s.HostPath, e.Host), s.Own.st_dev});
    }
}

// Where a walk that came down to this directory goes next: into its subdirectories, then
// on to those after it in its parent's listing.  Nothing when the parent is not at hand,
// as no walk came down here.
std::vector<AheadDir> WalkCourse(std::uint32_t index) {
    const Slot& s = view.Slots[index];
    std::vector<AheadDir> next;
    std::size_t slash = s.HostPath.rfind('/');
    if (s.HostPath == s.Root || slash == std::string::npos) return next;
    const Slot* parent = BuiltSlotOf(s.Root, ParentOf(s.HostPath));
    if (parent == nullptr) return next;
    AddWalked(s, s.FirstHost, next);
    std::string_view name = std::string_view(s.HostPath).substr(slash + 1);
    auto after = std::upper_bound(parent->Entries.begin() + parent->FirstHost, parent->Entries.end(), name,
                                  [](std::string_view n, const DosEntry& e) { return n < e.Host; });
    AddWalked(*parent, static_cast<std::uint32_t>(after - parent->Entries.begin()), next);
    return next;
}

// A new slot for (root, hostPath) holding the directory open as `fd`.
int NewListing(const std::string& root, const std::string& hostPath, std::string& key, int fd,
               const struct stat& st, std::uint32_t& index) {
    index = AllocateSlot();
    Slot& s = view.Slots[index];
    s.Used = true;
    s.Holds = 0;
    s.Root = root;
    s.HostPath = hostPath;
    s.LastUse = ++view.Clock;
    AheadListing ahead;
    const bool taken = TakeAhead(root, hostPath, ahead) && AsReadAhead(ahead, st);
    if (taken) {
        ++view.TakenAhead;
        BuildListing(index, fd, st, ahead.Names, ahead.Raw);
    } else if (int error = ReadDirectory(index, fd, st); error != 0) {
        view.FreeSlots.push_back(index);
        view.Slots[index].Used = false;
        return error;
    }
    if (key.empty()) key.assign(root).append(1, '\0').append(hostPath);
    view.ByPath.emplace(std::move(key), index);
    if (!taken && WantsCourse()) ReadAheadFrom(root, WalkCourse(index));
    return 0;
}

}  // namespace

std::uint64_t ListingsTakenAhead() { return view.TakenAhead; }

int OpenListing(const std::string& root, const std::string& hostPath, ListingId& id,
                Freshness freshness) {
    id = kNoListing;
    std::string key;
    std::uint32_t index = FindSlot(root, hostPath, key);
    std::uint64_t now = CoarseMs();
    if (freshness == Freshness::Recent && index != kMaxSlots && TrustedNow(view.Slots[index], now)) {
        view.Slots[index].LastUse = ++view.Clock;
        OpenedLast(index);
        id = IdOf(index);
        return 0;
    }
    int fd;
    struct stat st;
    if (int error = OpenDirectory(root, hostPath, fd, st); error != 0) return error;
    if (index != kMaxSlots) {
        Slot& s = view.Slots[index];
        s.LastUse = ++view.Clock;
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
    view.Slots[index].CheckedAt = now;
    OpenedLast(index);
    id = IdOf(index);
    return 0;
}

std::uint64_t ListingReading(ListingId id) {
    Slot* s = SlotOf(id);
    return s ? s->Reading : 0;
}

bool TrustedAsRead(ListingId id, std::uint64_t reading) {
    if (id < 0) return false;
    std::uint32_t index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= view.Slots.size()) return false;
    Slot& s = view.Slots[index];
    if (!s.Used || s.Generation != (static_cast<std::uint32_t>(id) >> kSlotBits) || s.Reading != reading ||
        !TrustedNow(s, CoarseMs()))
        return false;
    s.LastUse = ++view.Clock;  // used as a path passes through it
    return true;
}

std::uint32_t ListingSize(ListingId id) {
    Slot* s = SlotOf(id);
    return s ? static_cast<std::uint32_t>(s->Entries.size()) : 0;
}

const DosEntry* ListingEntry(ListingId id, std::uint32_t index) {
    Slot* s = SlotOf(id);
    return (s && index < s->Entries.size()) ? &s->Entries[index] : nullptr;
}

std::int32_t FindEntryByKey(ListingId id, const char key[kKeyLength]) {
    Slot* s = SlotOf(id);
    if (!s) return -1;
    KeyIndex(*s);
    auto it = std::lower_bound(s->ByKey.begin(), s->ByKey.end(), key,
                               [s](std::uint32_t a, const char* k) {
                                   return std::memcmp(s->Entries[a].Key, k, kKeyLength) < 0;
                               });
    if (it == s->ByKey.end() || std::memcmp(s->Entries[*it].Key, key, kKeyLength) != 0) return -1;
    return static_cast<std::int32_t>(*it);
}

std::int32_t FindEntryByHost(ListingId id, const std::string& host) {
    Slot* s = SlotOf(id);
    return s ? HostIndex(*s, host) : -1;
}

std::uint8_t EntryAttributes(ListingId id, std::uint32_t index) {
    Slot* s = SlotOf(id);
    if (!s || index >= s->Entries.size()) return 0;
    AskedState asked;
    return Resolve(*s, s->Entries[index], asked);
}

bool EntryDetails(ListingId id, std::uint32_t index, EntryFacts& facts, bool withPath, std::uint8_t excluded) {
    Slot* s = SlotOf(id);
    if (!s || index >= s->Entries.size()) return false;
    DosEntry& e = s->Entries[index];
    AskedState asked;
    std::uint8_t attr = Resolve(*s, e, asked);
    if (attr & excluded) return false;
    std::string path = withPath ? EntryPath(*s, e) : std::string();
    struct stat& st = asked.St;
    bool known = (e.Kind == EntryKind::Link && (attr & dos::kArchive)) ? LinkedFile(*s, e, path, st)
                                                                       : asked.Known || EntryState(*s, e, st);
    if (!known) return false;
    facts.Regular = S_ISREG(st.st_mode) && (attr & dos::kArchive);
    facts.Attr = attr;
    if (facts.Regular && !(st.st_mode & S_IWUSR)) facts.Attr |= dos::kReadOnly;
    facts.Time = PackHostTime(st.st_mtim.tv_sec);
    facts.Size = facts.Regular ? static_cast<std::uint32_t>(
                                     std::min<std::uint64_t>(st.st_size, UINT32_MAX))
                               : 0;
    facts.HostPath = std::move(path);
    return true;
}

void HoldListing(ListingId id) {
    Slot* s = SlotOf(id);
    if (s) s->Holds += 1;
}

void ReleaseListing(ListingId id) {
    if (id < 0) return;
    std::uint32_t index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= view.Slots.size()) return;
    Slot& s = view.Slots[index];
    if (!s.Used || s.Generation != (static_cast<std::uint32_t>(id) >> kSlotBits)) return;
    if (s.Holds > 0) s.Holds -= 1;
    if (s.Holds == 0 && !s.Built) FreeSlot(index);
}

void ResetListings() {
    for (std::uint32_t i = 0; i < view.Slots.size(); ++i)
        if (view.Slots[i].Used) FreeSlot(i);
    SetDescriptorGiver(GiveUpOldest);
    SetDescriptorBudget();
    view.LastSlots.fill(kMaxSlots);
    CloseRoot();
}

std::size_t CachedListings() { return view.BuiltListings; }
std::size_t CachedEntries() { return view.CachedEntries; }

namespace {

// The local time of the last quarter hour converted: files of one directory are often
// changed within minutes of each other, and every zone's offset since 1980 changes only
// at a quarter hour, so a quarter hour whose two ends have the same offset has it
// throughout.
struct QuarterHour {
    std::time_t Start = 1;  // never a quarter hour's start: nothing converted yet
    long Offset = 0;        // seconds east of UTC
    bool Uniform = false;
};
QuarterHour quarter;
constexpr std::time_t kQuarterHour = 900;

bool OffsetAt(std::time_t t, long& offset) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

// Year, month and day of a count of days since 1 January 1970 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// The broken-down local time of `t`, or false when the host cannot convert it.
bool LocalTime(std::time_t t, struct tm& tm) {
    std::time_t start = t - ((t % kQuarterHour) + kQuarterHour) % kQuarterHour;
    if (start != quarter.Start) {
        long atStart = 0, atEnd = 0;
        quarter.Start = start;
        quarter.Uniform = OffsetAt(start, atStart) && OffsetAt(start + kQuarterHour - 1, atEnd) && atStart == atEnd;
        quarter.Offset = atStart;
    }
    if (!quarter.Uniform) return localtime_r(&t, &tm) != nullptr;
    long long local = static_cast<long long>(t) + quarter.Offset;
    long long days = (local >= 0 ? local : local - 86399) / 86400;
    long long secs = local - days * 86400;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(secs / 3600);
    tm.tm_min = static_cast<int>(secs / 60 % 60);
    tm.tm_sec = static_cast<int>(secs % 60);
    return true;
}

}  // namespace

std::uint32_t PackHostTime(std::time_t t) {
    struct tm tm;
    dos::DateTime dt{1980, 1, 1, 0, 0, 0};
    if (LocalTime(t, tm)) {
        int year = tm.tm_year + 1900;
        if (year > 2107) {
            dt = dos::DateTime{2107, 12, 31, 23, 59, 58};
        } else if (year >= 1980) {
            dt = dos::DateTime{static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(tm.tm_mon + 1),
                               static_cast<std::uint16_t>(tm.tm_mday), static_cast<std::uint16_t>(tm.tm_hour),
                               static_cast<std::uint16_t>(tm.tm_min), static_cast<std::uint16_t>(tm.tm_sec)};
        }
    } else if (t > 0) {
        dt = dos::DateTime{2107, 12, 31, 23, 59, 58};
    }
    return dos::format::Pack(dt);
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir);
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path.append(name);
}

int OpenInsideRoot(const std::string& root, const std::string& path, int flags, mode_t mode) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    std::string_view rel = std::string_view(path).substr(std::min(root.size(), path.size()));
    if (!InsideRoot(root, path) || !PlainBelow(rel)) {
        errno = ENOENT;
        return -1;
    }
    const std::size_t from = rel.find_first_not_of('/');
    // The host out of descriptors: the view gives up one of its own (perhaps the root's)
    // at each try.
    return OpenGivingUp([&] {
        if (from == std::string_view::npos) return hostcall::Open(root.c_str(), flags);
        int dir = RootDescriptor(root);
        return dir < 0 ? -1 : OpenBeneath(dir, rel.substr(from), flags, mode);
    });
}

int DirectoryInsideRoot(const std::string& root, const std::string& path) {
    int fd = OwnOpenInsideRoot(root, path, O_PATH | O_DIRECTORY);
    if (fd < 0) return NoDescriptor(errno) ? dos::kTooManyOpenFiles : dos::kPathNotFound;
    hostcall::Close(fd);
    return 0;
}

void OpenStepByStep(bool on) { view.Stepwise = on; }

bool InsideRoot(const std::string& root, const std::string& path) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

}  // namespace platform
