// Makes the trees the walk is timed on, the same every time for the same options: a tree
// of FANOUT subdirectories per level down to DEPTH, FILES files in each directory (ROOT
// files in the top one), a share of names that need aliases; or one flat directory of
// names sharing a long prefix.  Every time is fixed in the past (directories last, after
// their contents), so a walk finds the tree settled, as a drive being searched is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: bench_treegen [options] DIR\n"
    "  --fanout N     subdirectories of each directory above the deepest level (default 10)\n"
    "  --depth N      levels of subdirectories below DIR (default 4)\n"
    "  --files N      files in each directory (default 9)\n"
    "  --root-files N files in DIR itself (default: as --files)\n"
    "  --alias PCT    share of names that are not valid 8.3 names, in percent (default 30)\n"
    "  --flat N       instead: one directory of N files sharing a long prefix\n"
    "DIR must not exist yet.\n";

constexpr std::time_t kDirTime = 946684800;   // 1 January 2000
constexpr std::time_t kFileTime = 978307200;  // 1 January 2001

struct Options {
    long fanout = 10, depth = 4, files = 9, rootFiles = -1, alias = 30, flat = -1;
    const char* dir = nullptr;
};

std::uint64_t entries = 0;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_treegen: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// A small deterministic hash, so that which names get aliases depends only on the place.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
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

std::string FileName(std::uint32_t where, long i, bool alias) {
    static const char* const kExt[] = {"TXT", "DAT", "C", "H", "BAK", "DOC"};
    char buf[96];
    if (alias)
        std::snprintf(buf, sizeof buf, "Report for item %04ld of part %u.%s", i, where % 1000,
                      kExt[i % 6]);
    else
        std::snprintf(buf, sizeof buf, "F%05ld.%s", i, kExt[i % 6]);
    return buf;
}

std::string DirName(long i, bool alias) {
    char buf[64];
    if (alias) std::snprintf(buf, sizeof buf, "subdirectory number %ld", i);
    else std::snprintf(buf, sizeof buf, "D%ld", i);
    return buf;
}

// Directory `dir` at `level` (0 the top), its files and subdirectories; `where` names the
// place for the alias choices.
void MakeLevel(int dir, const Options& o, long level, std::uint32_t where) {
    long files = level == 0 && o.rootFiles >= 0 ? o.rootFiles : o.files;
    for (long i = 0; i < files; ++i)
        MakeFile(dir, FileName(where, i, Mix(where, static_cast<std::uint32_t>(i)) % 100 < o.alias), i);
    if (level < o.depth) {
        for (long d = 0; d < o.fanout; ++d) {
            std::uint32_t child = Mix(where, static_cast<std::uint32_t>(d + 1000003));
            std::string name = DirName(d, child % 100 < static_cast<std::uint32_t>(o.alias));
            if (mkdirat(dir, name.c_str(), 0755) != 0) Fail("mkdir " + name);
            int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub < 0) Fail("open " + name);
            entries += 1;
            MakeLevel(sub, o, level + 1, child);
            close(sub);
        }
    }
    SettleDirectory(dir);
}

void MakeFlat(int dir, long n) {
    for (long i = 0; i < n; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "quarterly_report_for_the_northern_region_%06ld.xlsx", 100000 + i);
        MakeFile(dir, buf, i);
    }
    SettleDirectory(dir);
}

long Number(const char* text, const char* option) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0) {
        std::fprintf(stderr, "bench_treegen: %s wants a number, not \"%s\"\n", option, text);
        std::exit(2);
    }
    return v;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        long* target = a == "--fanout" ? &o.fanout : a == "--depth" ? &o.depth : a == "--files" ? &o.files
                     : a == "--root-files" ? &o.rootFiles : a == "--alias" ? &o.alias
                     : a == "--flat" ? &o.flat : nullptr;
        if (target && i + 1 < argc) {
            *target = Number(argv[i + 1], argv[i]);
            ++i;
        } else if (a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (!target && a[0] != '-' && !o.dir) {
            o.dir = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            std::exit(2);
        }
    }
    if (!o.dir) {
        std::fputs(kUsage, stderr);
        std::exit(2);
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    if (mkdir(o.dir, 0755) != 0) Fail(o.dir);
    int top = open(o.dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) Fail(o.dir);
    if (o.flat >= 0) MakeFlat(top, o.flat);
    else MakeLevel(top, o, 0, 1);
    close(top);
    std::printf("%llu\n", static_cast<unsigned long long>(entries));
    return 0;
}
