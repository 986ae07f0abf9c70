// Makes the trees the walk is timed on, the same every time for the same options: a tree
// of FANOUT subdirectories per level down to DEPTH, FILES files in each directory (ROOT
// files in the top one), a share of names that need aliases; a tree shaped like a source
// tree (uneven directories of about 14 entries, short and long names mixed); chains of
// directories one inside the other; a tree shaped like a JavaScript project's installed
// packages; or one flat directory of names sharing a long prefix.
// Every time is fixed in the past (directories last, after their contents), so a walk
// finds the tree settled, as a drive being searched is.  The shapes are treegen/treeshapes,
// the writing treegen/treewrite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "treegen/treeshapes.h"
#include "treegen/treewrite.h"

namespace {

constexpr const char* kUsage =
    "usage: bench_treegen [options] DIR\n"
    "  --fanout N     subdirectories of each directory above the deepest level (default 10)\n"
    "  --depth N      levels of subdirectories below DIR (default 4)\n"
    "  --files N      files in each directory (default 9)\n"
    "  --root-files N files in DIR itself (default: as --files)\n"
    "  --alias PCT    share of names that are not valid 8.3 names, in percent (default 30;\n"
    "                 45 for --source and --chains)\n"
    "  --flat N       instead: one directory of N files sharing a long prefix\n"
    "  --source N     instead: a source-like tree of about N entries, at most 9 levels deep:\n"
    "                 directories of about 14 entries, fan-out uneven, names short and\n"
    "                 long\n"
    "  --chains N     instead: N chains of --depth directories one inside the other,\n"
    "                 --files source-like files in each\n"
    "  --packages N   instead: a node_modules-like tree of about N entries, up to 20\n"
    "                 levels deep: packages of a few files, some with their own\n"
    "                 node_modules, scoped packages in @scope directories\n"
    "DIR must not exist yet.\n";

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
        long* target = a == "--fanout"       ? &o.fanout
                       : a == "--depth"      ? &o.depth
                       : a == "--files"      ? &o.files
                       : a == "--root-files" ? &o.rootFiles
                       : a == "--alias"      ? &o.alias
                       : a == "--flat"       ? &o.flat
                       : a == "--source"     ? &o.source
                       : a == "--chains"     ? &o.chains
                       : a == "--packages"   ? &o.packages
                                             : nullptr;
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
    if (o.alias < 0) o.alias = o.source >= 0 || o.chains >= 0 ? 45 : 30;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    if (mkdir(o.dir, 0755) != 0) Fail(o.dir);
    int top = open(o.dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) Fail(o.dir);
    if (o.flat >= 0) MakeFlat(top, o.flat);
    else if (o.source >= 0) MakeSource(top, o);
    else if (o.chains >= 0) MakeChains(top, o);
    else if (o.packages >= 0) MakePackages(top, o);
    else MakeLevel(top, o, 0, 1);
    close(top);
    std::printf("%llu\n", static_cast<unsigned long long>(entries));
    return 0;
}
