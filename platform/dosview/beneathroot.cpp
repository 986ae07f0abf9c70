// Opening paths beneath a drive's root: in one call where the kernel can (openat2), else one
// directory at a time, never through a link and never above the root; and the root itself,
// held open for a moment as the walk opens every directory below it.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string_view>

#include "beneathroot.h"
#include "descriptors.h"
#include "dosformat.h"
#include "dosview.h"
#include "hostcall.h"
#include "viewlimits.h"

namespace platform {

namespace {

constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct RootDir {
    std::string Path;
    int Fd = -1;
    std::uint64_t OpenedAt = 0;
};
RootDir heldRoot;                   // the last drive root opened from
std::atomic<bool> stepwise{false};  // paths are opened one directory at a time (no openat2)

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

// A descriptor of the walk passed, closed after a step that may have failed.
void CloseKeepingError(int fd) {
    int error = errno;
    hostcall::Close(fd);
    errno = error;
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
        if (at != dir) CloseKeepingError(at);
        if (next < 0) return -1;
        at = next;
    }
    return at;
}

// One piece of the walk done by the kernel in one call where the host has it (Linux 5.6
// on), else step by step.  With `crossed`, a step across a mount is refused and told there.
int OpenPiece(int dir, std::string_view rel, int flags, mode_t mode, bool* crossed) {
    if (!stepwise.load(std::memory_order_relaxed)) {
        std::string path(rel);
        struct open_how how = {};
        how.flags = static_cast<std::uint64_t>(flags);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;  // the call refuses a mode it would not use
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS |
                      (crossed != nullptr ? RESOLVE_NO_XDEV : 0);
        long fd = hostcall::OpenAt2(dir, path.c_str(), &how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EXDEV && crossed != nullptr) *crossed = true;
        if (errno == ENOSYS) stepwise = true;  // an older kernel: step by step from now on
        else if (errno != EPERM) return -1;    // EPERM: a sandbox refuses the call itself
    }
    if (crossed != nullptr) {  // step by step a mount on the way cannot be told from here
        *crossed = true;
        errno = EXDEV;
        return -1;
    }
    return OpenStepwise(dir, rel, flags, mode);
}

// Where the first piece of `rel` ends: the kernel takes a path of fewer than PATH_MAX
// bytes in one call, so a longer one is cut at its last slash within that.
std::size_t PieceEnd(std::string_view rel) {
    if (rel.size() < PATH_MAX) return rel.size();
    std::size_t slash = rel.rfind('/', PATH_MAX - 1);
    return slash == std::string_view::npos || slash == 0 ? rel.size() : slash;
}

}  // namespace

// From the directory `dir` (left open) down `rel`, one piece after another, each opened
// beneath the descriptor of the one before.  A path of a deep directory with long names
// may pass the host's PATH_MAX.  The pieces prove what one call proves: the kernel's own
// walk of a path with no ".." goes down the same way, each name looked up in the
// directory the name before led to, never through a link, and does not look back at the
// directories it passed.  Every descriptor of the chain was opened beneath the one before
// at that moment, the first beneath the root, so what is opened is found by names going
// down from the root alone; a directory moved away between two pieces is one moved away
// while a single call walks past it.
int OpenBeneath(int dir, std::string_view rel, int flags, mode_t mode, bool* crossed) {
    for (int at = dir;;) {
        const std::size_t end = PieceEnd(rel);
        const std::size_t next = rel.find_first_not_of('/', end);
        const bool last = next == std::string_view::npos;
        int fd = OpenPiece(at, rel.substr(0, end), last ? flags : kStepFlags, last ? mode : 0, crossed);
        if (at != dir) CloseKeepingError(at);
        if (fd < 0 || last) return fd;
        at = fd;
        rel.remove_prefix(next);
    }
}

namespace {

// The drive's root, held open for a moment: the walk opens every directory below it.
int RootDescriptor(const std::string& root) {
    std::uint64_t now = CoarseMs();
    if (heldRoot.Fd >= 0 && heldRoot.Path == root && now - heldRoot.OpenedAt < kRootTrustMs)
        return heldRoot.Fd;
    CloseHeldRoot();
    int fd = hostcall::Open(root.c_str(), kStepFlags);
    if (fd < 0) return -1;
    HoldDescriptor();
    heldRoot.Path = root;
    heldRoot.Fd = fd;
    heldRoot.OpenedAt = now;
    return fd;
}

}  // namespace

bool CloseHeldRoot() {
    const bool held = heldRoot.Fd >= 0;
    if (held) {
        hostcall::Close(heldRoot.Fd);
        ReleaseDescriptor();
    }
    heldRoot = RootDir{};
    return held;
}

bool HoldsRoot() { return heldRoot.Fd >= 0; }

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

bool StatInsideRoot(const std::string& root, const std::string& path, struct stat& st) {
    int fd = OwnOpenInsideRoot(root, path, O_PATH);
    if (fd < 0) return false;
    bool ok = hostcall::FStat(fd, &st) == 0 && !S_ISLNK(st.st_mode);
    hostcall::Close(fd);
    return ok;
}

std::string ParentOf(const std::string& hostPath) {
    std::size_t slash = hostPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : hostPath.substr(0, slash);
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path.append(dir);
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path.append(name);
}

int OpenInsideRoot(const std::string& root, const std::string& path, int flags, mode_t mode) {
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0) FilesWritten();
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
        return dir < 0 ? -1 : OpenBeneath(dir, rel.substr(from), flags, mode, nullptr);
    });
}

int DirectoryInsideRoot(const std::string& root, const std::string& path) {
    int fd = OwnOpenInsideRoot(root, path, O_PATH | O_DIRECTORY);
    if (fd < 0) return NoDescriptor(errno) ? dos::kTooManyOpenFiles : dos::kPathNotFound;
    hostcall::Close(fd);
    return 0;
}

void OpenStepByStep(bool on) { stepwise = on; }

bool InsideRoot(const std::string& root, const std::string& path) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

}  // namespace platform
