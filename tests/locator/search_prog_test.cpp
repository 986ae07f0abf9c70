// Program tests of the search: the drive and mask lists as a run uses them, the walk's
// order, what it lists and enters, dates and times, pages, drive probes, Esc.
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "faultplan.h"

#include "quillane_run.h"

namespace {

using namespace qtest;
using V = std::vector<std::string>;

// A tree with files in the root and below, a directory with an extension, a hidden one
// (".hid", DOS name HID~1), and fixed times throughout.
struct WalkTree {
    TempDir c;
    WalkTree() {
        c.File("A.TXT", "a", Stamp());
        c.File("B.DAT", "b", Stamp());
        c.File("OLD.DIR/X.TXT", "x", Stamp());
        c.File(".hid/Y.TXT", "y", Stamp());
        c.File("SUB1/B.TXT", "b", Stamp());
        c.File("SUB1/C.TXT", "c", progtest::Utc(1999, 12, 31, 23, 59, 59));
        c.File("SUB1/DEEP/D.TXT", "d", Stamp());
        c.File("SUB2/E.TXT", "e", Stamp());
        c.Dir("OLD.DIR", Stamp());
        c.Dir(".hid", Stamp());
        c.Dir("SUB1/DEEP", progtest::Utc(1985, 2, 3, 4, 5, 6));
        c.Dir("SUB1", progtest::Utc(1991, 5, 6, 7, 8, 10));
        c.Dir("SUB2", Stamp());
        progtest::SetMtime(c.Path(), progtest::Utc(2010, 11, 12, 13, 14, 16));
    }
};

TEST(WalkTest, RootFirstMasksInOrderThenSubdirectoriesPreOrder) {
    WalkTree t;
    RunResult r = Quillane(t.c, {{"/D=C", "/M=*.TXT,B.*"}, kToTheEnd});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Snapshot s = Dump(r, 1);
    EXPECT_EQ(Results(s), (V{
                              "A.TXT|C:\\|01/04/03|09:05.08",
                              "B.DAT|C:\\|01/04/03|09:05.08",
                              "B.TXT|C:\\SUB1|01/04/03|09:05.08",
                              "C.TXT|C:\\SUB1|12/31/99|23:59.58",  // DOS keeps even seconds
                              "B.TXT|C:\\SUB1|01/04/03|09:05.08",  // matched by both masks
                              "D.TXT|C:\\SUB1\\DEEP|01/04/03|09:05.08",
                              "E.TXT|C:\\SUB2|01/04/03|09:05.08",
                          }));
    EXPECT_EQ(s.Text(23, 74, 4), "   7");
}

TEST(WalkTest, EveryEntryListedButOnlyPlainDirectoriesWithoutExtensionEntered) {
    WalkTree t;
    RunResult r = Quillane(t.c, {{"/D=C", "/M=*.*"}, kToTheEnd});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Results(Dump(r, 1)), (V{
                                       "HID~1|C:\\|01/04/03|09:05.08",
                                       "A.TXT|C:\\|01/04/03|09:05.08",
                                       "B.DAT|C:\\|01/04/03|09:05.08",
                                       "OLD.DIR|C:\\|01/04/03|09:05.08",
                                       "SUB1|C:\\|05/06/91|07:08.10",
                                       "SUB2|C:\\|01/04/03|09:05.08",
                                       ".|C:\\SUB1|05/06/91|07:08.10",
                                       "..|C:\\SUB1|11/12/10|13:14.16",
                                       "B.TXT|C:\\SUB1|01/04/03|09:05.08",
                                       "C.TXT|C:\\SUB1|12/31/99|23:59.58",
                                       "DEEP|C:\\SUB1|02/03/85|04:05.06",
                                       ".|C:\\SUB1\\DEEP|02/03/85|04:05.06",
                                       "..|C:\\SUB1\\DEEP|05/06/91|07:08.10",
                                       "D.TXT|C:\\SUB1\\DEEP|01/04/03|09:05.08",
                                       ".|C:\\SUB2|01/04/03|09:05.08",
                                       "..|C:\\SUB2|11/12/10|13:14.16",
                                       "E.TXT|C:\\SUB2|01/04/03|09:05.08",
                                   }));
}

TEST(WalkTest, MaskListAsTheOptionGivesIt) {
    WalkTree t;
    struct Case {
        const char* masks;
        V names;
    };
    const Case cases[] = {
        {"/M=*.DAT,A.*", {"B.DAT", "A.TXT"}},
        {"/M=,B.DAT", {"B.DAT"}},  // an empty mask finds nothing
        {"/M=B.DAT,", {"B.DAT"}},
        {"/M=B*.DAT", {"B.DAT"}},
        {"/M=B*XXXXXXXXXXX.DAT", {}},  // cut to 13 characters, it has no extension left
        {"/M=D*", {"DEEP"}},
        {"/M=E*.TXT,D.TXT", {"D.TXT", "E.TXT"}},
    };
    for (const Case& c : cases) {
        RunResult r = Quillane(t.c, {{"/D=C", c.masks}, kToTheEnd});
        V names;
        for (const std::string& line : Results(Dump(r, 1)))
            names.push_back(line.substr(0, line.find('|')));
        EXPECT_EQ(names, c.names) << c.masks;
        EXPECT_EQ(r.exitCode, 0) << c.masks;
    }
}

// A drive map of B (no disk), C and D on fixtures, E and beyond not mapped.
struct Drives {
    TempDir c, d;
    Drives() {
        c.File("ON-C.TXT", "c", Stamp());
        d.File("ON-D.TXT", "d", Stamp());
    }
    RunResult Search(const std::string& driveOption, const std::string& keys = kToTheEnd,
                     std::map<std::string, std::string> env = {}) {
        env.emplace("DOS_DRIVES", "B=;C=" + c.Path().string() + ";D=" + d.Path().string());
        return Quillane(c, {{driveOption, "/M=*.TXT"}, keys, env});
    }
};

TEST(DriveListTest, DrivesScannedAndSearched) {
    Drives d;
    struct Case {
        const char* option;
        const char* scanned;
        V found;
    };
    const Case cases[] = {
        {"/D=C,D", " Drives Scanned: C,D ", {"ON-C.TXT", "ON-D.TXT"}},
        {"/D=DC", " Drives Scanned: D,C ", {"ON-D.TXT", "ON-C.TXT"}},
        {"/D=C:;D:", " Drives Scanned: C,D ", {"ON-C.TXT", "ON-D.TXT"}},
        {"/D=C,Z", " Drives Scanned: C ", {"ON-C.TXT"}},  // beyond the last drive, E
        {"/D=C,C", " Drives Scanned: C,C ", {"ON-C.TXT", "ON-C.TXT"}},
        {"/D=E,C", " Drives Scanned: E,C ", {"ON-C.TXT"}},  // E is not mapped: found nothing
        {"/D=@", " Drives Scanned: @ ", {}},
        {"X/D=C", " Drives Scanned: C ", {"ON-C.TXT"}},
        {"/D=123", "", {}},  // no drive at all
    };
    for (const Case& c : cases) {
        RunResult r = d.Search(c.option);
        Snapshot s = Dump(r, 1);
        EXPECT_EQ(s.Text(23, 4, static_cast<int>(std::string(c.scanned).size())), c.scanned)
            << c.option;
        if (std::string(c.scanned).empty()) {
            EXPECT_EQ(s.Text(23, 4, 3), "═══") << c.option;
        }
        V names;
        for (const std::string& line : Results(s)) names.push_back(line.substr(0, line.find('|')));
        EXPECT_EQ(names, c.found) << c.option;
        EXPECT_EQ(r.exitCode, 0) << c.option;
        EXPECT_EQ(r.screen.find("Unable"), std::string::npos) << c.option;
    }
}

TEST(DriveListTest, AllNamesEveryDriveUpToTheLast) {
    Drives d;
    RunResult r = d.Search("/d=all", "<until \"Unable\"> <dump> " + std::string(kToTheEnd));
    // B has no disk: its message, and it is left out of the line.
    EXPECT_EQ(Dump(r, 1).Text(11, 21, 38), "Unable to successfully access Drive B.");
    EXPECT_EQ(Dump(r, 1).Text(23, 4, 18), " Drives Scanned: A");
    Snapshot s = Dump(r, 2);
    EXPECT_EQ(s.Text(23, 4, 26), " Drives Scanned: A,C,D,E ═");
    EXPECT_EQ(DumpCount(r), 2) << "only one drive had no disk";

    // 26 drives: the line runs over the files label, the count stays.
    r = d.Search("/D=ALL", kToTheEnd, {{"DOS_LASTDRIVE", "Z"}});
    s = Dump(r, 1);
    std::string all = " Drives Scanned: A";
    for (char l = 'C'; l <= 'Z'; ++l) all += std::string(",") + l;
    all += " ";
    // " Locate Completed " covers columns 31 to 48 at the completed pause.
    EXPECT_EQ(s.Text(23, 4, 27), all.substr(0, 27));
    EXPECT_EQ(s.Text(23, 49, 22), all.substr(45));
    EXPECT_EQ(s.Text(23, 74, 4), "   2");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(DriveProbeTest, ADriveWithoutDiskIsShownForTwoSecondsAndSkipped) {
    Drives d;
    RunResult r =
        d.Search("/D=B,C", "<until \"Unable\"> <dump> <wait 1800> <dump> <wait 400> <dump> " +
                               std::string(kToTheEnd));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Snapshot box = Dump(r, 1);
    const std::string text = "Unable to successfully access Drive B.";  // 38 characters
    EXPECT_EQ(box.Text(11, 21, 38), text);
    EXPECT_EQ(box.Attr(11, 21), 78);
    EXPECT_EQ(box.Text(10, 18, 1), "╒");
    EXPECT_EQ(box.Text(12, 62, 1), "╛");
    EXPECT_EQ(box.Attr(10, 18), 79);
    EXPECT_EQ(box.Attr(11, 19), 79);
    EXPECT_EQ(box.Text(13, 16, 1), "▒");  // the shadow: two columns left, one row down
    EXPECT_EQ(box.Attr(13, 16), 4);
    EXPECT_EQ(box.Text(13, 61, 1), " ");
    EXPECT_EQ(box.Text(11, 16, 2), "▒▒");
    EXPECT_EQ(CursorShape(box), "hidden");

    EXPECT_EQ(Dump(r, 2).Text(11, 21, 38), text) << "still shown after 1.8 seconds";
    EXPECT_EQ(Dump(r, 3).Text(11, 21, 38).find("Unable"), std::string::npos) << "gone after 2.2";

    // The screen under the box came back exactly: the run ends as one without drive B.
    RunResult without = d.Search("/D=C");
    EXPECT_EQ(Whole(Dump(r, 4)), Whole(Dump(without, 1)));
}

TEST(DriveProbeTest, TheBoxTakesTheMonochromeColours) {
    Drives d;
    RunResult r = d.Search("/D=B,C", "<until \"Unable\"> <dump> <Enter> " + std::string(kToTheEnd),
                           {{"DOS_VIDEO", "7"}});
    Snapshot box = Dump(r, 1);
    EXPECT_EQ(box.Attr(11, 21), 112);
    EXPECT_EQ(box.Attr(10, 18), 112);
    EXPECT_EQ(box.Attr(13, 16), 7);
    // A key closes the box at once, and is taken: the completed pause still waits.
    EXPECT_EQ(Dump(r, 2).Text(23, 31, 18), " Locate Completed ");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(DriveProbeTest, ATwoSecondBoxFromHalfWayThroughASecond) {
    Drives d;
    RunResult r = d.Search("/D=B",
                           "<until \"Unable\"> <dump> <wait 1850> <dump> <wait 200> <dump> " +
                               std::string(kToTheEnd),
                           {{"DOS_TIME", "12:00:59.50"}});
    EXPECT_EQ(Dump(r, 2).Text(11, 21, 6), "Unable");
    EXPECT_NE(Dump(r, 3).Text(11, 21, 6), "Unable");
    EXPECT_EQ(r.exitCode, 0);
}

// Started outside every root: the current drive is a ready one, so the probe of a drive
// that is not ready changes back without a fault and the other drives are searched.
TEST(DriveProbeTest, ANotReadyDriveCIsNeverTheCurrentOne) {
    Drives d;
    RunResult r = Quillane(d.c, {{"/D=C,D", "/M=*.TXT"},
                                 "<until \"Unable\"> <dump> " + std::string(kToTheEnd),
                                 {{"DOS_DRIVES", "C=" + (d.c.Path() / "missing").string() +
                                                     ";D=" + d.d.Path().string()}}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Dump(r, 1).Text(11, 21, 38), "Unable to successfully access Drive C.");
    Snapshot s = Dump(r, 2);
    EXPECT_EQ(Results(s), (V{"ON-D.TXT|D:\\|01/04/03|09:05.08"}));
    EXPECT_EQ(s.Text(23, 4, 19), " Drives Scanned: D ");
}

TEST(DriveProbeTest, AMapWithoutAReadyDriveIsABadSetting) {
    TempDir c;
    for (const char* map : {"A=", "A=;B=", "C=/nonexistent/drive"}) {
        RunResult r = Quillane(c, {{"/D=A", "/M=*.*"}, kToTheEnd, {{"DOS_DRIVES", map}}});
        EXPECT_EQ(r.exitCode, 2) << map;
        EXPECT_EQ(r.err.rfind("quillane: DOS_DRIVES: ", 0), 0u) << map << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.screen, "") << map;
    }
}

// 20 files in the root: one full page, then two lines on the next.
struct TwentyFiles {
    TempDir c;
    TwentyFiles() {
        for (int i = 1; i <= 20; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.TXT", i);
            c.File(name, "f", Stamp());
        }
    }
    static std::string Name(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.TXT", i);
        return name;
    }
};

TEST(PageTest, EighteenLinesThenThePauseThenACleanPage) {
    TwentyFiles t;
    RunResult r = Quillane(t.c, {{"/D=C", "/M=*.TXT"},
                                 "<until \"- Continue\"> <dump> \"x\" " + std::string(kToTheEnd)});
    Snapshot full = Dump(r, 1);
    EXPECT_EQ(Line(full, 5, 3, 14), "F01.TXT");
    EXPECT_EQ(Line(full, 22, 3, 14), "F18.TXT");
    EXPECT_EQ(full.Text(23, 74, 4), "  18");
    EXPECT_EQ(Line(full, 25), "  P - Print Page" + std::string(9, ' ') + "Any Other Key - Continue" +
                                  std::string(8, ' ') + "Esc - Exit Quillane");
    EXPECT_EQ(full.Attr(25, 3), 116);
    EXPECT_EQ(full.Attr(25, 5), 112);
    EXPECT_EQ(full.Attr(25, 26), 116);
    EXPECT_EQ(full.Attr(25, 40), 112);
    EXPECT_EQ(full.Attr(25, 58), 116);

    Snapshot next = Dump(r, 2);
    EXPECT_EQ(Line(next, 5, 3, 14), "F19.TXT");
    EXPECT_EQ(Line(next, 6, 3, 14), "F20.TXT");
    for (int row = 7; row <= 22; ++row) EXPECT_EQ(next.Text(row, 2, 78), std::string(78, ' ')) << row;
    EXPECT_EQ(next.Attr(22, 2), 31) << "the cleared page keeps the window's colours";
    EXPECT_EQ(next.Text(23, 74, 4), "  20");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(AbortTest, EscBetweenDirectoriesEndsTheRun) {
    WalkTree t;
    RunResult r =
        Quillane(t.c, {{"/D=C", "/M=*.TXT"}, "<until \"A.TXT\"> <Esc> <until \"Aborted\"> <dump>"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Snapshot box = Dump(r, 1);
    // 26 characters: from column 27, in a box from column 24 to 56.
    EXPECT_EQ(box.Text(11, 24, 33), "│  Quillaned Aborted by User.   │");
    EXPECT_EQ(box.Text(10, 24, 1), "╒");
    EXPECT_EQ(box.Text(12, 56, 1), "╛");
    EXPECT_EQ(box.Text(13, 22, 33), Repeat("▒", 33));
    EXPECT_EQ(Line(box, 5, 3, 14), "A.TXT") << "the page stays under the box";
    EXPECT_EQ(Line(box, 6, 3, 14), "") << "no directory after the root was searched";
    Snapshot end = progtest::Final(r);
    EXPECT_EQ(Line(end, 1), "Thanks for using Quillane by Pellomar");
}

TEST(AbortTest, AnyOtherKeyDuringTheSearchIsDropped) {
    WalkTree t;
    RunResult r = Quillane(t.c, {{"/D=C", "/M=*.TXT"},
                                 "<until \"A.TXT\"> \"q\" <ext 80> " + std::string(kToTheEnd)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(DumpCount(r), 1) << "the completed pause still waited for its key";
    EXPECT_EQ(Dump(r, 1).Text(23, 74, 4), "   5");
}

// Twenty-eight levels of eight-letter names: the 27th is 246 characters from the root, so
// its pattern for *.TXT (251) is whole; the 28th already fills a short string with its
// backslash, so it is left out, and the walk ends there.
TEST(DeepTreeTest, EveryDirectoryAShortStringCanNameIsSearched) {
    TempDir c;
    std::string dir;
    for (int level = 1; level <= 28; ++level) {
        c.File(dir + "Z.TXT", "z", Stamp());
        dir += "LEVEL" + std::string(level < 10 ? "00" : "0") + std::to_string(level) + "/";
    }
    c.File(dir + "Z.TXT", "z", Stamp());
    c.File(dir + "DEEPER/Z.TXT", "z", Stamp());
    RunResult r =
        Quillane(c, {{"/D=C", "/M=*.TXT"}, "<until \"- Continue\"> <Enter> " + std::string(kToTheEnd)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Z.TXT in the root and in levels 1 to 27; the second page holds the 19th to the 28th.
    Snapshot s = Dump(r, 1);
    EXPECT_EQ(s.Text(23, 74, 4), "  28");
    EXPECT_EQ(Line(s, 14, 3, 14), "Z.TXT");
    EXPECT_EQ(s.Text(14, 17, 39), "C:\\LEVEL001\\LEVEL002\\LEVEL003\\LEVEL004\\");
    EXPECT_EQ(Line(s, 15, 3, 14), "");
}

// The same depth with host names of 250 characters, forty levels of them: from the 17th
// level on the host path is longer than PATH_MAX, and still every directory whose DOS
// path fits is searched, the 27th level's included.
TEST(DeepTreeTest, HostPathsLongerThanTheHostsLimitAreSearched) {
    TempDir c;
    const V names = progtest::LongNames(40);
    c.File("DEEP.TXT", "d", Stamp());
    for (std::size_t level = 1; level <= names.size(); ++level) {
        const int dir = progtest::OpenDown(c.Path(), V(names.begin(), names.begin() + level), true);
        progtest::WriteAt(dir, "DEEP.TXT", "d", Stamp());
        close(dir);
    }
    RunResult r = Quillane(c, {{"/D=C", "/M=DEEP.TXT"},
                               "<until \"- Continue\"> <Enter> " + std::string(kToTheEnd)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Snapshot s = Dump(r, 1);
    EXPECT_EQ(s.Text(23, 74, 4), "  28");
    EXPECT_EQ(Results(s).size(), 10u);  // the 19th to the 28th on the second page
}

TEST(DeepTreeTest, ALongPathRunsUnderTheDateAndStopsAtTheFrame) {
    TempDir c;
    const std::string dir = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG";
    c.File(dir + "/X.TXT", "x", Stamp());
    RunResult r = Quillane(c, {{"/D=C", "/M=X.TXT"}, kToTheEnd});
    Snapshot s = Dump(r, 1);
    // C:\AAAAAAAA\...\GGGGGGGG is 65 characters; 63 fit between columns 17 and 79.
    EXPECT_EQ(s.Text(5, 17, 39), "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\");
    EXPECT_EQ(s.Text(5, 56, 24), "01/04/03\\FFF09:05.08GGGG");
    EXPECT_EQ(s.Text(5, 80, 1), "│");
    EXPECT_EQ(s.Text(6, 1, 3), "│  ");
}

// Forty chains of five directories (far more than a small walk that reads nothing ahead),
// two files a level, old times throughout: where the walk's course was read ahead on the
// other core, the walking thread takes the names without opening the directory for them.
// Its host calls are what a fault plan counts (the reader's are left out).
TEST(DeepTreeTest, ADirectoryReadAheadIsNotOpenedAgainByTheWalk) {
    TempDir c, scratch;
    std::vector<std::string> dirs;
    for (int chain = 0; chain < 40; ++chain) {
        std::string dir = "C" + std::to_string(chain);
        for (int level = 0; level < 5; ++level, dir += "/D" + std::to_string(level)) {
            c.File(dir + "/ONE.TXT", "1", Stamp());
            c.File(dir + "/TWO.DAT", "2", Stamp());
            dirs.push_back(dir);
        }
    }
    for (auto d = dirs.rbegin(); d != dirs.rend(); ++d) progtest::SetMtime(c.Path() / *d, Stamp());
    progtest::SetMtime(c.Path(), Stamp());
    const std::string counts = (scratch.Path() / "counts.txt").string();
    RunResult r = Quillane(c, {{"/D=C", "/M=*.ZZQ"}, kToTheEnd, {{"QUILLANE_FAULT_COUNTS", counts}}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (!std::filesystem::exists(counts))
        GTEST_SKIP() << "a build without the fault seam counts no calls";
    // Two searches a directory, each of which used to open it from the root; now both
    // searches of a directory read ahead take its listing as read, and the descriptor the
    // reader found it by.
    const int opens = faultplan::ReadCounts(counts).at("open");
    EXPECT_LT(opens, static_cast<int>(dirs.size()))
        << opens << " opens for " << dirs.size() << " directories";
}

}  // namespace
