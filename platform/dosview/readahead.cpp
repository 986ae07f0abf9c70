// Directory names read ahead of a walk on one other thread, within a bounded store.
#include "readahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <linux/openat2.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "descriptors.h"
#include "hostcall.h"
#include "layercheck.h"
#include "viewclock.h"
#include "walkrule.h"

namespace platform {

namespace {

struct ReadDir {
    std::string Path;
    AheadListing Listing;
    std::size_t Bytes = 0;
};

// Shared between the walk and the reading thread, under `Lock`.  Made once and never
// destroyed: the thread may still wait on it while the program ends.
struct Ahead {
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Root;
    std::uint64_t Course = 0;    // a new number at each ReadAheadFrom
    std::vector<AheadDir> Todo;  // directories to read, the next at the back
    std::string Busy;            // the path being read now
    std::deque<ReadDir> Done;    // read, in the walk's order
    std::size_t DoneBytes = 0;
    bool Started = false;
    bool Off = false;  // no reading ahead: the host cannot open beneath a root
                       // in one call, or gives no thread
    // The store filled up: reading goes on once the walk has taken half of it, so that the
    // two threads do not wake each other at every directory.
    bool Full = false;
    bool Waiting = false;  // the walk waits for a directory being read
    // Descriptors of the directories read, kept for the walk: those in the store and the
    // one being read, within a share of the view's budget.
    std::size_t KeptFds = 0, FdRoom = 0;
};
Ahead* ahead = nullptr;
std::size_t startAfter = kReadAheadAfter;  // directories a walk comes down into before reading ahead
std::size_t walked = 0;

bool RoomLeft(const Ahead& a) { return a.Done.size() < kAheadListings && a.DoneBytes < kAheadBytes; }
bool HalfFree(const Ahead& a) {
    return a.Done.size() <= kAheadListings / 2 && a.DoneBytes <= kAheadBytes / 2;
}

// The store's counts are what it holds, and within its bounds (the last one read may pass
// the bytes); a full store holds something for the walk to take.  Under `Lock`.
void CheckStore([[maybe_unused]] const Ahead& a) {
#ifdef QUILLANE_CHECKS
    std::size_t bytes = 0, fds = 0;
    for (const ReadDir& r : a.Done) {
        bytes += r.Bytes;
        fds += r.Listing.Fd >= 0 ? 1 : 0;
    }
    LAYER_CHECK(bytes == a.DoneBytes);
    LAYER_CHECK(fds <= a.KeptFds && a.KeptFds <= fds + 1);  // the store's, and the one being read
    LAYER_CHECK(a.Done.size() <= kAheadListings);
    LAYER_CHECK(!a.Full || !a.Done.empty());
#endif
}

// Of the thread alone: its own descriptor of the root it reads below.
struct ReaderRoot {
    std::string Path;
    int Fd = -1;
};

int OpenRoot(ReaderRoot& r, const std::string& root) {
    if (r.Fd >= 0 && r.Path == root) return r.Fd;
    if (r.Fd >= 0) hostcall::Close(r.Fd);
    r.Path = root;
    r.Fd = hostcall::Open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return r.Fd;
}

constexpr std::uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

// `rel` opened below the directory `at` with `flags`, resolved as `resolve` says; a
// descriptor, or -1 with `off` set when the host cannot open that way at all.  `crossed`
// tells a refusal to cross a mount.
int OpenResolved(int at, const std::string& rel, std::uint64_t flags, std::uint64_t resolve,
                 bool& off, bool* crossed = nullptr) {
    struct open_how how = {};
    how.flags = flags;
    how.resolve = resolve;
    long fd = hostcall::OpenAt2(at, rel.c_str(), &how);
    if (fd >= 0) return static_cast<int>(fd);
    if (crossed != nullptr && errno == EXDEV) *crossed = true;
    else off = errno == ENOSYS || errno == EPERM;
    return -1;
}

// Across a mount: asked first of a descriptor that reads nothing and sets off no automount
// whether it is a pseudo file system's root, which the walk leaves out.
int OpenAcrossMount(int at, const std::string& rel, const AheadDir& dir, struct stat& st, bool& off,
                    bool keep, int& found) {
    int path = OpenResolved(at, rel, O_PATH | O_NOFOLLOW | O_CLOEXEC, kBeneath, off);
    if (path < 0) return -1;
    int fd = -1;
    if (hostcall::FStat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
        !PseudoMountRoot(path, st, dir.ParentDev))
        fd = hostcall::OpenAt(path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (keep && fd >= 0) {
        found = path;
    } else {
        hostcall::Close(path);
    }
    return fd;
}

// The directory `dir` below `root`, opened as a search would open it: beneath the root and
// never through a link.  Most directories lie on the root's own file system: opened to be
// read at once when no step crosses a mount (which the kernel refuses before it sets off
// an automount).  A descriptor to read it by, or -1; `off` when the host cannot open that
// way at all.  The descriptor it was found by is left in `found` when `keep` asks for it
// (perhaps the one to read it by), else closed.
int OpenToRead(ReaderRoot& r, const std::string& root, const AheadDir& dir, struct stat& st,
               bool& off, bool keep, int& found) {
    int at = OpenRoot(r, root);
    std::string_view rel = std::string_view(dir.Path).substr(std::min(root.size(), dir.Path.size()));
    std::size_t from = rel.find_first_not_of('/');
    if (at < 0 || from == std::string_view::npos) return -1;
    const std::string relPath(rel.substr(from));
    bool crossed = false;
    const int fd = OpenResolved(at, relPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC,
                                kBeneath | RESOLVE_NO_XDEV, off, &crossed);
    if (crossed) return OpenAcrossMount(at, relPath, dir, st, off, keep, found);
    if (fd < 0) return -1;
    if (hostcall::FStat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        hostcall::Close(fd);
        return -1;
    }
    if (keep) found = fd;  // read and then kept, as one
    return fd;
}

// Reads the directory `dir` below `root`; false when it is not one to read.
bool ReadOne(ReaderRoot& r, const std::string& root, const AheadDir& dir, std::vector<char>& buffer,
             ReadDir& out, bool& off, bool keepFd) {
    int fd = OpenToRead(r, root, dir, out.Listing.St, off, keepFd, out.Listing.Fd);
    if (fd < 0) return false;
    bool ok = ReadAllNames(fd, buffer, out.Listing.Names, out.Listing.Raw) == 0;
    out.Listing.ReadAt = HostSeconds();
    if (fd != out.Listing.Fd) hostcall::Close(fd);
    out.Path = dir.Path;
    out.Bytes = out.Listing.Names.Bytes + out.Listing.Raw.size() * sizeof(RawName);
    return ok;
}

// The subdirectories a walk enters, in its order (ascending byte order of their names).
std::vector<AheadDir> Subdirectories(const ReadDir& r) {
    std::vector<AheadDir> below;
    for (const RawName& n : r.Listing.Raw)
        if (EnteredByName(KindOfType(n.Type), n.Host()))
            below.push_back(AheadDir{std::string(n.Host()), r.Listing.St.st_dev});
    std::sort(below.begin(), below.end(),
              [](const AheadDir& a, const AheadDir& b) { return a.Path < b.Path; });
    for (AheadDir& d : below) d.Path = r.Path + (r.Path.back() == '/' ? "" : "/") + d.Path;
    return below;
}

void ReadLoop() {
    hostcall::LeaveThreadOutOfPlan();  // the walk's calls keep the numbers a fault plan names
    Ahead& a = *ahead;
    ReaderRoot root;
    std::vector<char> buffer;
    std::unique_lock<std::mutex> hold(a.Lock);
    for (;;) {
        a.Changed.wait(hold, [&a] { return !a.Off && !a.Full && !a.Todo.empty(); });
        LAYER_CHECK(a.Started && a.Busy.empty());  // one reader, and it reads one at a time
        const AheadDir dir = std::move(a.Todo.back());
        a.Todo.pop_back();
        a.Busy = dir.Path;
        const std::uint64_t course = a.Course;
        const std::string rootPath = a.Root;
        const bool keepFd = a.KeptFds < a.FdRoom;
        a.KeptFds += keepFd ? 1 : 0;
        hold.unlock();
        ReadDir r;
        bool off = false;
        bool ok = ReadOne(root, rootPath, dir, buffer, r, off, keepFd);
        std::vector<AheadDir> below = ok ? Subdirectories(r) : std::vector<AheadDir>();
        hold.lock();
        a.Busy.clear();
        a.Off = a.Off || off;
        const bool stored = ok && course == a.Course;
        if (!stored || r.Listing.Fd < 0) {
            a.KeptFds -= keepFd ? 1 : 0;
            if (r.Listing.Fd >= 0) hostcall::Close(r.Listing.Fd);
            r.Listing.Fd = -1;
        }
        if (stored) {
            a.Todo.insert(a.Todo.end(), below.rbegin(), below.rend());
            a.DoneBytes += r.Bytes;
            a.Done.push_back(std::move(r));
            a.Full = !RoomLeft(a);
        }
        CheckStore(a);
        if (a.Waiting) a.Changed.notify_all();
    }
}

// The reading thread, started at the first reading ahead (a walk that has come down into
// `startAfter` directories); it takes no signal, which stay the program's own.
void StartReader() {
    if (ahead->Started) return;
    ahead->Started = true;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_t thread;
    if (pthread_create(
            &thread, nullptr,
            [](void*) -> void* {
                ReadLoop();
                return nullptr;
            },
            nullptr) == 0)
        pthread_detach(thread);
    else ahead->Off = true;  // no thread to be had: the walk reads every directory itself
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Drops the store's listings before `end`, closing the descriptors they keep.  Under `Lock`.
void DropDone(Ahead& a, std::deque<ReadDir>::iterator end) {
    for (auto k = a.Done.begin(); k != end; ++k) {
        a.DoneBytes -= k->Bytes;
        if (k->Listing.Fd < 0) continue;
        hostcall::Close(k->Listing.Fd);
        a.KeptFds -= 1;
    }
    a.Done.erase(a.Done.begin(), end);
}

}  // namespace

void NoteDirectoryWalked() { walked += 1; }

bool WantsCourse() { return walked > startAfter && DescriptorsToSpare(); }

void ReadAheadFrom(const std::string& root, const std::vector<AheadDir>& next) {
    if (next.empty()) return;
    if (ahead == nullptr) ahead = new Ahead;
    std::lock_guard<std::mutex> hold(ahead->Lock);
    if (ahead->Off) return;
    ahead->Course += 1;
    ahead->Root = root;
    ahead->Todo.assign(next.rbegin(), next.rend());
    DropDone(*ahead, ahead->Done.end());
    ahead->Full = false;
    // A quarter of the view's own budget: the program's files keep their room.
    ahead->FdRoom = std::min(kAheadListings, DescriptorBudget() / 4);
    StartReader();
    ahead->Changed.notify_all();
}

void EndReadAhead() {
    walked = 0;
    DropReadAhead();
}

void DropReadAhead() {
    if (ahead == nullptr) return;
    std::lock_guard<std::mutex> hold(ahead->Lock);
    ahead->Course += 1;  // what is being read is not stored
    ahead->Todo.clear();
    DropDone(*ahead, ahead->Done.end());
    ahead->Full = false;
}

bool TakeAhead(const std::string& root, const std::string& path, AheadListing& out) {
    if (ahead == nullptr) return false;
    Ahead& a = *ahead;
    std::unique_lock<std::mutex> hold(a.Lock);
    if (a.Root != root) return false;
    for (;;) {
        auto it = std::find_if(a.Done.begin(), a.Done.end(),
                               [&path](const ReadDir& r) { return r.Path == path; });
        if (it != a.Done.end()) {
            out = std::move(it->Listing);
            if (out.Fd >= 0) a.KeptFds -= 1;  // the walk's from now on
            it->Listing.Fd = -1;
            DropDone(a, it + 1);
            CheckStore(a);
            if (a.Full && HalfFree(a)) {
                a.Full = false;
                a.Changed.notify_all();
            }
            return true;
        }
        // Being read, or the next to be: worth the wait.
        if (a.Busy != path && (a.Off || a.Full || a.Todo.empty() || a.Todo.back().Path != path))
            return false;
        LAYER_CHECK(!a.Waiting);  // the walk is the one thread that waits
        a.Waiting = true;
        a.Changed.wait(hold);
        a.Waiting = false;
    }
}

bool AwaitReadAhead(const std::string& root, const std::string& path) {
    if (ahead == nullptr) return false;
    Ahead& a = *ahead;
    std::unique_lock<std::mutex> hold(a.Lock);
    a.Waiting = true;
    bool found = a.Changed.wait_for(hold, std::chrono::seconds(1), [&] {
        return a.Root == root && std::any_of(a.Done.begin(), a.Done.end(),
                                             [&path](const ReadDir& r) { return r.Path == path; });
    });
    a.Waiting = false;
    return found;
}

AheadStore AwaitStore() {
    AheadStore store;
    if (ahead == nullptr) return store;
    Ahead& a = *ahead;
    std::unique_lock<std::mutex> hold(a.Lock);
    a.Waiting = true;
    a.Changed.wait_for(hold, std::chrono::seconds(1),
                       [&a] { return a.Busy.empty() && (a.Todo.empty() || a.Full || a.Off); });
    a.Waiting = false;
    for (const ReadDir& r : a.Done) store.Paths.push_back(r.Path);
    store.Bytes = a.DoneBytes;
    store.Pending = a.Todo.size() + (a.Busy.empty() ? 0 : 1);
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
