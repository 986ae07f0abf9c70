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

#include "viewclock.h"

namespace platform {

const char* NameBlocks::Add(const char* name, std::size_t length) {
    if (Blocks.empty() || Used + length > Size) {
        Size = std::max<std::size_t>(length, Blocks.empty() ? 4096 : 65536);
        Blocks.push_back(std::unique_ptr<char[]>(new char[Size]));  // no need to clear
        Bytes += Size;
        Used = 0;
    }
    char* at = Blocks.back().get() + Used;
    std::memcpy(at, name, length);
    Used += length;
    return at;
}

int ReadAllNames(int fd, std::vector<char>& buffer, NameBlocks& names, std::vector<RawName>& raw) {
    return EachName(fd, buffer, [&](std::string_view name, unsigned char type) {
        raw.push_back(RawName{names.Add(name.data(), name.size()), static_cast<std::uint32_t>(name.size()), type});
        return true;
    });
}

namespace {

// The store: a walk of small directories runs a few dozen ahead; one huge directory is
// held alone.
constexpr std::size_t kMaxReady = 64;
constexpr std::size_t kMaxReadyBytes = 4u << 20;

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
    std::uint64_t Course = 0;        // a new number at each ReadAheadFrom
    std::vector<std::string> Todo;   // paths to read, the next at the back
    std::string Busy;                // the path being read now
    std::deque<ReadDir> Done;        // read, in the walk's order
    std::size_t DoneBytes = 0;
    bool Started = false;
    bool Off = false;                // no reading ahead: the host cannot open beneath a root
                                     // in one call, or gives no thread
    // The store filled up: reading goes on once the walk has taken half of it, so that the
    // two threads do not wake each other at every directory.
    bool Full = false;
    bool Waiting = false;            // the walk waits for a directory being read
};
Ahead* ahead = nullptr;
std::size_t startAfter = 64;  // directories a walk comes down into before reading ahead
std::size_t walked = 0;

bool RoomLeft(const Ahead& a) { return a.Done.size() < kMaxReady && a.DoneBytes < kMaxReadyBytes; }
bool HalfFree(const Ahead& a) { return a.Done.size() <= kMaxReady / 2 && a.DoneBytes <= kMaxReadyBytes / 2; }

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

// Reads `path` below `root` as a search would open it: beneath the root, never through a
// link.  False when it cannot be read; `Off` when the host cannot open that way at all.
bool ReadOne(ReaderRoot& r, const std::string& root, const std::string& path, std::vector<char>& buffer,
             ReadDir& out, bool& off) {
    int dir = OpenRoot(r, root);
    std::string_view rel = std::string_view(path).substr(std::min(root.size(), path.size()));
    std::size_t from = rel.find_first_not_of('/');
    if (dir < 0 || from == std::string_view::npos) return false;
    std::string relPath(rel.substr(from));
    struct open_how how = {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = hostcall::OpenAt2(dir, relPath.c_str(), &how);
    if (fd < 0) {
        off = errno == ENOSYS || errno == EPERM;
        return false;
    }
    int d = static_cast<int>(fd);
    bool ok = hostcall::FStat(d, &out.Listing.St) == 0 && S_ISDIR(out.Listing.St.st_mode) &&
              ReadAllNames(d, buffer, out.Listing.Names, out.Listing.Raw) == 0;
    out.Listing.ReadAt = HostSeconds();
    hostcall::Close(d);
    out.Path = path;
    out.Bytes = out.Listing.Names.Bytes + out.Listing.Raw.size() * sizeof(RawName);
    return ok;
}

// The subdirectories a walk enters, in its order: plain directory names without a dot
// (a dot gives a DOS name an extension or hides it), in ascending byte order.
std::vector<std::string> Subdirectories(const ReadDir& r) {
    std::vector<std::string> names;
    for (const RawName& n : r.Listing.Raw)
        if (n.Type == DT_DIR && std::memchr(n.At, '.', n.Length) == nullptr) names.emplace_back(n.Host());
    std::sort(names.begin(), names.end());
    for (std::string& name : names) name = r.Path + (r.Path.back() == '/' ? "" : "/") + name;
    return names;
}

void ReadLoop() {
    hostcall::LeaveThreadOutOfPlan();  // the walk's calls keep the numbers a fault plan names
    Ahead& a = *ahead;
    ReaderRoot root;
    std::vector<char> buffer;
    std::unique_lock<std::mutex> hold(a.Lock);
    for (;;) {
        a.Changed.wait(hold, [&a] { return !a.Off && !a.Full && !a.Todo.empty(); });
        a.Busy = std::move(a.Todo.back());
        a.Todo.pop_back();
        const std::uint64_t course = a.Course;
        const std::string rootPath = a.Root, path = a.Busy;
        hold.unlock();
        ReadDir r;
        bool off = false;
        bool ok = ReadOne(root, rootPath, path, buffer, r, off);
        std::vector<std::string> below = ok ? Subdirectories(r) : std::vector<std::string>();
        hold.lock();
        a.Busy.clear();
        a.Off = a.Off || off;
        if (ok && course == a.Course) {
            a.Todo.insert(a.Todo.end(), below.rbegin(), below.rend());
            a.DoneBytes += r.Bytes;
            a.Done.push_back(std::move(r));
            a.Full = !RoomLeft(a);
        }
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
    if (pthread_create(&thread, nullptr, [](void*) -> void* { ReadLoop(); return nullptr; }, nullptr) == 0)
        pthread_detach(thread);
    else
        ahead->Off = true;  // no thread to be had: the walk reads every directory itself
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

bool WantsCourse() { return ++walked > startAfter; }

void ReadAheadFrom(const std::string& root, const std::vector<std::string>& next) {
    if (next.empty()) return;
    if (ahead == nullptr) ahead = new Ahead;
    std::lock_guard<std::mutex> hold(ahead->Lock);
    if (ahead->Off) return;
    ahead->Course += 1;
    ahead->Root = root;
    ahead->Todo.assign(next.rbegin(), next.rend());
    ahead->Done.clear();
    ahead->DoneBytes = 0;
    ahead->Full = false;
    StartReader();
    ahead->Changed.notify_all();
}

bool TakeAhead(const std::string& root, const std::string& path, AheadListing& out) {
    if (ahead == nullptr) return false;
    Ahead& a = *ahead;
    std::unique_lock<std::mutex> hold(a.Lock);
    if (a.Root != root) return false;
    for (;;) {
        auto it = std::find_if(a.Done.begin(), a.Done.end(), [&path](const ReadDir& r) { return r.Path == path; });
        if (it != a.Done.end()) {
            out = std::move(it->Listing);
            for (auto k = a.Done.begin(); k != it + 1; ++k) a.DoneBytes -= k->Bytes;
            a.Done.erase(a.Done.begin(), it + 1);
            if (a.Full && HalfFree(a)) {
                a.Full = false;
                a.Changed.notify_all();
            }
            return true;
        }
        // Being read, or the next to be: worth the wait.
        if (a.Busy != path && (a.Off || a.Full || a.Todo.empty() || a.Todo.back() != path)) return false;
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
        return a.Root == root &&
               std::any_of(a.Done.begin(), a.Done.end(), [&path](const ReadDir& r) { return r.Path == path; });
    });
    a.Waiting = false;
    return found;
}

std::size_t ReadAheadAfter(std::size_t directories) {
    std::size_t was = startAfter;
    startAfter = directories;
    walked = 0;
    return was;
}

}  // namespace platform
