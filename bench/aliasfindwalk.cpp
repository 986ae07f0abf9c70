// Aliases, finds and a walk through the DOS view: the 8.3 names of a directory of 20,000
// names sharing a long prefix, a full find in it, and a locator-style walk of a generated
// tree.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos.h"
#include "dosview.h"
#include "drives.h"
#include "settings.h"
#include "shortnames.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSharedNames = 20000;
constexpr int kTreeDepth = 4;
constexpr int kTreeFanout = 6;
constexpr int kFilesPerDir = 10;

std::string SharedName(int i) {
    return "quarterly_report_for_the_northern_region_" + std::to_string(100000 + i) + ".xlsx";
}

// A temporary tree made once per process and removed at its end.
struct Tree {
    fs::path root;
    Tree() {
        std::string templ = (fs::temp_directory_path() / "qbench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        root = templ;
        fs::create_directory(root / "many");
        for (int i = 0; i < kSharedNames; ++i) std::ofstream(root / "many" / SharedName(i));
        MakeLevel(root / "tree", 0);
        OldTimes(root);
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void MakeLevel(const fs::path& dir, int depth) {
        fs::create_directory(dir);
        for (int f = 0; f < kFilesPerDir; ++f)
            std::ofstream(dir / ("file number " + std::to_string(f) + ".txt"));
        if (depth == kTreeDepth) return;
        for (int d = 0; d < kTreeFanout; ++d) MakeLevel(dir / ("SUB" + std::to_string(d)), depth + 1);
    }
    // Directories changed long ago, as on a drive being searched, so listings are trusted.
    static void OldTimes(const fs::path& dir) {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_directory()) SetOld(e.path());
        SetOld(dir);
    }
    static void SetOld(const fs::path& p) {
        struct timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 1 January 2000
        utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

void MapTree() {
    platform::Settings s;
    s.Drives = {platform::DriveMapping{'C', TheTree().root.string()}};
    platform::UseSettings(s);
    std::string error;
    if (!platform::InitDrives(error)) std::abort();
}

void BM_ShortNamesSharedPrefix(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < kSharedNames; ++i) names.push_back(SharedName(i));
    std::vector<std::string_view> views(names.begin(), names.end());
    for (auto _ : state) benchmark::DoNotOptimize(platform::AssignShortNames(views));
    state.SetItemsProcessed(state.iterations() * kSharedNames);
}
BENCHMARK(BM_ShortNamesSharedPrefix)->Unit(benchmark::kMillisecond);

// Reading the directory afresh and finding every entry, dates and sizes included.
void BM_FindAllSharedPrefix(benchmark::State& state) {
    MapTree();
    int found = 0;
    for (auto _ : state) {
        platform::ResetListings();
        found = 0;
        dos::SearchRec rec;
        for (dos::FindFirst("C:\\MANY\\*.*", dos::kAnyFile, rec); dos::DosError() == 0;
             dos::FindNext(rec))
            ++found;
    }
    if (found != kSharedNames + 2) state.SkipWithError("wrong number of entries");
    state.SetItemsProcessed(state.iterations() * found);
}
BENCHMARK(BM_FindAllSharedPrefix)->Unit(benchmark::kMillisecond);

struct WalkFigures {
    int dirs = 0;
    int entries = 0;
    std::size_t maxCachedEntries = 0;
};

// The locator's walk: every entry of a directory, then each plain subdirectory.
void Walk(const std::string& dir, WalkFigures& w) {
    ++w.dirs;
    dos::SearchRec rec;
    for (dos::FindFirst(dir + "\\*.*", dos::kAnyFile, rec); dos::DosError() == 0; dos::FindNext(rec))
        ++w.entries;
    dos::SearchRec sub;
    for (dos::FindFirst(dir + "\\*.", dos::kDirectory, sub); dos::DosError() == 0; dos::FindNext(sub)) {
        w.maxCachedEntries = std::max(w.maxCachedEntries, platform::CachedEntries());
        if (sub.Attr == dos::kDirectory && sub.Name.View() != "." && sub.Name.View() != "..")
            Walk(dir + "\\" + sub.Name.Str(), w);
    }
}

void BM_WalkTree(benchmark::State& state) {
    MapTree();
    WalkFigures w;
    for (auto _ : state) {
        platform::ResetListings();
        w = WalkFigures{};
        Walk("C:\\TREE", w);
    }
    state.counters["dirs"] = w.dirs;
    state.counters["entries"] = w.entries;
    state.counters["max_cached_entries"] = static_cast<double>(w.maxCachedEntries);
    state.SetItemsProcessed(state.iterations() * w.dirs);
}
BENCHMARK(BM_WalkTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
