// The writing of a bench tree.  Every time is fixed in the past (directories last, after
// their contents), so a walk finds the tree settled, as a drive being searched is.
#include "treewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

std::uint64_t entries = 0;

namespace {

constexpr std::time_t kDirTime = 946684800;   // 1 January 2000
constexpr std::time_t kFileTime = 978307200;  // 1 January 2001

}  // namespace

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_treegen: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void MakeFile(int dir, const std::string& name, long serial) {
    int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Fail("create " + name);
    struct timespec times[2] = {{kFileTime + serial * 2, 0}, {kFileTime + serial * 2, 0}};
    if (futimens(fd, times) != 0) Fail("time of " + name);
    close(fd);
    entries += 1;
}

void SettleDirectory(int dir) {
    struct timespec times[2] = {{kDirTime, 0}, {kDirTime, 0}};
    if (futimens(dir, times) != 0) Fail("time of a directory");
}

int MakeSubdir(int dir, const std::string& name) {
    if (mkdirat(dir, name.c_str(), 0755) != 0) Fail("mkdir " + name);
    int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0) Fail("open " + name);
    entries += 1;
    return sub;
}
