// The walk when another process changes the tree while a results page waits (a directory
// swapped for a link, removed, renamed, replaced by a FIFO): the rest of the walk stays
// inside the drive.  The walk runs in this process on a back end whose first key wait makes
// the change, as `mv A A.OLD && ln -s OUTSIDE A` would at the pause.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "backend.h"
#include "drives.h"
#include "lists.h"
#include "locator.h"
#include "pcinternal.h"
#include "progrun.h"
#include "readahead.h"
#include "results.h"
#include "screen.h"
#include "search.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

struct Watch {
    std::vector<std::string> lines;  // "NAME|DIRECTORY" of every result line, page by page
    int pauses = 0;
    fs::path drive, outside;
    void (*change)(const fs::path&, const fs::path&) = nullptr;
};
Watch watch;

std::string CellText(int row, int col, int count) {
    const std::uint8_t* mem = pc::ShownMemory();
    std::string s;
    for (int c = col; c < col + count; ++c)
        s += static_cast<char>(mem[((row - 1) * 80 + (c - 1)) * 2]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void TakeRows(int last) {
    for (int row = 5; row <= last; ++row)
        watch.lines.push_back(CellText(row, 3, 14) + "|" + CellText(row, 17, 39));
}

// What another process does to the tree at the first pause.
using Change = void (*)(const fs::path& drive, const fs::path& outside);

// A page pause waits for a key: the page is taken, the change made at the first, and a key
// that goes on is typed.  Polls between directories find nothing typed.
void InputPoint(platform::InputKind kind) {
    if (kind != platform::InputKind::WaitKey) return;
    TakeRows(22);
    if (watch.pauses++ == 0) watch.change(watch.drive, watch.outside);
    pc::PushKey(' ');
}

// The drive holds A with thirty files (the first pause comes while A is listed) and Z,
// not yet visited then, with a file and a subdirectory; outside holds what must never show.
void MakeTrees(progtest::TempDir& drive, progtest::TempDir& outside) {
    const std::time_t old = progtest::Utc(2003, 1, 4);
    for (int i = 1; i <= 30; ++i) drive.File("A/F" + std::to_string(10 + i) + ".TXT", "f", old);
    drive.File("Z/Z.TXT", "z", old);
    drive.File("Z/SUB/ZSUB.TXT", "z", old);
    outside.File("OUT.TXT", "o", old);
    outside.File("ETC/PASSWD.TXT", "o", old);
    outside.File("BOOT/VMLINUZ", "o", old);
    for (const fs::path& dir : {drive.Path() / "A", drive.Path() / "Z" / "SUB", drive.Path() / "Z",
                                drive.Path(), outside.Path() / "ETC", outside.Path()})
        progtest::SetMtime(dir, old);
}

// Runs the walk of drive C with the change made at the first pause.
void Walk(Change change) {
    progtest::TempDir drive, outside;
    MakeTrees(drive, outside);
    watch = Watch{};
    watch.drive = drive.Path();
    watch.outside = outside.Path();
    watch.change = change;

    platform::Settings settings;
    settings.Drives = {platform::DriveMapping{'C', drive.Path().string()}};
    platform::UseSettings(settings);
    std::string error;
    ASSERT_TRUE(platform::InitDrives(error)) << error;
    pc::Reset(3, pc::Adapter::Vga);
    InitScreenBuffers(2);
    ExplodeDelay = 0;
    const platform::Backend& before = platform::CurrentBackend();
    static platform::Backend hooked = before;
    hooked.InputPoint = InputPoint;
    platform::UseBackend(hooked);

    ::Run = RunState{};
    Colours = RolesOfScheme(1);
    ::Run.DriveString = "C";
    ::Run.MaskString = "*.TXT,*.*";
    ClearSearchLists();
    BuildSearchLists();
    DrawResultsScreen();
    SearchDrives({[](char) { return true; }, WriteResultLine});
    TakeRows(::Run.ResultRow - 1);
    platform::UseBackend(before);
}

// The root's two entries (matched by "*.*"), then the thirty files of A as "*.TXT" lists
// them; with `dots`, A's listing for "*.*" follows.
std::vector<std::string> RootAndA(bool dots) {
    std::vector<std::string> files;
    for (int i = 1; i <= 30; ++i) files.push_back("F" + std::to_string(10 + i) + ".TXT|C:\\A");
    std::vector<std::string> lines = {"A|C:\\", "Z|C:\\"};
    lines.insert(lines.end(), files.begin(), files.end());
    if (!dots) return lines;
    lines.push_back(".|C:\\A");
    lines.push_back("..|C:\\A");
    lines.insert(lines.end(), files.begin(), files.end());
    return lines;
}

// Z as the walk lists it when nothing changed: its file for "*.TXT", its four entries in
// host byte order for "*.*", then SUB the same way.
const std::vector<std::string> kZLines = {"Z.TXT|C:\\Z",  ".|C:\\Z",       "..|C:\\Z",
                                          "SUB|C:\\Z",    "Z.TXT|C:\\Z",   "ZSUB.TXT|C:\\Z\\SUB",
                                          ".|C:\\Z\\SUB", "..|C:\\Z\\SUB", "ZSUB.TXT|C:\\Z\\SUB"};

void Relink(const fs::path& dir, const fs::path& target) {
    fs::rename(dir, dir.string() + ".OLD");
    fs::create_directory_symlink(target, dir);
}

TEST(WalkSwapTest, ADirectorySwappedForALinkAtAPauseLeadsNowhere) {
    Walk([](const fs::path& drive, const fs::path& outside) { Relink(drive / "A", outside); });
    // The root's entries, then all thirty files of A as listed before the swap; A's second
    // search goes through the link and finds nothing; then Z.  Nothing of the link's
    // target, neither its entries nor its directories.
    std::vector<std::string> expected = RootAndA(false);
    expected.insert(expected.end(), kZLines.begin(), kZLines.end());
    EXPECT_EQ(expected, watch.lines);
    EXPECT_EQ(2, watch.pauses);
}

// A directory not yet visited when the walk paused, changed by another process: the walk
// skips it or lists what is inside the drive, and never leaves the drive.
TEST(WalkSwapTest, ADirectoryNotYetVisitedChangedAtAPause) {
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"removed", [](const fs::path& d, const fs::path&) { fs::remove_all(d / "Z"); }},
        {"renamed", [](const fs::path& d, const fs::path&) { fs::rename(d / "Z", d / "Y"); }},
        {"swapped for a link out", [](const fs::path& d, const fs::path& o) { Relink(d / "Z", o); }},
        {"swapped for a link to /", [](const fs::path& d, const fs::path&) { Relink(d / "Z", "/"); }},
        {"its subdirectory swapped for a link out",
         [](const fs::path& d, const fs::path& o) { Relink(d / "Z" / "SUB", o); }},
        {"swapped for a link to its parent",
         [](const fs::path& d, const fs::path&) { Relink(d / "Z", ".."); }},
        {"swapped for a FIFO",
         [](const fs::path& d, const fs::path&) {
             fs::rename(d / "Z", d / "Z.OLD");
             mkfifo((d / "Z").c_str(), 0644);
         }},
    };
    for (const auto& c : cases) {
        Walk(c.change);
        std::vector<std::string> before = RootAndA(true);
        ASSERT_GE(watch.lines.size(), before.size()) << c.what;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), watch.lines.begin())) << c.what;
        // What follows is Z's own (under its old or its new name), or nothing.
        const std::set<std::string> names = {"Z.TXT", ".", "..", "SUB", "SUB.OLD", "ZSUB.TXT"};
        const std::set<std::string> dirs = {"C:\\Z", "C:\\Z\\SUB", "C:\\Y", "C:\\Y\\SUB"};
        for (std::size_t i = before.size(); i < watch.lines.size(); ++i) {
            const std::string& line = watch.lines[i];
            std::size_t bar = line.find('|');
            EXPECT_TRUE(names.count(line.substr(0, bar)) && dirs.count(line.substr(bar + 1)))
                << c.what << ": " << line;
        }
        EXPECT_LE(watch.lines.size(), before.size() + kZLines.size())
            << c.what << ": nothing beyond the tree's own";
    }
}

// Z read ahead while the walk was in A, then changed at the pause: what was read ahead is
// given back as the pause starts, and the walk lists Z as it is after the pause.
TEST(WalkSwapTest, ADirectoryReadAheadAndChangedAtAPauseIsListedAsItIsNow) {
    const std::size_t startAfter = platform::ReadAheadAfter(0);
    Walk([](const fs::path& d, const fs::path&) {
        const platform::AheadStore store = platform::AwaitStore();
        EXPECT_TRUE(store.Paths.empty() && store.Pending == 0);
        std::FILE* f = std::fopen((d / "Z" / "NEW.TXT").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        progtest::SetMtime(d / "Z", progtest::Utc(2003, 1, 4));  // as a copy keeping times leaves it
    });
    platform::ReadAheadAfter(startAfter);
    // Found by both masks, "*.TXT" and "*.*".
    EXPECT_EQ(2, std::count(watch.lines.begin(), watch.lines.end(), "NEW.TXT|C:\\Z"));
}

}  // namespace
