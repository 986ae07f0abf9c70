// The readers ahead of the walk: each one's loop, and opening and reading one directory of
// the course.
#include "aheadread.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>

#include "beneathroot.h"
#include "hostcall.h"
#include "listingread.h"
#include "viewclock.h"
#include "walkrule.h"

namespace platform {

namespace {

// Of a reader alone: its own descriptor of the root it reads below.
struct ReaderRoot {
    std::string Path;
    int Fd = -1;
};

std::atomic<bool> runOutAtNextRead{false};  // test hook

// Of a reader alone: what its way out needs when memory runs out.
thread_local bool onReader = false;
thread_local AheadHold* readerHold = nullptr;
thread_local Ahead* readerAhead = nullptr;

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

// Puts what the reader made of the item `it` in the store, and the subdirectories a walk
// enters right after it; the listing of one abandoned or not read is left in `gone`.
// Under `Lock`; true when there is more to read.
bool Store(Ahead& a, Course::iterator it, bool ok, AheadListing& made, Course& gone) {
    a.Reading -= 1;
    if (it->Abandoned || !ok) {
        if (!it->Abandoned) a.Held -= 1;  // the walk reads it itself
        gone.splice(gone.end(), a.Queue, it);
        return false;
    }
    std::vector<AheadDir> below;
    AddWalked(made.Made, made.Made.FirstHost, below);
    it->Bytes = made.Bytes;
    it->Listing = std::move(made);
    it->At = Stage::Ready;
    a.Bytes += it->Bytes;
    Course more;
    for (AheadDir& d : below) more.emplace_back().Dir = std::move(d);
    a.Queue.splice(std::next(it), more);
    // Its subdirectories come first of all still to read unless one to read comes before it.
    if (!below.empty() &&
        (a.FirstToRead == a.Queue.end() || BeforeInWalk(it->Dir.Path, a.FirstToRead->Dir.Path)))
        a.FirstToRead = std::next(it);
    a.Full = a.Full || !RoomLeft(a);
    return !below.empty();
}

// What the walk gave up: its first name blocks and entry tables kept for this reader's next
// listings, the rest freed.
void Recycle(std::vector<Leftover>& gone) {
    for (Leftover& l : gone) {
        RecycleNameBlocks(l.Names);
        RecycleEntries(l.Entries);
    }
}

// What a reader reads next, taken under the lock.
struct Job {
    Course::iterator It;
    AheadDir Dir;
    std::string Root;
    std::uint32_t Epoch = 0;
    WalkSearches Searches;
};

// Takes the first directory a reader may read now into `job`.  Under `Lock`.
bool Claim(Ahead& a, Job& job) {
    const Course::iterator it = NextToRead(a);
    if (it == a.Queue.end()) return false;
    GiveWayTo(a, it, a.Dropped);
    it->At = Stage::Reading;
    NoteFirstToRead(a, std::next(it));
    a.Held += 1;
    a.Reading += 1;
    job.It = it;
    job.Dir = it->Dir;
    job.Root = a.Root;
    job.Epoch = a.Epoch;
    job.Searches = a.Searches;
    return true;
}

// Reads the directory of `job` (called and returning without the lock), stores it and
// takes the next one under the same lock; false when there was none to take.
bool ReadClaimed(Ahead& a, AheadHold& hold, ReaderRoot& root, std::vector<char>& buffer, Job& job) {
    if (runOutAtNextRead.exchange(false)) RunOutOfMemory();
    AheadListing made;  // and what is dropped: freed outside the lock
    Course gone;
    std::vector<Leftover> toFree;
    const bool ok = ReadOne(root, job.Root, job.Dir, buffer, job.Epoch, job.Searches, made);
    hold.lock();
    const bool wake = a.Waiting && (a.WaitingFor == nullptr || a.WaitingFor == &*job.It);
    const bool more = Store(a, job.It, ok, made, gone);
    toFree.swap(a.ToFree);
    gone.splice(gone.end(), a.Dropped);
    const bool next = Claim(a, job);
    CheckStore(a);
    hold.unlock();
    if (wake) a.Read.notify_one();
    if (more) a.Work.notify_one();  // another reader may take one of them
    Recycle(toFree);
    return next;
}

// As many readers as the host has cores to spare beside the walk's, within the bound.
std::size_t ReadersWanted() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int count = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 2;
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(count, 2)) - 1, 1, kAheadReaders);
}

void ReadLoop(Ahead& a) {
    onReader = true;
    readerAhead = &a;
    hostcall::LeaveThreadOutOfPlan();  // the walk's calls keep the numbers a fault plan names
    ReaderRoot root;
    std::vector<char> buffer;
    Job job;
    AheadHold hold(a.Lock);
    readerHold = &hold;
    for (;;) {
        a.Work.wait(hold, [&] { return Claim(a, job); });
        hold.unlock();
        while (ReadClaimed(a, hold, root, buffer, job)) {
        }
        hold.lock();
    }
}

}  // namespace

void RunOutOfMemory() {
    if (std::new_handler h = std::get_new_handler()) h();
}

void StartReaders(Ahead& a) {
    if (a.Readers > 0 || a.Off) return;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const std::size_t wanted = ReadersWanted();
    for (std::size_t i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (pthread_create(
                &thread, nullptr,
                [](void* shared) -> void* {
                    ReadLoop(*static_cast<Ahead*>(shared));
                    return nullptr;
                },
                &a) != 0)
            break;
        pthread_detach(thread);
        a.Readers += 1;
    }
    a.Off = a.Readers == 0;  // no thread to be had: the walk reads every directory itself
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void ReaderOutOfMemory() {
    if (!onReader) return;
    Ahead& a = *readerAhead;
    AheadHold* hold = readerHold;
    if (hold == nullptr || !hold->owns_lock()) a.Lock.lock();
    a.Off = true;  // the other readers take nothing more
    a.NoMemory = true;
    a.Lock.unlock();
    a.Read.notify_all();  // the walk may wait for the directory this reader was reading
    // The allocation that failed cannot be returned to: the thread sleeps for good, with
    // what it holds (the descriptors it had open are among those set aside for the readers).
    for (;;) pause();
}

void RunReaderOutOfMemory() { runOutAtNextRead = true; }

}  // namespace platform
