// Find first / find next over host trees: 8.3 names, attributes, the search attribute,
// dates, links, nested searches and the cache of listings.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "dosfixture.h"
#include "dosview.h"
#include "shortnames.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using progtest::Utc;

constexpr std::uint8_t kAll = dos::kAnyFile;
constexpr std::uint8_t kDirs = dos::kDirectory;

class Listing : public DosFsTest {};

TEST_F(Listing, RootListsHostOrderWithValidNamesAndAliases) {
    tmp.File("README.TXT");
    tmp.File("readme.txt");
    tmp.File("longfilename.text");
    tmp.File("b.dat");
    tmp.File("My Notes.doc");
    MapC();
    int end = 0;
    auto found = FindAll("C:\\*.*", kAll, &end);
    // Host byte order: "My Notes.doc" < "README.TXT" < "b.dat" < "longfilename.text" < "readme.txt";
    // a root holds no "." or "..".
    std::vector<std::string> expected = {"MYNOTE~1.DOC", "README.TXT", "B.DAT", "LONGFI~1.TEX",
                                         "README~1.TXT"};
    EXPECT_EQ(expected, NamesOf(found));
    EXPECT_EQ(dos::kNoMoreFiles, end);
    for (const Found& f : found) EXPECT_EQ(dos::kArchive, f.attr) << f.name;
}

TEST_F(Listing, SubdirectoryStartsWithDotAndDotDot) {
    tmp.Dir("SUB", Utc(2001, 2, 3, 4, 5, 6));
    tmp.File("SUB/A.TXT", "abc", Utc(2003, 1, 4, 9, 5, 8));
    tmp.Dir("SUB/INNER");
    progtest::SetMtime(tmp.Path() / "SUB", Utc(2001, 2, 3, 4, 5, 6));
    progtest::SetMtime(tmp.Path(), Utc(1999, 12, 31, 23, 59, 59));
    MapC();
    auto found = FindAll("C:\\SUB\\*.*", kAll);
    ASSERT_EQ(4u, found.size());
    EXPECT_EQ(".", found[0].name);
    EXPECT_EQ("..", found[1].name);
    EXPECT_EQ("A.TXT", found[2].name);
    EXPECT_EQ("INNER", found[3].name);
    EXPECT_EQ(dos::kDirectory, found[0].attr);
    EXPECT_EQ(dos::kDirectory, found[1].attr);
    EXPECT_EQ(dos::kDirectory, found[3].attr);
    // "." carries the directory's own date, ".." its parent's.
    dos::DateTime dot = dos::UnpackTime(found[0].time);
    EXPECT_EQ(2001, dot.Year);
    EXPECT_EQ(4, dot.Hour);
    dos::DateTime up = dos::UnpackTime(found[1].time);
    EXPECT_EQ(1999, up.Year);
    EXPECT_EQ(58, up.Sec);
    dos::DateTime file = dos::UnpackTime(found[2].time);
    EXPECT_EQ((std::vector<int>{2003, 1, 4, 9, 5, 8}),
              (std::vector<int>{file.Year, file.Month, file.Day, file.Hour, file.Min, file.Sec}));
    EXPECT_EQ(3u, found[2].size);
    EXPECT_EQ(0u, found[0].size);
}

TEST_F(Listing, AttributesOfHiddenReadOnlyAndSystemEntries) {
    tmp.File(".profile");
    tmp.Dir(".git");
    tmp.File("RO.TXT");
    fs::permissions(tmp.Path() / "RO.TXT", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_EQ(0, mkfifo((tmp.Path() / "PIPE").c_str(), 0644));
    MapC();
    auto found = FindAll("C:\\*.*", kAll);
    // Host byte order puts the dot names first.
    std::vector<std::string> expected = {"GIT~1", "PROFIL~1", "PIPE", "RO.TXT"};
    EXPECT_EQ(expected, NamesOf(found));
    std::vector<int> attrs;
    for (const Found& f : found) attrs.push_back(f.attr);
    EXPECT_EQ((std::vector<int>{dos::kDirectory | dos::kHidden, dos::kArchive | dos::kHidden,
                                dos::kSysFile, dos::kArchive | dos::kReadOnly}),
              attrs);
}

TEST_F(Listing, SearchAttributeDecidesHiddenSystemAndDirectories) {
    tmp.Dir("PLAIN");
    tmp.Dir(".hidden");
    tmp.File("FILE.TXT");
    tmp.File(".secret");
    ASSERT_EQ(0, mkfifo((tmp.Path() / "FIFO").c_str(), 0644));
    MapC();
    struct Case {
        std::uint8_t attr;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {0, {"FILE.TXT"}},                               // plain files only
        {dos::kReadOnly | dos::kArchive, {"FILE.TXT"}},  // these two bits never exclude
        {kDirs, {"FILE.TXT", "PLAIN"}},                  // files come back with the directories
        {dos::kHidden, {"SECRET~1", "FILE.TXT"}},
        {dos::kSysFile, {"FIFO", "FILE.TXT"}},
        {kDirs | dos::kHidden, {"HIDDEN~1", "SECRET~1", "FILE.TXT", "PLAIN"}},
        {kAll, {"HIDDEN~1", "SECRET~1", "FIFO", "FILE.TXT", "PLAIN"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.names, NamesOf(FindAll("C:\\*.*", c.attr))) << int(c.attr);
}

TEST_F(Listing, MasksAsTheWalkUsesThem) {
    tmp.Dir("SUB/DEEP");
    tmp.Dir("SUB/OLD.DIR");
    tmp.File("SUB/A.TXT");
    tmp.File("SUB/A.BAK");
    tmp.File("SUB/README");
    MapC();
    EXPECT_EQ((std::vector<std::string>{".", "..", "DEEP", "README"}),
              NamesOf(FindAll("C:\\SUB\\*.", kDirs)));
    EXPECT_EQ((std::vector<std::string>{".", "..", "DEEP", "README"}),
              NamesOf(FindAll("C:\\SUB\\*", kDirs)));
    EXPECT_EQ((std::vector<std::string>{"A.BAK"}), NamesOf(FindAll("C:\\SUB\\*.BAK", kAll)));
    EXPECT_EQ((std::vector<std::string>{"A.TXT"}), NamesOf(FindAll("c:\\sub\\a?.txt", kAll)));
    EXPECT_EQ((std::vector<std::string>{"OLD.DIR"}), NamesOf(FindAll("C:\\SUB\\*.DIR", kAll)));
}

TEST_F(Listing, ErrorVariableOfFailedSearches) {
    tmp.File("SUB/A.TXT");
    tmp.File("FILE.TXT");
    MapC();
    struct Case {
        const char* pattern;
        int error;
    };
    const Case cases[] = {
        {"C:\\*.XYZ", dos::kNoMoreFiles},        // nothing matches the mask
        {"C:\\NOFILE.TXT", dos::kFileNotFound},  // a name without wildcards is not there
        {"C:\\SUB\\", dos::kFileNotFound},       // an empty mask matches nothing
        {"C:\\NODIR\\*.*", dos::kPathNotFound},
        {"C:\\FILE.TXT\\*.*", dos::kPathNotFound},  // a file is no directory
        {"C:\\S*\\*.*", dos::kPathNotFound},        // no wildcards in directories
        {"D:\\*.*", dos::kInvalidDrive},            // within the last drive, not mapped
        {"Q:\\*.*", dos::kInvalidDrive},            // beyond the last drive
        {"1:\\*.*", dos::kInvalidDrive},
    };
    for (const Case& c : cases) {
        int end = 0;
        EXPECT_TRUE(FindAll(c.pattern, kAll, &end).empty()) << c.pattern;
        EXPECT_EQ(c.error, end) << c.pattern;
    }
    EXPECT_EQ(0, criticalLog.calls);
}

TEST_F(Listing, UnreadableDirectoryIsAccessDeniedWithoutCriticalError) {
    tmp.File("LOCKED/A.TXT");
    fs::permissions(tmp.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(tmp.Path() / "LOCKED", fs::perms::none);
    // Root reads every directory, so the search runs as an ordinary user in a child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        platform::Settings settings;
        settings.Drives = {platform::DriveMapping{'C', tmp.Path().string()}};
        platform::UseSettings(settings);
        std::string error;
        if (!platform::InitDrives(error)) _exit(4);
        int end = 0;
        FindAll("C:\\LOCKED\\*.*", kAll, &end);
        bool dirStillListed = FindAll("C:\\LOCKED", kAll).size() == 1;
        _exit(end == dos::kAccessDenied && criticalLog.calls == 0 && dirStillListed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(Listing, PatternIsTakenWholeUpToAShortStringsLength) {
    // "C:\" and 27 levels of 9 characters: 246 characters before the mask.
    std::string rel, dos = "C:\\";
    for (int i = 0; i < 27; ++i) {
        char name[10];
        std::snprintf(name, sizeof name, "DIR%05d", i);
        rel += std::string(name) + "/";
        dos += std::string(name) + "\\";
    }
    tmp.File(rel + "ABCD.TXT");
    tmp.File(rel + "A.TXT");
    MapC();
    ASSERT_EQ(246u, dos.size());
    EXPECT_EQ((std::vector<std::string>{"ABCD.TXT"}), NamesOf(FindAll(dos + "ABCD.TXT", kAll)));
    // 255 characters, the most a pattern holds: its last character still counts.
    ASSERT_EQ(255u, (dos + "*ABCD.TXT").size());
    EXPECT_EQ((std::vector<std::string>{"A.TXT", "ABCD.TXT"}),
              NamesOf(FindAll(dos + "*ABCD.TXT", kAll)));
    EXPECT_TRUE(FindAll(dos + "*ABCD.TXX", kAll).empty());
}

TEST_F(Listing, DatesOutsideTheDosRangeAreClamped) {
    tmp.File("OLD.TXT", "", Utc(1975, 6, 1, 12, 0, 0));
    tmp.File("NEW.TXT", "", Utc(2150, 6, 1, 12, 0, 0));
    tmp.File("EDGE.TXT", "", Utc(1980, 1, 1, 0, 0, 1));
    tmp.File("LAST.TXT", "", Utc(2107, 12, 31, 23, 59, 59));
    MapC();
    std::vector<std::uint32_t> times;
    for (const char* n : {"OLD.TXT", "NEW.TXT", "EDGE.TXT", "LAST.TXT"}) {
        auto f = FindAll(std::string("C:\\") + n, kAll);
        ASSERT_EQ(1u, f.size()) << n;
        times.push_back(f[0].time);
    }
    std::uint32_t first = dos::PackTime(dos::DateTime{1980, 1, 1, 0, 0, 0});
    std::uint32_t last = dos::PackTime(dos::DateTime{2107, 12, 31, 23, 59, 58});
    EXPECT_EQ((std::vector<std::uint32_t>{first, last, first, last}), times);
}

TEST_F(Listing, DatesAreLocalTime) {
    tmp.File("A.TXT", "", Utc(2005, 7, 1, 12, 30, 0));
    setenv("TZ", "XST-3", 1);  // three hours east of UTC
    tzset();
    MapC();
    auto f = FindAll("C:\\A.TXT", kAll);
    ASSERT_EQ(1u, f.size());
    EXPECT_EQ(15, dos::UnpackTime(f[0].time).Hour);
}

TEST_F(Listing, PackAndUnpackAreInverse) {
    const dos::DateTime cases[] = {{1980, 1, 1, 0, 0, 0},
                                   {2003, 1, 4, 9, 5, 8},
                                   {2107, 12, 31, 23, 59, 58},
                                   {1999, 12, 31, 23, 59, 58}};
    for (const dos::DateTime& dt : cases) {
        dos::DateTime back = dos::UnpackTime(dos::PackTime(dt));
        EXPECT_EQ((std::vector<int>{dt.Year, dt.Month, dt.Day, dt.Hour, dt.Min, dt.Sec}),
                  (std::vector<int>{back.Year, back.Month, back.Day, back.Hour, back.Min, back.Sec}));
    }
    // Time in the low word, date in the high word, seconds in 2-second steps.
    EXPECT_EQ(0x2E24u, dos::PackTime(dos::DateTime{2003, 1, 4, 0, 0, 0}) >> 16);
    EXPECT_EQ(0x48A4u, dos::PackTime(dos::DateTime{1980, 1, 1, 9, 5, 8}) & 0xFFFF);
}

TEST_F(Listing, LinksInsideTheDriveAreTheirFilesOthersAreSystem) {
    progtest::TempDir outside;
    outside.File("SECRET.TXT", "outside");
    tmp.File("REAL.TXT", "12345");
    tmp.Dir("DIR");
    fs::create_symlink(tmp.Path() / "REAL.TXT", tmp.Path() / "TOFILE");
    fs::create_symlink("DIR", tmp.Path() / "TODIR");
    fs::create_symlink(outside.Path() / "SECRET.TXT", tmp.Path() / "AWAY");
    fs::create_symlink("MISSING", tmp.Path() / "BROKEN");
    MapC();
    auto found = FindAll("C:\\*.*", kAll);
    std::vector<std::string> names = NamesOf(found);
    EXPECT_EQ((std::vector<std::string>{"AWAY", "BROKEN", "DIR", "REAL.TXT", "TODIR", "TOFILE"}),
              names);
    std::vector<int> attrs;
    for (const Found& f : found) attrs.push_back(f.attr);
    EXPECT_EQ((std::vector<int>{dos::kSysFile, dos::kSysFile, dos::kDirectory, dos::kArchive,
                                dos::kSysFile, dos::kArchive}),
              attrs);
    EXPECT_EQ(5u, found[5].size);
    // A walk asks for directories with attribute 16: no link comes back.
    EXPECT_EQ((std::vector<std::string>{"DIR", "REAL.TXT", "TOFILE"}),
              NamesOf(FindAll("C:\\*.*", kDirs)));
    int end = 0;
    FindAll("C:\\TODIR\\*.*", kAll, &end);
    EXPECT_EQ(dos::kPathNotFound, end);
}

TEST_F(Listing, RootsOfPseudoFileSystemsAreSystem) {
    struct stat proc, root;
    if (stat("/proc/self", &proc) != 0 || stat("/", &root) != 0 || proc.st_dev == root.st_dev)
        GTEST_SKIP() << "no proc file system mounted on /proc";
    Map({{'C', "/"}});
    auto found = FindAll("C:\\PROC", kAll);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(dos::kDirectory | dos::kSysFile, found[0].attr);
    EXPECT_TRUE(FindAll("C:\\PROC", kDirs).empty());
}

TEST_F(Listing, NestedSearchesStayIndependent) {
    tmp.File("A/1.TXT");
    tmp.File("A/2.TXT");
    tmp.File("B/3.TXT");
    tmp.File("X.TXT");
    MapC();
    std::vector<std::string> seen;
    dos::SearchRec outer;
    for (dos::FindFirst("C:\\*.*", kDirs, outer); dos::DosError() == 0; dos::FindNext(outer)) {
        seen.push_back(outer.Name.Str());
        if (!(outer.Attr & dos::kDirectory)) continue;
        dos::SearchRec inner;
        for (dos::FindFirst("C:\\" + outer.Name.Str() + "\\*.TXT", kAll, inner); dos::DosError() == 0;
             dos::FindNext(inner))
            seen.push_back(outer.Name.Str() + "\\" + inner.Name.Str());
        // The same directory searched again, interleaved with the inner search.
        dos::SearchRec again;
        dos::FindFirst("C:\\*.*", kDirs, again);
        EXPECT_EQ(0, dos::DosError());
        EXPECT_EQ("A", again.Name.Str());
    }
    EXPECT_EQ((std::vector<std::string>{"A", "A\\1.TXT", "A\\2.TXT", "B", "B\\3.TXT", "X.TXT"}), seen);
    // A finished search keeps answering "no more files".
    dos::FindNext(outer);
    EXPECT_EQ(dos::kNoMoreFiles, dos::DosError());
}

// The walk of a locator: every entry of a directory, then each plain subdirectory.
void Walk(const std::string& dir, std::vector<std::string>& visited, std::size_t& maxCached) {
    visited.push_back(dir);
    dos::SearchRec files;
    for (dos::FindFirst(dir + "\\*.*", kAll, files); dos::DosError() == 0; dos::FindNext(files)) {
    }
    dos::SearchRec sub;
    for (dos::FindFirst(dir + "\\*.", kDirs, sub); dos::DosError() == 0; dos::FindNext(sub)) {
        maxCached = std::max(maxCached, platform::CachedListings());
        if (sub.Attr == dos::kDirectory && sub.Name.View() != "." && sub.Name.View() != "..")
            Walk(dir + "\\" + sub.Name.Str(), visited, maxCached);
    }
}

TEST_F(Listing, DeepWalkReadsEveryDirectoryOnce) {
    // Sixty levels (far deeper than the cache keeps listings no search holds), a leaf
    // beside each, and old times so that the listings are trusted from the cache.  The
    // deepest pattern, "C:" + 60 x "\D" + "\*.*", is 126 characters.
    constexpr int kLevels = 60;
    std::string rel, dos = "C:";
    std::vector<std::string> expected = {"C:"};
    std::vector<fs::path> dirs = {tmp.Path()};
    for (int i = 0; i < kLevels; ++i) {
        dirs.push_back(tmp.Dir(rel + "D"));
        dirs.push_back(tmp.Dir(rel + "L" + std::to_string(i)));
        rel += "D/";
        dos += "\\D";
        expected.push_back(dos);
    }
    // Pre-order: the chain of D down to the bottom, then each level's leaf on the way back.
    for (int i = kLevels - 1; i >= 0; --i)
        expected.push_back(expected[static_cast<std::size_t>(i)] + "\\L" + std::to_string(i));
    for (const auto& d : dirs) progtest::SetMtime(d, Utc(2000, 1, 1));
    MapC();
    const std::uint64_t readBefore = platform::ListingsReadByWalk();
    std::vector<std::string> visited;
    std::size_t maxCached = 0;
    Walk("C:", visited, maxCached);
    EXPECT_EQ(expected, visited);
    // Each directory read from the host once: a listing a search still holds stays, so the
    // walk's return to an ancestor finds it at hand.
    EXPECT_EQ(dirs.size(), platform::ListingsReadByWalk() - readBefore);
    // What the cache keeps grows with the depth of the walk, not the size of the tree.
    EXPECT_LE(maxCached, static_cast<std::size_t>(kLevels) + 1 + 24);
}

TEST_F(Listing, EntriesMadeLaterAreSeen) {
    // Old times, so that the cached listings are trusted unless the directory changes.
    tmp.File("A.TXT");
    tmp.Dir("OLD");
    progtest::SetMtime(tmp.Path() / "OLD", Utc(2000, 1, 1));
    progtest::SetMtime(tmp.Path(), Utc(2000, 1, 1));
    MapC();
    EXPECT_EQ(2u, FindAll("C:\\*.*", kAll).size());
    EXPECT_EQ(2u, FindAll("C:\\OLD\\*.*", kAll).size());
    tmp.File("B.TXT");
    tmp.File("NEW/C.TXT");
    // Through a path first: the root's listing was checked a moment ago.
    EXPECT_EQ((std::vector<std::string>{"C.TXT"}), NamesOf(FindAll("C:\\NEW\\*.TXT", kAll)));
    EXPECT_EQ(4u, FindAll("C:\\*.*", kAll).size());
    dos::ChangeDir("C:\\NEW");
    EXPECT_EQ(0, dos::IoResult());
}

// A directory changed and given its old time back, as a copy or an unpacked archive
// keeping times leaves it, is read again: what it holds now is listed.
TEST_F(Listing, ADirectoryChangedWithItsTimeSetBackShowsWhatItHoldsNow) {
    tmp.File("OLD/A.TXT");
    progtest::SetMtime(tmp.Path() / "OLD", Utc(2000, 1, 1));
    progtest::SetMtime(tmp.Path(), Utc(2000, 1, 1));
    MapC();
    EXPECT_EQ((std::vector<std::string>{".", "..", "A.TXT"}), NamesOf(FindAll("C:\\OLD\\*.*", kAll)));
    tmp.File("OLD/B.TXT");
    progtest::SetMtime(tmp.Path() / "OLD", Utc(2000, 1, 1));
    EXPECT_EQ((std::vector<std::string>{".", "..", "A.TXT", "B.TXT"}),
              NamesOf(FindAll("C:\\OLD\\*.*", kAll)));
}

// Directories changed a moment before they were read, as on a busy host: every search
// still shows what was made since, in the same timestamp tick or not, also through a
// path that passes through such a directory; unchanged ones keep their names.
TEST_F(Listing, DirectoriesChangedJustBeforeTheyWereReadShowWhatIsMadeSince) {
    tmp.File("A.TXT");
    MapC();
    EXPECT_EQ((std::vector<std::string>{"A.TXT"}), NamesOf(FindAll("C:\\*.*", kAll)));
    for (int i = 0; i < 20; ++i) {
        std::string name = "N" + std::to_string(i) + ".TXT";
        tmp.File(name);  // right after the search: most likely within its tick
        auto names = NamesOf(FindAll("C:\\*.*", kAll));
        ASSERT_EQ(static_cast<std::size_t>(2 * i + 2), names.size()) << name;  // A, N0-Ni, D0-D(i-1)
        EXPECT_TRUE(std::count(names.begin(), names.end(), name)) << name;
        // A path through the root finds a directory made after the root was read.
        std::string dir = "D" + std::to_string(i);
        tmp.File(dir + "/IN.TXT");
        EXPECT_EQ((std::vector<std::string>{".", "..", "IN.TXT"}),
                  NamesOf(FindAll("C:\\" + dir + "\\*.*", kAll)))
            << dir;
    }
    // Looked at again, unchanged: the same names, and long ones keep their aliases.
    tmp.File("a long name.text");
    auto before = NamesOf(FindAll("C:\\*.*", kAll));
    EXPECT_EQ(before, NamesOf(FindAll("C:\\*.*", kAll)));
    EXPECT_TRUE(std::count(before.begin(), before.end(), "ALONGN~1.TEX"));
}

// The walk's two searches of a directory ("*.*", then "*." for its subdirectories) ask the
// host for an entry's state once: the second takes it as the first was told, until the
// program waits for the user or writes a file itself.
TEST_F(Listing, AnEntrysStateIsAskedOnceUntilAKeyWaitOrAWriteOfTheProgramsOwn) {
    const struct {
        const char* name;
        bool keyWait, ownWrite, seesNew;
    } cases[] = {
        {"changed by another program, no key wait", false, false, false},
        {"changed by another program, a key wait between", true, false, true},
        {"written by the program itself", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetListings();
        const fs::path file = tmp.File("D/NOEXT", "x", Utc(2001, 1, 1));
        progtest::SetMtime(tmp.Path() / "D", Utc(2000, 1, 1));
        progtest::SetMtime(tmp.Path(), Utc(2000, 1, 1));
        MapC();
        ASSERT_EQ(2001, dos::UnpackTime(FindAll("C:\\D\\*.*", kAll).at(2).time).Year);
        if (c.ownWrite) {
            dos::File f;
            dos::Assign(f, "C:\\D\\NOEXT");
            dos::Reset(f);
            std::uint16_t moved = 0;
            dos::Seek(f, 1);
            dos::BlockWrite(f, "yz", 2, moved);
            dos::Close(f);
            ASSERT_EQ(2, moved);
        } else {
            progtest::SetMtime(file, Utc(2005, 1, 1));
        }
        if (c.keyWait) platform::KeyWaited();
        const std::vector<Found> again = FindAll("C:\\D\\*.", kAll);
        ASSERT_EQ(3u, again.size());
        const bool newer =
            c.ownWrite ? again[2].size == 3 : dos::UnpackTime(again[2].time).Year == 2005;
        EXPECT_EQ(c.seesNew, newer);
    }
}

TEST_F(Listing, ALargeDirectoryListsItsNamesInHostOrderAsTheRulesNameThem) {
    // Enough names for a large directory's way of listing: "." and "..", then the host
    // names in byte order with the names the rules give them, valid, clashing and aliased.
    std::vector<std::string> hosts;
    for (int i = 0; i < 17000; ++i) {
        const std::string n = std::to_string(i - i % 4);
        const std::string shapes[] = {"F" + n + ".TXT", "f" + n + ".txt",
                                      "quarterly_report_" + n + ".xlsx", "caf\xc3\xa9 " + n};
        hosts.push_back(shapes[i % 4]);
        tmp.File("big/" + hosts.back());
    }
    MapC();
    std::vector<std::string> found = NamesOf(FindAll("C:\\BIG\\*.*", kAll));

    std::sort(hosts.begin(), hosts.end());
    std::vector<std::string_view> views(hosts.begin(), hosts.end());
    std::vector<std::string> expected = {".", ".."};
    for (const auto& name : platform::AssignShortNames(views)) expected.push_back(name.Str());
    EXPECT_EQ(expected, found);
    EXPECT_EQ("F0.TXT", found[2]);
}

TEST_F(Listing, ThousandsOfSharedPrefixNamesResolveToTheirFiles) {
    for (int i = 0; i < 3000; ++i)
        tmp.File("many/report_for_customer_" + std::to_string(10000 + i) + ".csv", std::to_string(i));
    MapC();
    auto found = FindAll("C:\\MANY\\*.CSV", kAll);
    ASSERT_EQ(3000u, found.size());
    std::set<std::string> unique;
    for (const Found& f : found) unique.insert(f.name);
    EXPECT_EQ(3000u, unique.size());
    // The 1234th host name in order has alias number 1234 and its own content.
    EXPECT_EQ("REP~1234.CSV", found[1233].name);
    dos::File file;
    dos::Assign(file, "C:\\MANY\\REP~1234.CSV");
    dos::Reset(file);
    ASSERT_EQ(0, dos::IoResult());
    char buf[8] = {};
    std::uint16_t moved = 0;
    dos::BlockRead(file, buf, sizeof buf, moved);
    EXPECT_EQ("1233", std::string(buf, moved));
    dos::Close(file);
}

}  // namespace
}  // namespace dosfs_test
