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
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "dosformat.h"
#include "shortnames.h"

namespace platform {

namespace {

// Mount types whose roots are no storage a locator should walk (kernel views, control
// files, automounters that would mount on every look).
constexpr std::string_view kPseudoFsTypes[] = {
    "autofs",
    "binder",
    "binfmt_misc",
    "bpf",
    "cgroup",
    "cgroup2",
    "configfs",
    "debugfs",
    "devpts",
    "devtmpfs",
    "efivarfs",
    "fuse.gvfsd-fuse",
    "fuse.portal",
    "fusectl",
    "hugetlbfs",
    "mqueue",
    "nsfs",
    "proc",
    "pstore",
    "rpc_pipefs",
    "securityfs",
    "selinuxfs",
    "sysfs",
    "tracefs",
};

constexpr std::uint32_t kSlotBits = 12;
constexpr std::uint32_t kMaxSlots = 1u << kSlotBits;      // searches open at once, at most
constexpr std::uint32_t kGenerationMask = 0x7FFFF;         // keeps a handle positive
constexpr std::size_t kMaxBuiltListings = 24;              // well above a walk's depth
constexpr std::size_t kMaxCachedEntries = 250000;
// A directory changed less than this before it was read may change again within the
// same timestamp tick, so its listing is read anew rather than trusted.
constexpr std::time_t kRacySeconds = 2;
constexpr std::uint64_t kRecentMs = 1000;

struct Slot {
    bool used = false;
    bool built = false;
    std::uint32_t generation = 0;
    std::uint32_t holds = 0;
    std::uint64_t lastUse = 0;
    std::string root;
    std::string hostPath;
    std::vector<DosEntry> entries;
    std::vector<std::uint32_t> byKey;  // entry indices in key order
    std::uint32_t firstHost = 0;       // entries from here on are in host-name order
    // The directory as it was when read, and a descriptor of it while the entries are
    // kept: their details are asked of the directory that was listed, not of a path.
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    bool racy = false;
    std::uint64_t checkedAt = 0;  // CoarseMs of the last look at the directory
};

struct ViewState {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::unordered_map<std::string, std::uint32_t> byPath;  // root, NUL, host path
    std::uint64_t clock = 0;
    std::size_t builtListings = 0;
    std::size_t cachedEntries = 0;
    bool mountsRead = false;
    std::unordered_map<std::string, std::vector<std::string>> pseudoMounts;  // parent: names
    bool stepwise = false;  // paths are opened one directory at a time (no openat2)
};
ViewState view;

// --- the mount table ---

// Mount points in the table write blanks, tabs, newlines and backslashes as \ooo.
std::string DecodeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            int v = 0;
            bool ok = true;
            for (std::size_t k = 1; k <= 3; ++k) {
                char c = field[i + k];
                if (c < '0' || c > '7') ok = false;
                v = v * 8 + (c - '0');
            }
            if (ok) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

void ReadMounts() {
    view.mountsRead = true;
    view.pseudoMounts.clear();
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        auto dash = std::find(f.begin(), f.end(), "-");
        if (f.size() < 5 || dash == f.end() || dash + 1 == f.end()) continue;
        const std::string& type = *(dash + 1);
        if (std::find(std::begin(kPseudoFsTypes), std::end(kPseudoFsTypes), type) == std::end(kPseudoFsTypes))
            continue;
        std::string point = DecodeMountField(f[4]);
        std::size_t slash = point.rfind('/');
        if (point == "/" || slash == std::string::npos) continue;
        std::string parent = slash == 0 ? "/" : point.substr(0, slash);
        view.pseudoMounts[parent].push_back(point.substr(slash + 1));
    }
}

// --- opening inside a drive ---

constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names of a path below its root, or false when one is "." or "..": a listing's path
// never holds them, and nothing may lead above the root.
bool StepsBelow(std::string_view rel, std::vector<std::string>& steps) {
    for (std::size_t at = rel.find_first_not_of('/'); at != std::string_view::npos;) {
        std::size_t end = std::min(rel.find('/', at), rel.size());
        std::string_view name = rel.substr(at, end - at);
        if (name == "." || name == "..") return false;
        steps.emplace_back(name);
        at = rel.find_first_not_of('/', end);
    }
    return true;
}

// From the directory `dir` (left open) down the steps, one openat each, never through a link.
int OpenStepwise(int dir, const std::vector<std::string>& steps, int flags) {
    int at = dir;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        int next = openat(at, steps[i].c_str(), i + 1 == steps.size() ? flags : kStepFlags);
        if (at != dir) {
            int error = errno;
            close(at);
            errno = error;
        }
        if (next < 0) return -1;
        at = next;
    }
    return at;
}

// The same walk done by the kernel in one call where the host has it (Linux 5.6 on).
int OpenBeneath(int dir, const std::vector<std::string>& steps, int flags) {
    if (!view.stepwise) {
        std::string rel;
        for (const std::string& name : steps) rel += (rel.empty() ? "" : "/") + name;
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == ENOSYS) view.stepwise = true;  // an older kernel: step by step from now on
        else if (errno != EPERM) return -1;        // EPERM: a sandbox refuses the call itself
    }
    return OpenStepwise(dir, steps, flags);
}

// --- reading a directory ---

EntryKind KindOf(unsigned char type) {
    switch (type) {
        case DT_DIR: return EntryKind::Directory;
        case DT_REG: return EntryKind::File;
        case DT_LNK: return EntryKind::Link;
        case DT_UNKNOWN: return EntryKind::Unknown;
        default: return EntryKind::Other;
    }
}

EntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

DosEntry DotEntry(const char* name) {
    DosEntry e;
    e.host = name;
    e.name = name;
    NameKey(name, e.key);
    e.kind = EntryKind::Dot;
    return e;
}

void MarkPseudoRoots(Slot& s) {
    if (!view.mountsRead) ReadMounts();
    auto it = view.pseudoMounts.find(s.hostPath);
    if (it == view.pseudoMounts.end()) return;
    auto begin = s.entries.begin() + s.firstHost;
    for (const std::string& name : it->second) {
        auto e = std::lower_bound(begin, s.entries.end(), name,
                                  [](const DosEntry& a, const std::string& b) { return a.host < b; });
        if (e != s.entries.end() && e->host == name) e->pseudoRoot = true;
    }
}

void DropEntries(Slot& s) {
    if (!s.built) return;
    close(s.fd);
    s.fd = -1;
    view.builtListings -= 1;
    view.cachedEntries -= s.entries.size();
    s.built = false;
    std::vector<DosEntry>().swap(s.entries);
    std::vector<std::uint32_t>().swap(s.byKey);
}

void FreeSlot(std::uint32_t index) {
    Slot& s = view.slots[index];
    DropEntries(s);
    view.byPath.erase(s.root + '\0' + s.hostPath);
    s.used = false;
    s.holds = 0;
    s.generation = (s.generation + 1) & kGenerationMask;
    view.freeSlots.push_back(index);
}

// Keeps the memory of the cache within bounds: the least recently used listings give up
// their entries (a search still on one reads it again when it goes on).
void EnforceBudget(std::uint32_t keep) {
    while (view.builtListings > kMaxBuiltListings || view.cachedEntries > kMaxCachedEntries) {
        std::uint32_t victim = kMaxSlots;
        for (std::uint32_t i = 0; i < view.slots.size(); ++i) {
            const Slot& s = view.slots[i];
            if (i == keep || !s.built) continue;
            if (victim == kMaxSlots || s.lastUse < view.slots[victim].lastUse) victim = i;
        }
        if (victim == kMaxSlots) return;
        DropEntries(view.slots[victim]);
        if (view.slots[victim].holds == 0) FreeSlot(victim);
    }
}

int HostError(int error) {
    return (error == EACCES || error == EPERM) ? dos::kAccessDenied : dos::kPathNotFound;
}

// The directory `hostPath` of a drive, opened from the root down: 0 with its descriptor
// and its state, or the DOS error 3 or 5.
int OpenDirectory(const std::string& root, const std::string& hostPath, int& fd, struct stat& st) {
    fd = OpenInsideRoot(root, hostPath, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return HostError(errno);
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    close(fd);
    fd = -1;
    return dos::kPathNotFound;
}

// The state of `path` inside the drive, reached from the root without following a link
// (a link itself has none here).
bool StatInsideRoot(const std::string& root, const std::string& path, struct stat& st) {
    int fd = OpenInsideRoot(root, path, O_PATH);
    if (fd < 0) return false;
    bool ok = fstat(fd, &st) == 0 && !S_ISLNK(st.st_mode);
    close(fd);
    return ok;
}

// Reads the listing of the directory open as `fd`, which the slot keeps (or closes on
// failure).
int ReadDirectory(std::uint32_t index, int fd, const struct stat& st) {
    Slot& s = view.slots[index];
    int readFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = readFd >= 0 ? fdopendir(readFd) : nullptr;
    if (!dir) {
        int error = HostError(errno);
        if (readFd >= 0) close(readFd);
        close(fd);
        return error;
    }
    std::vector<std::pair<std::string, unsigned char>> raw;
    while (struct dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        raw.emplace_back(d->d_name, d->d_type);
    }
    closedir(dir);
    std::sort(raw.begin(), raw.end());
    std::vector<std::string_view> hosts;
    hosts.reserve(raw.size());
    for (const auto& r : raw) hosts.push_back(r.first);
    std::vector<ShortString<12>> names = AssignShortNames(hosts);

    DropEntries(s);
    s.entries.reserve(raw.size() + 2);
    if (s.hostPath != s.root) {
        s.entries.push_back(DotEntry("."));
        s.entries.push_back(DotEntry(".."));
    }
    s.firstHost = static_cast<std::uint32_t>(s.entries.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (names[i].Empty()) continue;
        DosEntry e;
        e.host = std::move(raw[i].first);
        e.name = names[i];
        NameKey(e.name.View(), e.key);
        e.kind = KindOf(raw[i].second);
        s.entries.push_back(std::move(e));
    }
    MarkPseudoRoots(s);
    s.byKey.resize(s.entries.size());
    for (std::uint32_t i = 0; i < s.byKey.size(); ++i) s.byKey[i] = i;
    std::sort(s.byKey.begin(), s.byKey.end(), [&s](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(s.entries[a].key, s.entries[b].key, kKeyLength) < 0;
    });
    s.fd = fd;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.mtime = st.st_mtim;
    std::time_t age = std::time(nullptr) - st.st_mtim.tv_sec;
    s.racy = age < kRacySeconds && age > -kRacySeconds;
    s.built = true;
    view.builtListings += 1;
    view.cachedEntries += s.entries.size();
    EnforceBudget(index);
    return 0;
}

std::uint32_t AllocateSlot() {
    if (!view.freeSlots.empty()) {
        std::uint32_t i = view.freeSlots.back();
        view.freeSlots.pop_back();
        return i;
    }
    if (view.slots.size() < kMaxSlots) {
        view.slots.emplace_back();
        return static_cast<std::uint32_t>(view.slots.size() - 1);
    }
    // Every slot is held by a search: those left unfinished give way, oldest first.
    std::uint32_t victim = 0;
    for (std::uint32_t i = 1; i < view.slots.size(); ++i)
        if (view.slots[i].lastUse < view.slots[victim].lastUse) victim = i;
    FreeSlot(victim);
    view.freeSlots.pop_back();
    return victim;
}

ListingId IdOf(std::uint32_t index) {
    return static_cast<ListingId>((view.slots[index].generation << kSlotBits) | index);
}

// The slot of a handle with its entries in memory, or null for a handle no longer known.
Slot* SlotOf(ListingId id) {
    if (id < 0) return nullptr;
    std::uint32_t index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= view.slots.size()) return nullptr;
    Slot& s = view.slots[index];
    if (!s.used || s.generation != (static_cast<std::uint32_t>(id) >> kSlotBits)) return nullptr;
    s.lastUse = ++view.clock;
    if (!s.built) {
        int fd;
        struct stat st;
        if (OpenDirectory(s.root, s.hostPath, fd, st) != 0 || ReadDirectory(index, fd, st) != 0) return nullptr;
    }
    return &s;
}

std::string EntryPath(const Slot& s, const DosEntry& e) {
    if (e.kind == EntryKind::Dot && e.host == ".") return s.hostPath;
    return JoinHostPath(s.hostPath, e.host);
}

// Where a link leads, when it leads to a regular file inside the drive, and that file's state.
bool LinkedFile(const Slot& s, const DosEntry& e, std::string& target, struct stat& st) {
    char buf[PATH_MAX];
    if (!realpath(EntryPath(s, e).c_str(), buf) || !InsideRoot(s.root, buf)) return false;
    if (!StatInsideRoot(s.root, buf, st) || !S_ISREG(st.st_mode)) return false;
    target = buf;
    return true;
}

// The state of an entry as the host has it now: "." is the listed directory itself, ".."
// its parent inside the drive, any other entry a name in the listed directory.
bool EntryState(const Slot& s, const DosEntry& e, struct stat& st) {
    if (e.kind != EntryKind::Dot) return fstatat(s.fd, e.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (e.host == ".") return fstat(s.fd, &st) == 0;
    std::size_t slash = s.hostPath.rfind('/');
    std::string parent = slash == 0 ? std::string("/") : s.hostPath.substr(0, slash);
    // A walk has the parent's listing at hand: its descriptor is the directory listed there.
    auto it = view.byPath.find(s.root + '\0' + parent);
    if (it != view.byPath.end() && view.slots[it->second].built) return fstat(view.slots[it->second].fd, &st) == 0;
    return StatInsideRoot(s.root, parent, st);
}

std::uint8_t Resolve(const Slot& s, DosEntry& e) {
    if (e.resolved) return e.attr;
    struct stat st;
    if (e.kind == EntryKind::Unknown) e.kind = EntryState(s, e, st) ? KindOfMode(st.st_mode) : EntryKind::Other;
    std::uint8_t attr = 0;
    std::string target;
    switch (e.kind) {
        case EntryKind::Dot: attr = dos::kDirectory; break;
        case EntryKind::Directory: attr = dos::kDirectory | (e.pseudoRoot ? dos::kSysFile : 0); break;
        case EntryKind::File: attr = dos::kArchive; break;
        case EntryKind::Link: attr = LinkedFile(s, e, target, st) ? dos::kArchive : dos::kSysFile; break;
        default: attr = dos::kSysFile; break;
    }
    if (e.kind != EntryKind::Dot && !e.host.empty() && e.host[0] == '.') attr |= dos::kHidden;
    e.attr = attr;
    e.resolved = true;
    return attr;
}

}  // namespace

int OpenListing(const std::string& root, const std::string& hostPath, ListingId& id,
                Freshness freshness) {
    id = kNoListing;
    std::string key = root + '\0' + hostPath;
    auto it = view.byPath.find(key);
    std::uint64_t now = CoarseMs();
    if (freshness == Freshness::Recent && it != view.byPath.end()) {
        Slot& s = view.slots[it->second];
        if (s.built && !s.racy && now - s.checkedAt < kRecentMs) {
            s.lastUse = ++view.clock;
            id = IdOf(it->second);
            return 0;
        }
    }
    int fd;
    struct stat st;
    if (int error = OpenDirectory(root, hostPath, fd, st); error != 0) return error;
    std::uint32_t index;
    if (it != view.byPath.end()) {
        index = it->second;
        Slot& s = view.slots[index];
        s.lastUse = ++view.clock;
        bool same = s.built && !s.racy && s.dev == st.st_dev && s.ino == st.st_ino &&
                    s.mtime.tv_sec == st.st_mtim.tv_sec && s.mtime.tv_nsec == st.st_mtim.tv_nsec;
        if (same) {
            close(fd);  // the slot keeps its own descriptor of this very directory
        } else if (int error = ReadDirectory(index, fd, st); error != 0) {
            return error;
        }
    } else {
        index = AllocateSlot();
        Slot& s = view.slots[index];
        s.used = true;
        s.holds = 0;
        s.root = root;
        s.hostPath = hostPath;
        s.lastUse = ++view.clock;
        int error = ReadDirectory(index, fd, st);
        if (error != 0) {
            view.freeSlots.push_back(index);
            view.slots[index].used = false;
            return error;
        }
        view.byPath.emplace(std::move(key), index);
    }
    view.slots[index].checkedAt = now;
    id = IdOf(index);
    return 0;
}

std::uint32_t ListingSize(ListingId id) {
    Slot* s = SlotOf(id);
    return s ? static_cast<std::uint32_t>(s->entries.size()) : 0;
}

const DosEntry* ListingEntry(ListingId id, std::uint32_t index) {
    Slot* s = SlotOf(id);
    return (s && index < s->entries.size()) ? &s->entries[index] : nullptr;
}

std::int32_t FindEntryByKey(ListingId id, const char key[kKeyLength]) {
    Slot* s = SlotOf(id);
    if (!s) return -1;
    auto it = std::lower_bound(s->byKey.begin(), s->byKey.end(), key,
                               [s](std::uint32_t a, const char* k) {
                                   return std::memcmp(s->entries[a].key, k, kKeyLength) < 0;
                               });
    if (it == s->byKey.end() || std::memcmp(s->entries[*it].key, key, kKeyLength) != 0) return -1;
    return static_cast<std::int32_t>(*it);
}

std::int32_t FindEntryByHost(ListingId id, const std::string& host) {
    Slot* s = SlotOf(id);
    if (!s) return -1;
    auto begin = s->entries.begin() + s->firstHost;
    auto it = std::lower_bound(begin, s->entries.end(), host,
                               [](const DosEntry& a, const std::string& b) { return a.host < b; });
    if (it == s->entries.end() || it->host != host) return -1;
    return static_cast<std::int32_t>(it - s->entries.begin());
}

std::uint8_t EntryAttributes(ListingId id, std::uint32_t index) {
    Slot* s = SlotOf(id);
    if (!s || index >= s->entries.size()) return 0;
    return Resolve(*s, s->entries[index]);
}

bool EntryDetails(ListingId id, std::uint32_t index, EntryFacts& facts) {
    Slot* s = SlotOf(id);
    if (!s || index >= s->entries.size()) return false;
    DosEntry& e = s->entries[index];
    std::uint8_t attr = Resolve(*s, e);
    std::string path = EntryPath(*s, e);
    struct stat st;
    bool known = (e.kind == EntryKind::Link && (attr & dos::kArchive)) ? LinkedFile(*s, e, path, st)
                                                                       : EntryState(*s, e, st);
    if (!known) return false;
    facts.regular = S_ISREG(st.st_mode) && (attr & dos::kArchive);
    facts.attr = attr;
    if (facts.regular && !(st.st_mode & S_IWUSR)) facts.attr |= dos::kReadOnly;
    facts.time = PackHostTime(st.st_mtim.tv_sec);
    facts.size = facts.regular ? static_cast<std::uint32_t>(
                                     std::min<std::uint64_t>(st.st_size, UINT32_MAX))
                               : 0;
    facts.hostPath = std::move(path);
    return true;
}

void HoldListing(ListingId id) {
    Slot* s = SlotOf(id);
    if (s) s->holds += 1;
}

void ReleaseListing(ListingId id) {
    if (id < 0) return;
    std::uint32_t index = static_cast<std::uint32_t>(id) & (kMaxSlots - 1);
    if (index >= view.slots.size()) return;
    Slot& s = view.slots[index];
    if (!s.used || s.generation != (static_cast<std::uint32_t>(id) >> kSlotBits)) return;
    if (s.holds > 0) s.holds -= 1;
    if (s.holds == 0 && !s.built) FreeSlot(index);
}

void ResetListings() {
    for (std::uint32_t i = 0; i < view.slots.size(); ++i)
        if (view.slots[i].used) FreeSlot(i);
    view.mountsRead = false;
}

std::uint64_t CoarseMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::size_t CachedListings() { return view.builtListings; }
std::size_t CachedEntries() { return view.cachedEntries; }

std::uint32_t PackHostTime(std::time_t t) {
    struct tm tm;
    dos::DateTime dt{1980, 1, 1, 0, 0, 0};
    if (localtime_r(&t, &tm)) {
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

std::string JoinHostPath(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int OpenInsideRoot(const std::string& root, const std::string& path, int flags) {
    flags |= O_NOFOLLOW | O_CLOEXEC;
    std::vector<std::string> steps;
    if (!InsideRoot(root, path) || !StepsBelow(std::string_view(path).substr(root.size()), steps)) {
        errno = ENOENT;
        return -1;
    }
    if (steps.empty()) return open(root.c_str(), flags);
    int dir = open(root.c_str(), kStepFlags);
    if (dir < 0) return -1;
    int fd = OpenBeneath(dir, steps, flags);
    int error = errno;
    close(dir);
    errno = error;
    return fd;
}

void OpenStepByStep(bool on) { view.stepwise = on; }

bool InsideRoot(const std::string& root, const std::string& path) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

}  // namespace platform
