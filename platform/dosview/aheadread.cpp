// A reader's side of reading ahead: opening and reading one directory of the course.
#include "aheadread.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "beneathroot.h"
#include "hostcall.h"
#include "listingread.h"
#include "viewclock.h"
#include "walkrule.h"

namespace platform {

namespace {

int OpenRoot(ReaderRoot& r, const std::string& root) {
    if (r.Fd >= 0 && r.Path == root) return r.Fd;
    if (r.Fd >= 0) hostcall::Close(r.Fd);
    r.Path = root;
    r.Fd = hostcall::Open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return r.Fd;
}

// Across a mount: asked first of a descriptor that reads nothing and sets off no automount
// whether it is a pseudo file system's root, which the walk leaves out.
int OpenAcrossMount(int at, std::string_view rel, const AheadDir& dir, struct stat& st) {
    int path = OpenBeneath(at, rel, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0, nullptr);
    if (path < 0) return -1;
    int fd = -1;
    if (hostcall::FStat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
        !PseudoMountRoot(path, st, dir.ParentDev))
        fd = hostcall::OpenAt(path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    hostcall::Close(path);
    return fd;
}

// The directory `dir` below `root`, opened as a search would open it: beneath the root and
// never through a link, at once when no step crosses a mount (which the kernel refuses
// before it sets off an automount).  A descriptor to read it by, or -1.
int OpenToRead(ReaderRoot& r, const std::string& root, const AheadDir& dir, struct stat& st) {
    int at = OpenRoot(r, root);
    std::string_view rel = std::string_view(dir.Path).substr(std::min(root.size(), dir.Path.size()));
    std::size_t from = rel.find_first_not_of('/');
    if (at < 0 || from == std::string_view::npos) return -1;
    rel = rel.substr(from);
    bool crossed = false;
    const int fd = OpenBeneath(at, rel, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0, &crossed);
    if (crossed) return OpenAcrossMount(at, rel, dir, st);
    if (fd < 0) return -1;
    if (hostcall::FStat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        hostcall::Close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool ReadOne(ReaderRoot& r, const std::string& root, const AheadDir& dir, std::vector<char>& buffer,
             std::uint32_t epoch, const WalkSearches& searches, AheadListing& out) {
    Slot& s = out.Made;
    const int fd = OpenToRead(r, root, dir, s.Own);
    if (fd < 0) return false;
    s.Root = root;
    s.HostPath = dir.Path;
    out.ReadAt = HostSeconds();  // before the names: a change just before counts as one
    const bool ok = MakeListing(fd, buffer, epoch, searches, s, out.Bytes);
    hostcall::Close(fd);
    return ok;
}

}  // namespace platform
