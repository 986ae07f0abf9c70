// The rule of which directories a walk enters, and the pseudo file systems it leaves out.
#include "walkrule.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "hostcall.h"
#include "shortnames.h"

namespace platform {

namespace {

// File system types (statfs's f_type) that hold no storage a locator should walk.  The
// kernel gives configfs, fusectl, mqueue and rpc_pipefs numbers that <linux/magic.h> does
// not name.
constexpr long kConfigfsMagic = 0x62656570;
constexpr long kFusectlMagic = 0x65735543;
constexpr long kMqueueMagic = 0x19800202;
constexpr long kRpcPipefsMagic = 0x67596969;
constexpr long kPseudoMagics[] = {
    AAFS_MAGIC,  // apparmorfs
    AUTOFS_SUPER_MAGIC,   BINDERFS_SUPER_MAGIC,
    BINFMTFS_MAGIC,  // binfmt_misc
    BPF_FS_MAGIC,         CGROUP_SUPER_MAGIC,   CGROUP2_SUPER_MAGIC, kConfigfsMagic,  DEBUGFS_MAGIC,
    DEVPTS_SUPER_MAGIC,   EFIVARFS_MAGIC,       kFusectlMagic,       HUGETLBFS_MAGIC, kMqueueMagic,
    NSFS_MAGIC,           PROC_SUPER_MAGIC,     PSTOREFS_MAGIC,
    RDTGROUP_SUPER_MAGIC,  // resctrl
    kRpcPipefsMagic,      SECURITYFS_MAGIC,     SELINUX_MAGIC,       SMACK_MAGIC,     SYSFS_MAGIC,
    TRACEFS_MAGIC,
};

// Types that share their number with storage (devtmpfs is a tmpfs, every FUSE file system
// one type): told apart by the name the host's mount table gives them.
constexpr long kSharedMagics[] = {TMPFS_MAGIC, RAMFS_MAGIC, FUSE_SUPER_MAGIC};
constexpr std::string_view kPseudoMountTypes[] = {
    "devtmpfs",
    "fuse.gvfsd-fuse",  // a desktop's remote shares: every look may wait on a network
    "fuse.portal",      // the files a desktop hands its sandboxed applications
};

template <typename Table, typename Value>
bool Holds(const Table& table, const Value& v) {
    return std::find(std::begin(table), std::end(table), v) != std::end(table);
}

// The whole of a small host file (the mount table); empty when it cannot be read.
std::string WholeFile(const char* path) {
    std::string text;
    int fd = hostcall::Open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[4096];
    for (ssize_t n; (n = hostcall::Read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            text.clear();
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    hostcall::Close(fd);
    return text;
}

// The type of the mount the descriptor lies on, as the host's mount table names it now;
// empty when it cannot be told.
std::string MountType(int fd) {
    struct statx sx;
    if (hostcall::StatX(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID,
                        &sx) != 0 ||
        !(sx.stx_mask & STATX_MNT_ID))
        return {};
    const std::string id = std::to_string(sx.stx_mnt_id) + ' ';
    const std::string table = WholeFile("/proc/self/mountinfo");
    for (std::size_t at = 0; at < table.size();) {
        std::size_t end = std::min(table.find('\n', at), table.size());
        std::string_view line(table.data() + at, end - at);
        at = end + 1;
        if (line.substr(0, id.size()) != id) continue;
        std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) return {};
        std::size_t from = dash + 3;
        return std::string(line.substr(from, line.find(' ', from) - from));
    }
    return {};
}

}  // namespace

EntryKind KindOfType(unsigned char type) {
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

bool EnteredByName(EntryKind kind, std::string_view host) {
    return kind == EntryKind::Directory && !host.empty() && host[0] != '.' && !HasExtension(host);
}

bool PseudoFileSystem(int fd) {
    struct statfs fs;
    if (hostcall::FStatFs(fd, &fs) != 0) return false;
    const long type = static_cast<long>(fs.f_type);
    if (Holds(kPseudoMagics, type)) return true;
    return Holds(kSharedMagics, type) && Holds(kPseudoMountTypes, std::string_view(MountType(fd)));
}

bool PseudoMountRoot(int fd, const struct stat& st, dev_t parentDev) {
    return st.st_dev != parentDev && PseudoFileSystem(fd);
}

}  // namespace platform
