// The walk when another process swaps a directory for a link while a results page waits:
// the rest of the walk stays inside the drive.  The walk runs in this process on a back end
// whose first key wait makes the swap, as `mv A A.OLD && ln -s OUTSIDE A` would at the pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend.h"
#include "drives.h"
#include "lists.h"
#include "locator.h"
#include "pchost.h"
#include "progrun.h"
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
};
Watch watch;

std::string CellText(int row, int col, int count) {
    const std::uint8_t* mem = pc::ShownMemory();
    std::string s;
    for (int c = col; c < col + count; ++c) s += static_cast<char>(mem[((row - 1) * 80 + (c - 1)) * 2]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void TakeRows(int last) {
    for (int row = 5; row <= last; ++row) watch.lines.push_back(CellText(row, 3, 14) + "|" + CellText(row, 17, 39));
}

// A page pause waits for a key: the page is taken, the swap made at the first, and a key
// that goes on is typed.  Polls between directories find nothing typed.
void InputPoint(platform::InputKind kind) {
    if (kind != platform::InputKind::WaitKey) return;
    TakeRows(22);
    if (watch.pauses++ == 0) {
        fs::rename(watch.drive / "A", watch.drive / "A.OLD");
        fs::create_directory_symlink(watch.outside, watch.drive / "A");
    }
    pc::PushKey(' ');
}

TEST(WalkSwapTest, ADirectorySwappedForALinkAtAPauseLeadsNowhere) {
    progtest::TempDir drive, outside;
    const std::time_t old = progtest::Utc(2003, 1, 4);
    for (int i = 1; i <= 30; ++i) drive.File("A/F" + std::to_string(10 + i) + ".TXT", "f", old);
    outside.File("OUT.TXT", "o", old);
    outside.File("ETC/PASSWD.TXT", "o", old);
    outside.File("BOOT/VMLINUZ", "o", old);
    for (const fs::path& dir : {drive.Path() / "A", drive.Path(), outside.Path() / "ETC", outside.Path()})
        progtest::SetMtime(dir, old);
    watch = Watch{};
    watch.drive = drive.Path();
    watch.outside = outside.Path();

    platform::Settings settings;
    settings.drives = {platform::DriveMapping{'C', drive.Path().string()}};
    platform::UseSettings(settings);
    std::string error;
    ASSERT_TRUE(platform::InitDrives(error)) << error;
    pc::Reset(3, pc::Adapter::Vga);
    InitScreenBuffers(2);
    ExplodeDelay = 0;
    const platform::Backend& before = platform::CurrentBackend();
    static platform::Backend hooked = before;
    hooked.input_point = InputPoint;
    platform::UseBackend(hooked);

    ::Run = RunState{};
    Colours = RolesOfScheme(1);
    ::Run.DriveString = "C";
    ::Run.MaskString = "*.TXT,*.*";
    BuildSearchLists();
    DrawResultsScreen();
    SearchDirectory("C:\\");
    SearchSubdirectories("C:\\");
    TakeRows(::Run.ResultRow - 1);
    platform::UseBackend(before);

    // The root's one entry, then all thirty files of A as listed before the swap; nothing
    // of the link's target, neither its entries nor its directories.
    std::vector<std::string> expected = {"A|C:\\"};
    for (int i = 1; i <= 30; ++i) expected.push_back("F" + std::to_string(10 + i) + ".TXT|C:\\A");
    EXPECT_EQ(expected, watch.lines);
    EXPECT_EQ(1, watch.pauses);
    EXPECT_EQ(31u, ::Run.FilesFound);
}

}  // namespace
