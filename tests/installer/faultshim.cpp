// Test-only LD_PRELOAD shim: writes on one file cut to a chosen length and then failed, and
// a log of them, so that the installer's write-back can be tried against a disk that fills
// in the middle of a write.  The layer's fault seam fails one call a run, by half; this
// makes two faults in a row and says what each call moved.  It is driven by the test's
// environment:
//   FAULT_FILE   host path of the file whose writes are faulted; others pass untouched
//   FAULT_WRITE  "K:N:ERR[:M]": the K-th write to the file moves at most N bytes and the
//                M writes after it (1 unless given) fail with ERR (ENOSPC, EIO, EINTR);
//                later writes pass
//   FAULT_LOG    path that one line per write to the file is appended to
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int ErrorNamed(const char* name) {
    if (std::strcmp(name, "ENOSPC") == 0) return ENOSPC;
    if (std::strcmp(name, "EIO") == 0) return EIO;
    if (std::strcmp(name, "EINTR") == 0) return EINTR;
    return EINVAL;
}

bool IsFaultFile(int fd) {
    const char* path = std::getenv("FAULT_FILE");
    struct stat want, got;
    if (!path || stat(path, &want) != 0 || fstat(fd, &got) != 0) return false;
    return want.st_dev == got.st_dev && want.st_ino == got.st_ino;
}

void Log(const char* call, long asked, long result) {
    const char* path = std::getenv("FAULT_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %ld %ld\n", call, asked, result);
        std::fclose(f);
    }
}

constexpr long kNoLimit = -2;

// How many bytes the next write to the file may move: kNoLimit, a count, or -1 (the write
// fails, errno set).
long WriteBudget() {
    static int writes = 0;
    int k = 0, n = 0, failing = 1;
    char err[16] = {};
    const char* plan = std::getenv("FAULT_WRITE");
    writes += 1;
    if (!plan || std::sscanf(plan, "%d:%d:%15[^:]:%d", &k, &n, err, &failing) < 3) return kNoLimit;
    if (writes == k) return n;
    if (writes <= k || writes > k + failing) return kNoLimit;
    errno = ErrorNamed(err);
    return -1;
}

}  // namespace

extern "C" {

// A faulted write: the budget cuts it short or fails it, the host does the rest.
ssize_t write(int fd, const void* buf, size_t count) {
    static auto host =
        reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    if (!IsFaultFile(fd)) return host(fd, buf, count);
    long budget = WriteBudget();
    ssize_t result = -1;
    if (budget == kNoLimit) result = host(fd, buf, count);
    else if (budget >= 0) result = host(fd, buf, std::min(count, static_cast<size_t>(budget)));
    int saved = errno;
    Log("write", static_cast<long>(count), result < 0 ? -saved : static_cast<long>(result));
    errno = saved;
    return result;
}

}  // extern "C"
