// Program tests on hostile trees: host names no DOS could hold, huge and deep directories,
// links that lead out of the drive or loop, FIFOs, sockets and unreadable directories.
// Nothing hangs or crashes, no byte of a host name reaches the screen or the printer as a
// control byte, and nothing outside the drive's root is listed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "quillane_run.h"

namespace {

using namespace qtest;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

// Keys that print every page and the last: each pause (its bar offers "P - Print Page")
// is dumped, then printed, which goes on.
std::string PrintEveryPage(int pauses) {
    std::string keys;
    for (int i = 0; i < pauses; ++i) keys += "<until \"- Print Page\"> <dump> \"P\" ";
    return keys;
}

// The snapshot text is UTF-8 glyphs and line ends only: no C0 or C1 control, no DEL.
void ExpectCleanScreen(const std::string& screen) {
    for (std::size_t i = 0; i < screen.size(); ++i) {
        auto c = static_cast<unsigned char>(screen[i]);
        ASSERT_FALSE((c < 0x20 && c != '\n') || c == 0x7F) << "control byte " << int(c) << " at " << i;
        if (c == 0xC2 && i + 1 < screen.size()) {
            auto d = static_cast<unsigned char>(screen[i + 1]);
            ASSERT_FALSE(d >= 0x80 && d <= 0x9F) << "C1 control at " << i;
        }
    }
}

// The printer gets code page 437 text: CR LF line ends and form feeds, no other control
// byte, and none of the C1 range a host name could carry.
void ExpectCleanPrinter(const std::string& printer) {
    for (std::size_t i = 0; i < printer.size(); ++i) {
        auto c = static_cast<unsigned char>(printer[i]);
        bool allowed =
            c == '\r' || c == '\n' || c == '\f' || (c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F));
        ASSERT_TRUE(allowed) << "byte " << int(c) << " at " << i;
    }
}

// Every name and directory of a result is made of DOS name characters.
void ExpectDosNames(const V& results) {
    const std::string allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~.:\\|/ ";
    for (const std::string& line : results)
        for (char c : line) EXPECT_NE(allowed.find(c), std::string::npos) << line;
}

void ExpectOrderlyEnd(const RunResult& r) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Line(progtest::Final(r), 1), "Thanks for using Quillane by Pellomar");
    ExpectCleanScreen(r.screen);
    ExpectCleanPrinter(r.printer);
}

TEST(HostileNamesTest, NamesNoDosCouldHoldShowAsAliasesOnScreenAndPrinter) {
    TempDir c;
    const V hosts = {"\x1b[31mred\x1b[0m.txt",
                     "new\nline.txt",
                     "c1\x9b"
                     "2J.txt",
                     "bad\xff\xfeutf.txt",
                     "\xc3\x28half.txt",
                     std::string(251, 'a') + ".txt",
                     "bell\a\b\r.txt",
                     "\x1b]0;title\x07",
                     "del\x7f.txt",
                     "tab\there.txt"};
    for (const std::string& h : hosts) c.File(h, "x", Stamp());
    c.File("\x1b[2J/inner\x1b[H.txt", "x", Stamp());  // a directory with such a name is entered
    c.Dir("\x1b[2J", Stamp());
    progtest::SetMtime(c.Path(), Stamp());
    RunResult r = Quillane(c, {{"/D=C", "/M=*.*"}, PrintEveryPage(2)});
    ExpectOrderlyEnd(r);
    V results = AllResults(r);
    EXPECT_EQ(results.size(), hosts.size() + 1 + 3)
        << "every entry, the directory's own three included";
    ExpectDosNames(results);
    EXPECT_FALSE(r.printer.empty());
}

TEST(HostileTreeTest, AHundredThousandNamesSharingAPrefix) {
    TempDir c;
    fs::path dir = c.Dir("MANY");
    for (int i = 1; i <= 100000; ++i) {
        std::string name =
            (dir / ("sharedprefix_name_" + std::to_string(1000000 + i) + ".txt")).string();
        int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    c.File("MANY/FIND.ME", "x", Stamp());
    // Numbered aliases run out of name characters as the numbers grow: the 100,000th is S~100000.
    RunResult r =
        Quillane(c, {{"/D=C", "/M=S~*.*,SHARED~1.TXT,FIND.ME,SH~99999.TXT"}, PrintEveryPage(1)});
    ExpectOrderlyEnd(r);
    V names;
    for (const std::string& line : AllResults(r)) names.push_back(line.substr(0, line.find('|')));
    EXPECT_EQ(names, (V{"S~100000.TXT", "SHARED~1.TXT", "FIND.ME", "SH~99999.TXT"}));
}

// Seventy small directories D100 to D169, more than reading ahead waits for, then ZBIG of
// `files` long names; all of them old, so that what was read ahead of them is taken as it
// was read.  ZBIG's path.
fs::path HugeAfterSmall(TempDir& c, int files) {
    for (int i = 0; i < 70; ++i) c.File("D" + std::to_string(100 + i) + "/SMALL.DAT", "s", Stamp());
    const fs::path big = c.Dir("ZBIG");
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "file_with_a_rather_long_name_%08d.txt", i);
        int fd = open((big / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        EXPECT_GE(fd, 0) << name;
        if (fd < 0) break;
        close(fd);
    }
    for (const auto& e : fs::directory_iterator(c.Path())) progtest::SetMtime(e.path(), Stamp());
    progtest::SetMtime(c.Path(), Stamp());
    return big;
}

// A directory of 100,000 long names, about 6 MiB of them, reached when reading ahead has
// started: it alone passes the read-ahead store's bound.  Every file is found once, with
// no match elsewhere, and the run ends as usual.
TEST(HostileTreeTest, AHugeDirectoryReachedAfterReadingAheadStartedIsSearchedWhole) {
    constexpr int kFiles = 100000, kPerPage = 18;
    TempDir c;
    HugeAfterSmall(c, kFiles);
    struct Case {
        const char* mask;
        int found;
    };
    for (const Case& k : {Case{"*.QQQ", 0}, Case{"*.TXT", kFiles}}) {
        SCOPED_TRACE(k.mask);
        std::string keys;
        for (int page = 0; page < k.found / kPerPage; ++page)
            keys += "<until \"- Continue\"> <Enter> ";
        RunResult r = Quillane(c, {{"/D=C", std::string("/M=") + k.mask}, keys + kToTheEnd});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Snapshot last = Dump(r, 1);
        // The count beside "Files Located:", blank while nothing was found.
        const std::string status = Line(last, 23);
        const std::size_t at = status.find("Located:") + 8;
        const std::string count =
            Trimmed(status.substr(at, status.find_first_not_of("0123456789 ", at) - at));
        EXPECT_EQ(count, k.found > 0 ? std::to_string(k.found) : "") << status;
        // The last page holds the last names in host order, the last of them F~100000.TXT.
        const V results = Results(last);
        ASSERT_EQ(results.size(), static_cast<std::size_t>(k.found % kPerPage));
        if (k.found > 0) {
            EXPECT_EQ(results.back().rfind("F~100000.TXT|C:\\ZBIG|", 0), 0u) << results.back();
        }
    }
}

// Packages of a few files below `dir`, some with packages of their own in node_modules, down
// to `depth` more levels, as a package manager lays them out; every tenth holds a MATCH.DAT,
// counted in `found`.  All of it old, so that what is read ahead is taken as read.
struct PackageTree {
    unsigned Seed = 7;
    int Made = 0, Found = 0;
};
void Packages(TempDir& c, const std::string& dir, int count, int depth, PackageTree& t) {
    for (int i = 0; i < count; ++i) {
        t.Seed = t.Seed * 1103515245u + 12345u;
        const std::string pkg =
            dir + "/pkg-" + std::to_string(t.Seed >> 20 & 0xfff) + "-" + std::to_string(i);
        for (const char* f : {"index.js", "package.json", "README.md", "LICENSE", "lib/main.js"})
            c.File(pkg + "/" + f, "x", Stamp());
        if (t.Made++ % 10 == 0) {
            c.File(pkg + "/MATCH.DAT", "x", Stamp());
            t.Found += 1;
        }
        if (depth > 0 && (t.Seed >> 16) % 3 != 0)
            Packages(c, pkg + "/node_modules", static_cast<int>(t.Seed >> 8) % 4 + 1, depth - 1, t);
    }
}

// A node_modules-like tree of thousands of packages, a match in every tenth, walked through
// every page pause: between two pauses the readers fill their store, a reader slow on one
// package lets the others fill it with what the walk comes to later, which then gives way,
// again and again, also below what gave way before.  Every match is found once, and the
// layer's checks of the course (in the build the tests run) hold at every change.
TEST(HostileTreeTest, ANodeModulesTreeThroughEveryPauseIsReadAheadInTheWalksOrder) {
    constexpr int kPerPage = 18;
    TempDir c;
    PackageTree t;
    Packages(c, "node_modules", 600, 5, t);
    for (const auto& e : fs::recursive_directory_iterator(c.Path()))
        if (e.is_directory()) progtest::SetMtime(e.path(), Stamp());
    progtest::SetMtime(c.Path(), Stamp());
    ASSERT_GT(t.Made, 3000);
    std::string keys;
    for (int page = 0; page < t.Found / kPerPage; ++page) keys += "<until \"- Continue\"> <Enter> ";
    RunResult r = Quillane(c, {{"/D=C", "/M=*.DAT"}, keys + kToTheEnd});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string status = Line(Dump(r, 1), 23);
    const std::size_t at = status.find("Located:") + 8;
    EXPECT_EQ(Trimmed(status.substr(at, status.find_first_not_of("0123456789 ", at) - at)),
              std::to_string(t.Found))
        << status;
}

// Memory running out while a directory is listed is run-time error 203, after the exit
// procedures and with the final screen written: never an abort.  A directory of 300,000
// names needs far more than the 24 MiB of address space allowed, which is three times what
// the program needs to start.  As a drive's root the walking thread reads it; after seventy
// small directories the reading thread reads it ahead while the walk waits for it.
TEST(HostileTreeTest, MemoryRunningOutWhileListingIsRuntimeError203) {
    if (progtest::kShadowMemory)
        GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for an address-space limit";
    TempDir c;
    const fs::path big = HugeAfterSmall(c, 300000);
    for (const fs::path& drive : {big, c.Path()}) {
        SCOPED_TRACE(drive);
        Locate l{{"/D=C", "/M=*.QQQ"},
                 kToTheEnd,
                 {{"DOS_DRIVES", "C=" + drive.string()}, {"LC_ALL", "C"}}};
        l.addressSpace = 24u << 20;
        RunResult r = Quillane(c, l);
        EXPECT_EQ(r.exitCode, 203);
        EXPECT_EQ(r.err, "quillane: Runtime error 203\n");
        EXPECT_NE(r.screen.find("=== screen exit 203\n"), std::string::npos);
    }
}

TEST(HostileTreeTest, ADepthOfTwoThousandLevels) {
    TempDir c;
    // Longer than the host lets a single call name: made one level at a time.
    const int bottom = progtest::OpenDown(c.Path(), V(2000, "D"), true);
    progtest::WriteAt(bottom, "BOTTOM.TXT", "");
    close(bottom);
    c.File("TOP.TXT", "x", Stamp());
    RunResult r = Quillane(c, {{"/D=C", "/M=*.TXT"}, PrintEveryPage(1)});
    ExpectOrderlyEnd(r);
    V results = AllResults(r);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0], "TOP.TXT|C:\\|01/04/03|09:05.08");
}

TEST(HostileTreeTest, LinksOutOfTheDriveAndLoopsLeadNowhere) {
    TempDir c, outside;
    outside.File("OUTSIDE.TXT", "o", Stamp());
    outside.File("SUB/SECRET.TXT", "o", Stamp());
    c.File("IN.TXT", "i", Stamp());
    c.File("A/B.TXT", "b", Stamp());
    fs::create_directory_symlink("/", c.Path() / "ROOTLINK");
    fs::create_directory_symlink("..", c.Path() / "UP");
    fs::create_directory_symlink("..", c.Path() / "A" / "UP");
    fs::create_symlink("SELF", c.Path() / "SELF");
    fs::create_directory_symlink(outside.Path(), c.Path() / "OUT");
    fs::create_symlink(outside.Path() / "OUTSIDE.TXT", c.Path() / "LEAK.TXT");
    fs::create_directory_symlink(".", c.Path() / "A" / "HERE");
    c.Dir("A", Stamp());
    progtest::SetMtime(c.Path(), Stamp());
    RunResult r = Quillane(c, {{"/D=C", "/M=*.TXT"}, PrintEveryPage(1)});
    ExpectOrderlyEnd(r);
    std::set<std::string> names, dirs;
    for (const std::string& line : AllResults(r)) {
        names.insert(line.substr(0, line.find('|')));
        std::size_t bar = line.find('|') + 1;
        dirs.insert(line.substr(bar, line.find('|', bar) - bar));
    }
    // LEAK.TXT is listed (as a system file) but nothing is read through it or the links.
    EXPECT_EQ(names, (std::set<std::string>{"IN.TXT", "LEAK.TXT", "B.TXT"}));
    EXPECT_EQ(dirs, (std::set<std::string>{"C:\\", "C:\\A"}));
    EXPECT_EQ(r.printer.find("SECRET"), std::string::npos);
    EXPECT_EQ(r.printer.find("OUTSIDE"), std::string::npos);
}

TEST(HostileTreeTest, FifosAndSocketsAreListedNeverOpened) {
    TempDir c;
    ASSERT_EQ(mkfifo((c.Path() / "PIPE.TXT").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((c.Path() / "A.TXT").c_str(), 0), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (c.Path() / "SOCK.TXT").string();
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    c.File("PLAIN.TXT", "p", Stamp());
    RunResult r = Quillane(c, {{"/D=C", "/M=*.TXT"}, PrintEveryPage(1)});
    close(s);
    ExpectOrderlyEnd(r);
    std::set<std::string> names;
    for (const std::string& line : AllResults(r)) names.insert(line.substr(0, line.find('|')));
    EXPECT_EQ(names, (std::set<std::string>{"A.TXT", "PIPE.TXT", "PLAIN.TXT", "SOCK.TXT"}));
}

// Root reads every directory: as root, the program runs as nobody, in a tree nobody may
// enter but for the two directories no one may read.
TEST(HostileTreeTest, UnreadableDirectoriesAreListedAndSkipped) {
    TempDir c;
    fs::permissions(c.Path(), fs::perms(0755));
    c.File("LOCKED/HIDDEN.TXT", "h", Stamp());
    c.File("LOCKED/INNER/DEEP.TXT", "h", Stamp());
    c.File("OPEN/SEEN.TXT", "s", Stamp());
    c.File("NOEXEC/NOT.TXT", "s", Stamp());
    fs::permissions(c.Path() / "LOCKED", fs::perms::none);
    fs::permissions(c.Path() / "NOEXEC", fs::perms::owner_read);
    RunResult r = Quillane(c, {.args = {"/D=C", "/M=*.TXT,LOCKED,NOEXEC"},
                               .keys = PrintEveryPage(1),
                               .unprivileged = true});
    ExpectOrderlyEnd(r);
    std::set<std::string> names;
    for (const std::string& line : AllResults(r)) names.insert(line.substr(0, line.find('|')));
    EXPECT_EQ(names, (std::set<std::string>{"LOCKED", "NOEXEC", "SEEN.TXT"}));
}

// A process allowed few descriptors finds every file, or ends with run-time error 4 (too
// many open files): never a list with directories left out and a run that reports success.
// Ten of eighty directories hold UNIQ.TXT two levels down, enough for the read-ahead to
// start where the limit leaves it room.
TEST(HostileTreeTest, FewDescriptorsFindEveryFileOrEndWithRuntimeError4) {
    TempDir c;
    V expected;
    for (int i = 10; i < 90; ++i) {
        const std::string dir = "D" + std::to_string(i) + "/S/T";
        if (i % 8 == 0) {
            c.File(dir + "/UNIQ.TXT", "u", Stamp());
            expected.push_back("UNIQ.TXT|C:\\D" + std::to_string(i) + "\\S\\T|01/04/03|09:05.08");
        }
        c.Dir(dir, Stamp());
    }
    ASSERT_EQ(10u, expected.size());
    int ended = 0;
    for (unsigned limit : {5u, 6u, 8u, 12u, 24u}) {
        RunResult r = Quillane(c, {{"/D=C", "/M=UNIQ.TXT"}, kToTheEnd, {}, limit});
        const std::string what =
            "limit " + std::to_string(limit) + ": exit " + std::to_string(r.exitCode);
        if (r.exitCode == 4) {
            EXPECT_NE(r.err.find("Runtime error 4"), std::string::npos) << what << "\n" << r.err;
            EXPECT_LT(limit, 8u) << what << ": a limit of 8 is enough";
            ++ended;
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err;
        EXPECT_EQ(Results(Dump(r, 1)), expected) << what;
    }
    EXPECT_GT(ended, 0) << "no limit low enough to run out";
}

}  // namespace
