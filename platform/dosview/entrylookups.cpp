// The lookups the DOS services make in a listing: an entry by its key or its host name, and
// an entry's attributes, dates, size and host path, asked of the directory that was listed.
#include "entrylookups.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "beneathroot.h"
#include "descriptors.h"
#include "dosformat.h"
#include "hostcall.h"
#include "listingread.h"
#include "walkrule.h"

namespace platform {

namespace {

// An entry's host name as the host's calls take it.
struct EntryName {
    char Text[NAME_MAX + 1];
    explicit EntryName(std::string_view host) {
        std::size_t length = std::min<std::size_t>(host.size(), NAME_MAX);
        std::memcpy(Text, host.data(), length);
        Text[length] = 0;
    }
};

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

std::string EntryPath(const Slot& s, const DosEntry& e) {
    if (e.Kind == EntryKind::Dot && e.Host == ".") return s.HostPath;
    return JoinHostPath(s.HostPath, e.Host);
}

// Where a link leads, when it leads to a regular file inside the drive, and that file's state.
bool LinkedFile(const Slot& s, const DosEntry& e, std::string& target, struct stat& st) {
    char buf[PATH_MAX];
    if (!hostcall::RealPath(EntryPath(s, e).c_str(), buf) || !InsideRoot(s.Root, buf)) return false;
    if (!StatInsideRoot(s.Root, buf, st) || !S_ISREG(st.st_mode)) return false;
    target = buf;
    return true;
}

// The state of the entry named in the listed directory: as asked already within this
// key-wait epoch, else asked of the host now (and kept when the entry lies on the
// directory's own device, which is all a search needs to know of that).
bool NamedState(Slot& s, DosEntry& e, struct stat& st) {
    const std::uint32_t epoch = KeyWaitEpoch();
    if (e.AskedIn == epoch) {
        st = {};
        st.st_dev = s.Own.st_dev;
        st.st_mode = e.Mode;
        st.st_size = e.Size;  // and its time, packed already
        return true;
    }
    int dir = ListingDir(s);
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    if (dir < 0 || hostcall::FStatAt(dir, EntryName(e.Host).Text, &st, flags) != 0) return false;
    if (st.st_dev == s.Own.st_dev) KeepEntryState(e, st, epoch);
    return true;
}

// The state of an entry as the host has it now: any entry a name in the listed
// directory; "." the listed directory itself and ".." its parent inside the drive, as
// they were at their last look (the listing is looked at whenever a search starts on it).
bool EntryState(Slot& s, DosEntry& e, struct stat& st) {
    if (e.Kind != EntryKind::Dot) return NamedState(s, e, st);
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
        return dir < 0
                   ? -1
                   : hostcall::OpenAt(dir, EntryName(e.Host).Text, O_PATH | O_NOFOLLOW | O_CLOEXEC);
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
    if (e.Kind == EntryKind::Unknown || e.Kind == EntryKind::Directory)
        asked.Known = EntryState(s, e, asked.St);
    if (e.Kind == EntryKind::Unknown)
        e.Kind = asked.Known ? KindOfMode(asked.St.st_mode) : EntryKind::Other;
    if (e.Kind == EntryKind::Directory && asked.Known && S_ISDIR(asked.St.st_mode) &&
        PseudoRootEntry(s, e, asked.St))
        e.PseudoRoot = true;
    std::uint8_t attr = 0;
    std::string target;
    struct stat st;
    switch (e.Kind) {
        case EntryKind::Dot: attr = dos::kDirectory; break;
        case EntryKind::Directory: attr = dos::kDirectory | (e.PseudoRoot ? dos::kSysFile : 0); break;
        case EntryKind::File: attr = dos::kArchive; break;
        case EntryKind::Link:
            attr = LinkedFile(s, e, target, st) ? dos::kArchive : dos::kSysFile;
            break;
        default: attr = dos::kSysFile; break;
    }
    if (e.Kind != EntryKind::Dot && !e.Host.empty() && e.Host[0] == '.') attr |= dos::kHidden;
    e.Attr = attr;
    e.Resolved = true;
    return attr;
}

}  // namespace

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
    KeyListing(*s);  // made when a lookup first needs it
    auto it =
        std::lower_bound(s->ByKey.begin(), s->ByKey.end(), key, [s](std::uint32_t a, const char* k) {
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

bool EntryDetails(ListingId id, std::uint32_t index, EntryFacts& facts, bool withPath,
                  std::uint8_t excluded) {
    Slot* s = SlotOf(id);
    if (!s || index >= s->Entries.size()) return false;
    DosEntry& e = s->Entries[index];
    AskedState asked;
    std::uint8_t attr = Resolve(*s, e, asked);
    if (attr & excluded) return false;
    std::string path = withPath ? EntryPath(*s, e) : std::string();
    struct stat& st = asked.St;
    const bool linked = e.Kind == EntryKind::Link && (attr & dos::kArchive);
    bool known = linked ? LinkedFile(*s, e, path, st) : asked.Known || EntryState(*s, e, st);
    if (!known) return false;
    facts.Regular = S_ISREG(st.st_mode) && (attr & dos::kArchive);
    facts.Attr = attr;
    if (facts.Regular && !(st.st_mode & S_IWUSR)) facts.Attr |= dos::kReadOnly;
    facts.Time = !linked && e.AskedIn == KeyWaitEpoch() ? e.Time : PackHostTime(st.st_mtim.tv_sec);
    facts.Size = facts.Regular
                     ? static_cast<std::uint32_t>(std::min<std::uint64_t>(st.st_size, UINT32_MAX))
                     : 0;
    facts.HostPath = std::move(path);
    return true;
}

std::string EntryHostPath(ListingId id, std::uint32_t index) {
    Slot* s = SlotOf(id);
    if (!s || index >= s->Entries.size()) return {};
    return EntryPath(*s, s->Entries[index]);
}

}  // namespace platform
