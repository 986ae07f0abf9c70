// Test-only LD_PRELOAD shim: a full disk and failing writes on one file, so that the
// installer's write-back can be tried against them without a full file system.  It is
// driven by the test's environment:
//   FAULT_FILE       host path of the file whose calls are faulted; others pass untouched
//   FAULT_WRITE      "K:N:ERR[:M]": the K-th write to the file moves at most N bytes and the
//                    M writes after it (1 unless given) fail with ERR (ENOSPC, EIO, EINTR);
//                    later writes pass
//   FAULT_FALLOCATE  "ERR": every fallocate on the file fails with ERR (ENOSPC, EOPNOTSUPP)
//   FAULT_LOG        path that one line per faulted call is appended to
#include <dlfcn.h>
#include <fcntl.h>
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
    if (std::strcmp(name, "EOPNOTSUPP") == 0) return EOPNOTSUPP;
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

template <typename Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// One faulted write: the budget cuts it short or fails it, the host does the rest.
template <typename Host>
ssize_t FaultedWrite(const char* call, int fd, size_t count, Host host) {
    if (!IsFaultFile(fd)) return host(count);
    long budget = WriteBudget();
    ssize_t result = -1;
    if (budget == kNoLimit) result = host(count);
    else if (budget >= 0) result = host(std::min(count, static_cast<size_t>(budget)));
    int saved = errno;
    Log(call, static_cast<long>(count), result < 0 ? -saved : static_cast<long>(result));
    errno = saved;
    return result;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static auto host = Next<ssize_t (*)(int, const void*, size_t)>("write");
    return FaultedWrite("write", fd, count, [&](size_t n) { return host(fd, buf, n); });
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t at) {
    static auto host = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return FaultedWrite("pwrite", fd, count, [&](size_t n) { return host(fd, buf, n, at); });
}

int fallocate(int fd, int mode, off_t at, off_t length) {
    static auto host = Next<int (*)(int, int, off_t, off_t)>("fallocate");
    const char* fault = std::getenv("FAULT_FALLOCATE");
    if (!fault || !IsFaultFile(fd)) return host(fd, mode, at, length);
    Log("fallocate", static_cast<long>(length), -ErrorNamed(fault));
    errno = ErrorNamed(fault);
    return -1;
}

}  // extern "C"
