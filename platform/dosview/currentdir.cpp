// The process's current directory as a host path, also where getcwd cannot give it: a
// directory deeper than the host's PATH_MAX, or one the host's getcwd fails on, is found by
// going up from it, one parent at a time, until a drive's root is reached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "dirnames.h"
#include "dosview.h"
#include "hostcall.h"

namespace platform {

namespace {

bool SameDirectory(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name under which the directory in the state `child` is found in the directory open
// as `parent`, or empty.  Its device and inode tell it: a mount point's entry has the
// mounted root's only when asked of the entry itself, so each directory is asked.
std::string NameIn(int parent, const struct stat& child, std::vector<char>& buffer) {
    std::string found;
    EachName(parent, buffer, [&](std::string_view name, unsigned char type) {
        if (type != DT_DIR && type != DT_UNKNOWN) return true;
        std::string entry(name);
        struct stat st;
        if (hostcall::FStatAt(parent, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
            SameDirectory(st, child))
            found = std::move(entry);
        return found.empty();
    });
    return found;
}

// A drive's root as the host tells it; one that cannot be looked at is never met.
struct RootId {
    struct stat St = {};
    bool Known = false;
};

// Which of the roots the directory in the state `here` is, or -1.
int RootIndex(const std::vector<RootId>& roots, const struct stat& here) {
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (roots[i].Known && SameDirectory(roots[i].St, here)) return static_cast<int>(i);
    return -1;
}

// The root `root` joined with the names met going up, the last met first.
std::string DownFrom(const std::string& root, const std::vector<std::string>& up) {
    std::string path = root;
    for (auto name = up.rbegin(); name != up.rend(); ++name) path = JoinHostPath(path, *name);
    return path;
}

// Goes up from the directory open as `fd` (closed here) to the first of the roots met:
// the deepest that holds it.  Empty when none is met below the host's own root, or a
// directory on the way cannot be read.
std::string UpToRoot(int fd, const std::vector<std::string>& roots, const std::vector<RootId>& ids) {
    std::vector<std::string> up;  // the names met, the current directory's first
    std::vector<char> buffer;
    std::string path;
    for (struct stat here, above; hostcall::FStat(fd, &here) == 0;) {
        if (int root = RootIndex(ids, here); root >= 0) {
            path = DownFrom(roots[static_cast<std::size_t>(root)], up);
            break;
        }
        int parent = hostcall::OpenAt(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        hostcall::Close(fd);
        fd = parent;
        // The host's own root is its own parent: no drive's root lies above it.
        if (fd < 0 || hostcall::FStat(fd, &above) != 0 || SameDirectory(above, here)) break;
        up.push_back(NameIn(fd, here, buffer));
        if (up.back().empty()) break;
    }
    if (fd >= 0) hostcall::Close(fd);
    return path;
}

}  // namespace

std::string CurrentHostDir(const std::vector<std::string>& roots) {
    char buf[PATH_MAX];
    // Longer than the buffer (glibc's answer) or than the kernel can give, or the host
    // failed to say: the directory is still there to go up from.
    if (hostcall::CurrentDir(buf, sizeof buf)) return buf;
    std::vector<RootId> ids(roots.size());
    for (std::size_t i = 0; i < roots.size(); ++i)
        ids[i].Known = hostcall::Stat(roots[i].c_str(), &ids[i].St) == 0;
    int fd = hostcall::Open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? std::string() : UpToRoot(fd, roots, ids);
}

}  // namespace platform
