// The floor a walk is measured against: a plain sequential depth-first walk of a host
// tree that reads each directory with getdents64 into one large buffer, looks only at
// d_type (no stat where the file system gives it), opens subdirectories relative to their parent and prints nothing.
// With -v the number of entries seen goes to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;
std::uint64_t seen = 0;

// A file system that gives no type (DT_UNKNOWN) is asked, so the floor enters every
// directory there too.
bool IsDirectory(int dir, const dirent64* d) {
    if (d->d_type != DT_UNKNOWN) return d->d_type == DT_DIR;
    struct stat st;
    return fstatat(dir, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

void Walk(int dir, std::vector<char>& buffer) {
    // Subdirectories are entered after their parent is read whole, as a DOS walk does, so
    // that each level holds one descriptor and the buffer is reused.
    std::vector<std::string> subdirs;
    for (;;) {
        long n = syscall(SYS_getdents64, dir, buffer.data(), buffer.size());
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            // glibc's dirent64 has the kernel's record layout.
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + at);
            at += d->d_reclen;
            if (d->d_name[0] == '.' && (d->d_name[1] == 0 || (d->d_name[1] == '.' && d->d_name[2] == 0)))
                continue;
            seen += 1;
            if (IsDirectory(dir, d)) subdirs.emplace_back(d->d_name);
        }
    }
    for (const std::string& name : subdirs) {
        int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        Walk(sub, buffer);
        close(sub);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (argc != 2 + (verbose ? 1 : 0)) {
        std::fprintf(stderr, "usage: bench_floor [-v] DIR\n");
        return 2;
    }
    int top = open(argv[argc - 1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        std::perror(argv[argc - 1]);
        return 1;
    }
    std::vector<char> buffer(kBufferBytes);
    Walk(top, buffer);
    close(top);
    if (verbose) std::printf("%llu\n", static_cast<unsigned long long>(seen));
    return 0;
}
