// The shapes of the bench trees: which names and directories go where.
#include "treeshapes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "treewrite.h"

namespace {

// A small deterministic hash, so that which names get aliases depends only on the place.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

std::string FileName(std::uint32_t where, long i, bool alias) {
    static const char* const kExt[] = {"TXT", "DAT", "C", "H", "BAK", "DOC"};
    char buf[96];
    if (alias)
        std::snprintf(buf, sizeof buf, "Report for item %04ld of part %u.%s", i, where % 1000,
                      kExt[i % 6]);
    else std::snprintf(buf, sizeof buf, "F%05ld.%s", i, kExt[i % 6]);
    return buf;
}

std::string DirName(long i, bool alias) {
    char buf[64];
    if (alias) std::snprintf(buf, sizeof buf, "subdirectory number %ld", i);
    else std::snprintf(buf, sizeof buf, "D%ld", i);
    return buf;
}

}  // namespace

// Directory `dir` at `level` (0 the top), its files and subdirectories; `where` names the
// place for the alias choices.
void MakeLevel(int dir, const Options& o, long level, std::uint32_t where) {
    long files = level == 0 && o.rootFiles >= 0 ? o.rootFiles : o.files;
    for (long i = 0; i < files; ++i)
        MakeFile(dir, FileName(where, i, Mix(where, static_cast<std::uint32_t>(i)) % 100 < o.alias), i);
    if (level < o.depth) {
        for (long d = 0; d < o.fanout; ++d) {
            std::uint32_t child = Mix(where, static_cast<std::uint32_t>(d + 1000003));
            int sub = MakeSubdir(dir, DirName(d, child % 100 < static_cast<std::uint32_t>(o.alias)));
            MakeLevel(sub, o, level + 1, child);
            close(sub);
        }
    }
    SettleDirectory(dir);
}

void MakeFlat(int dir, long n) {
    for (long i = 0; i < n; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "quarterly_report_for_the_northern_region_%06ld.xlsx",
                      100000 + i);
        MakeFile(dir, buf, i);
    }
    SettleDirectory(dir);
}

namespace {

// --- source-like names and trees ---

// SplitMix64: one fixed sequence, so that the same options make the same tree.
struct Random {
    std::uint64_t State = 0x9E3779B97F4A7C15u;
    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    long Below(long n) {
        return n > 0 ? static_cast<long>(Next() % static_cast<std::uint64_t>(n)) : 0;
    }
    template <std::size_t N>
    const char* Pick(const char* const (&list)[N]) {
        return list[Below(N)];
    }
};
Random chance;

constexpr const char* kWords[] = {"main",   "util",   "io",    "core",  "parse", "lexer", "types",
                                  "config", "api",    "test",  "net",   "log",   "hash",  "list",
                                  "map",    "tree",   "str",   "buf",   "mem",   "file",  "path",
                                  "time",   "math",   "draw",  "font",  "ui",    "app",   "cli",
                                  "server", "client", "model", "view",  "index", "error", "event",
                                  "token",  "node",   "queue", "cache", "pool",  "init",  "setup",
                                  "common", "base",   "data",  "sched"};
constexpr const char* kShortExt[] = {"c",  "h", "cpp", "hpp", "py", "js", "go",  "rs",  "txt", "md",
                                     "sh", "o", "S",   "in",  "mk", "y",  "xml", "css", "ts",  "rb"};
constexpr const char* kLongExt[] = {"json",  "yaml",  "html",  "java", "toml", "cmake",
                                    "proto", "class", "swift", "lock", "tsx",  "jsonc"};
constexpr const char* kBare[] = {"README", "LICENSE", "Makefile", "AUTHORS",
                                 "NEWS",   "TODO",    "COPYING"};
constexpr const char* kShortDirs[] = {"src",      "lib",     "include", "test",   "tests", "docs",
                                      "util",     "core",    "net",     "io",     "api",   "app",
                                      "bin",      "tools",   "cmake",   "vendor", "pkg",   "internal",
                                      "examples", "scripts", "assets",  "arch"};
constexpr const char* kLongDirs[] = {"third_party",      "node_modules", "integration",
                                     "CMakeFiles",       "__pycache__",  "resources",
                                     "generated",        "benchmarks",   "test_fixtures",
                                     "platform-support", "documentation"};

// Whether a name cannot be a DOS name as it is (letters aside, which DOS upper-cases).
bool NeedsAlias(const std::string& name) {
    std::size_t dot = name.find('.');
    if (dot == 0 || name.find('.', dot == std::string::npos ? dot : dot + 1) != std::string::npos)
        return true;
    std::size_t base = dot == std::string::npos ? name.size() : dot;
    std::size_t ext = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (base > 8 || ext > 3 || (dot != std::string::npos && ext == 0)) return true;
    return name.find_first_of(" +,;=[]") != std::string::npos;
}

// A file name of the kind asked for (one that needs an alias, or a valid 8.3 name).
std::string SourceFileName(bool alias) {
    for (;;) {
        std::string name;
        long form = chance.Below(10);
        if (!alias) {
            name = form == 0 ? chance.Pick(kBare)
                             : std::string(chance.Pick(kWords)) + "." + chance.Pick(kShortExt);
        } else if (form < 5) {
            name = std::string(chance.Pick(kWords)) + "_" + chance.Pick(kWords) + "." +
                   chance.Pick(kShortExt);
        } else if (form < 8) {
            name = std::string(chance.Pick(kWords)) + "." + chance.Pick(kLongExt);
        } else if (form < 9) {
            name = std::string(".") + chance.Pick(kWords) + "rc";
        } else {
            name = std::string(chance.Pick(kWords)) + "." + chance.Pick(kWords) + ".test.js";
        }
        std::size_t dot = name.find('.', 1);  // a number before the extension, now and then
        if (chance.Below(3) == 0)
            name.insert(dot == std::string::npos ? name.size() : dot,
                        std::to_string(chance.Below(100)));
        if (NeedsAlias(name) == alias) return name;
    }
}

std::string SourceDirName(bool alias) {
    for (;;) {
        std::string name = alias ? chance.Pick(kLongDirs) : chance.Pick(kShortDirs);
        if (chance.Below(4) == 0) name += std::to_string(chance.Below(20));
        if (NeedsAlias(name) == alias) return name;
    }
}

// A name not yet used in the directory (compared as DOS compares, letters upper-cased).
std::string Unique(std::set<std::string>& used, const std::string& wanted) {
    auto upper = [](std::string n) {
        for (char& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        return n;
    };
    std::string name = wanted;
    for (long k = 2; !used.insert(upper(name)).second; ++k) {
        std::size_t dot = wanted.rfind('.');
        if (dot == 0 || dot == std::string::npos) dot = wanted.size();
        name = wanted.substr(0, dot) + std::to_string(k) + wanted.substr(dot);
    }
    return name;
}

bool WantsAlias(const Options& o) { return chance.Below(100) < o.alias; }

void MakeSourceFiles(int dir, const Options& o, long n, std::set<std::string>& used) {
    for (long i = 0; i < n; ++i) MakeFile(dir, Unique(used, SourceFileName(WantsAlias(o))), i);
}

constexpr long kSourceDepth = 9;
constexpr double kSourceEntries = 14;

// The mean number of subdirectories per directory with which a tree of `dirs` directories
// is `levels` levels deep.
double FanOutFor(double dirs, long levels) {
    double low = 1.0, high = 64.0;
    for (int i = 0; i < 60; ++i) {
        double m = (low + high) / 2, total = 0, level = 1;
        for (long k = 0; k <= levels; ++k, level *= m) total += level;
        (total < dirs ? low : high) = m;
    }
    return low;
}

// `n` directories shared out among `parents` unevenly: a quarter of the parents get none,
// a few get many.
std::vector<long> Spread(long n, std::size_t parents) {
    std::vector<double> upTo;  // the running sum of the parents' weights
    double total = 0;
    for (std::size_t i = 0; i < parents; ++i) {
        double weight = chance.Below(4) == 0 ? 0 : 1 + chance.Below(8);
        if (chance.Below(20) == 0) weight *= 6;
        total += i + 1 == parents && total + weight == 0 ? 1 : weight;
        upTo.push_back(total);
    }
    std::vector<long> counts(parents, 0);
    for (long k = 0; k < n; ++k) {
        double at = static_cast<double>(chance.Below(1 << 30)) / (1 << 30) * total;
        counts[static_cast<std::size_t>(std::upper_bound(upTo.begin(), upTo.end(), at) - upTo.begin())] +=
            1;
    }
    return counts;
}

}  // namespace

// Level by level: each level has its share of the directories (the counts grow by the same
// factor from the top to the ninth level), shared out unevenly among the level above.
void MakeSource(int top, const Options& o) {
    const double fanOut = FanOutFor(static_cast<double>(o.source) / kSourceEntries, kSourceDepth);
    std::vector<std::string> level = {"."}, made;
    double width = 1;
    for (long depth = 0; depth <= kSourceDepth; ++depth) {
        width *= fanOut;
        std::vector<long> counts = Spread(depth < kSourceDepth ? std::lround(width) : 0, level.size());
        std::vector<std::string> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            int dir = openat(top, level[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0) Fail("open " + level[i]);
            std::set<std::string> used;
            for (long d = 0; d < counts[i]; ++d) {
                std::string name = Unique(used, SourceDirName(WantsAlias(o)));
                close(MakeSubdir(dir, name));
                next.push_back(level[i] + "/" + name);
            }
            // Mostly small directories, now and then a large one.
            long size = 3 + chance.Below(14) + (chance.Below(4) == 0 ? chance.Below(36) : 0);
            MakeSourceFiles(dir, o, std::max<long>(size - counts[i], 1), used);
            close(dir);
        }
        made.insert(made.end(), next.begin(), next.end());
        level = std::move(next);
    }
    for (const std::string& path : made) {
        int dir = openat(top, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) Fail("open " + path);
        SettleDirectory(dir);
        close(dir);
    }
    SettleDirectory(top);
}

// Chains of --depth directories, --files source-like files in each.  Below a chain's first
// directory the names have two characters, so that even a deep chain fits a DOS path.
void MakeChains(int top, const Options& o) {
    for (long c = 0; c < o.chains; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "c%03ld", c);
        std::vector<int> levels = {MakeSubdir(top, name)};
        while (static_cast<long>(levels.size()) < o.depth)
            levels.push_back(MakeSubdir(levels.back(), "d" + std::to_string(levels.size() % 10)));
        for (int dir : levels) {
            std::set<std::string> used;
            MakeSourceFiles(dir, o, o.files, used);
        }
        for (auto dir = levels.rbegin(); dir != levels.rend(); ++dir) {  // the deepest first
            SettleDirectory(*dir);
            close(*dir);
        }
    }
    SettleDirectory(top);
}

namespace {

// --- node_modules-like trees ---

constexpr const char* kPackageWords[] = {"react",   "core",   "utils", "parser",  "loader",  "plugin",
                                         "babel",   "eslint", "types", "webpack", "string",  "array",
                                         "object",  "path",   "fs",    "glob",    "stream",  "event",
                                         "emitter", "color",  "debug", "async",   "promise", "json",
                                         "schema",  "config", "cli",   "http",    "proxy",   "cache"};
constexpr const char* kScopes[] = {"@babel", "@types", "@jest", "@eslint", "@webpack-cli", "@npmcli"};
constexpr const char* kPackageFiles[] = {"index.js",      "index.d.ts", "index.mjs",   "CHANGELOG.md",
                                         "tsconfig.json", ".npmignore", "index.js.map"};
// Nested node_modules below this many levels of them: a path of about 20 directories.
constexpr long kMaxNesting = 9;

std::string PackageName() {
    std::string name = chance.Pick(kPackageWords);
    if (chance.Below(3) != 0) name += std::string("-") + chance.Pick(kPackageWords);
    if (chance.Below(5) == 0) name += "-" + std::to_string(chance.Below(10));
    return name;
}

void MakeModules(int dir, long nesting, long count, long budget);

// One package: its manifest and a few files, most often a lib/ of modules, now and then
// its own node_modules (a chain of them down to kMaxNesting when `deep`).
void MakePackage(int dir, long nesting, long budget, bool deep) {
    std::set<std::string> used;
    for (const char* f : {"package.json", "README.md", "LICENSE"}) MakeFile(dir, Unique(used, f), 0);
    for (long i = chance.Below(4); i > 0; --i)
        MakeFile(dir, Unique(used, chance.Pick(kPackageFiles)), i);
    if (chance.Below(3) != 0) {
        int lib = MakeSubdir(dir, Unique(used, chance.Below(4) == 0 ? "dist" : "lib"));
        std::set<std::string> inLib;
        for (long i = 2 + chance.Below(12); i > 0; --i)
            MakeFile(lib, Unique(inLib, std::string(chance.Pick(kPackageWords)) + ".js"), i);
        SettleDirectory(lib);
        close(lib);
    }
    const bool nested = deep || (chance.Below(100) < 30 - 3 * nesting && budget > 0);
    if (nesting < kMaxNesting && nested) {
        int modules = MakeSubdir(dir, Unique(used, "node_modules"));
        MakeModules(modules, nesting + 1, deep ? 1 : 1 + chance.Below(4), budget / 2);
        if (deep && nesting + 1 < kMaxNesting) {  // the chain goes on in a package of its own
            int more = MakeSubdir(modules, "deep-" + PackageName());
            MakePackage(more, nesting + 1, 0, true);
            close(more);
        }
        SettleDirectory(modules);
        close(modules);
    }
    SettleDirectory(dir);
}

// `count` packages in the node_modules open as `dir`, a share of them in scopes.
void MakeModules(int dir, long nesting, long count, long budget) {
    std::set<std::string> used;
    for (long i = 0; i < count; ++i) {
        int at = dir;
        if (chance.Below(6) == 0) {
            const std::string scope = chance.Pick(kScopes);
            at = used.insert(scope).second
                     ? MakeSubdir(dir, scope)
                     : openat(dir, scope.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (at < 0) Fail("open " + scope);
        }
        int package = MakeSubdir(at, Unique(used, PackageName()));
        MakePackage(package, nesting, budget, false);
        close(package);
        if (at != dir) {
            SettleDirectory(at);
            close(at);
        }
    }
}

}  // namespace

// A project's files and its node_modules, packages added until the tree has --packages
// entries; the first package holds a chain of nested node_modules kMaxNesting deep.
void MakePackages(int top, const Options& o) {
    for (const char* f : {"package.json", "package-lock.json", "README.md", ".gitignore"})
        MakeFile(top, f, 0);
    int modules = MakeSubdir(top, "node_modules");
    std::set<std::string> used;
    for (bool first = true; entries < static_cast<std::uint64_t>(o.packages); first = false) {
        int package = MakeSubdir(modules, Unique(used, PackageName()));
        MakePackage(package, 1, 200, first);
        close(package);
    }
    SettleDirectory(modules);
    close(modules);
    SettleDirectory(top);
}
