// The drive map: current drive and directory at start, select drive, change directory,
// "." and ".." inside the drive, unmapped letters and drives that are not ready.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "dosfixture.h"
#include "drives.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;

// Drive numbers count from 0 for A, as SelectDrive and GetCurrentDrive use them. GetCurrentDir
// counts from 1 and takes 0 for the current drive, hence the kC + 1 below.
constexpr std::uint8_t kA = 0, kB = 1, kC = 2, kD = 3;

// Runs the test body with the process in `dir` (its path of any length), and back where it
// was afterwards.
class InDirectory {
public:
    explicit InDirectory(const fs::path& dir)
        : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        const int fd = progtest::OpenDir(dir);
        EXPECT_EQ(0, fd < 0 ? -1 : fchdir(fd)) << dir;
        if (fd >= 0) close(fd);
    }
    ~InDirectory() {
        if (saved_ >= 0) (void)fchdir(saved_);
        if (saved_ >= 0) close(saved_);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    int saved_;
};

class Drives : public DosFsTest {};

TEST_F(Drives, StartsOnTheDriveHoldingTheProcessDirectory) {
    tmp.Dir("outer/Inner Dir/deep");
    // The change comes before Map, because the starting drive follows from where the process
    // stands when the drives are set up.
    InDirectory in(tmp.Path() / "outer/Inner Dir/deep");
    // The longest root that holds the directory wins.
    Map({{'C', tmp.Path().string()}, {'D', (tmp.Path() / "outer").string()}});
    EXPECT_EQ(kD, dos::GetCurrentDrive());
    // D's root is "outer", so only "Inner Dir/deep" remains. The name with a space shows as a
    // short name: INNER and D without the space, then ~1.
    EXPECT_EQ("D:\\INNERD~1\\DEEP", dos::GetCurrentDir(0).Str());
    // C's root holds the process directory too, yet a drive that was not chosen starts at its
    // root.
    EXPECT_EQ("C:\\", dos::GetCurrentDir(kC + 1).Str());
}

// The process eighteen levels of 250-character names down, deeper than the host's PATH_MAX
// (getcwd cannot tell it): the drive whose root holds it is still found, the deepest such,
// and its directory below that root, where a file name without a path is looked for.
TEST_F(Drives, ADirectoryDeeperThanTheHostsPathLimitIsTheCurrentOne) {
    const std::vector<std::string> names = progtest::LongNames(20);
    close(progtest::OpenDown(tmp.Path(), names, true));
    fs::path dir = tmp.Path(), two;
    for (int level = 0; level < 18; ++level) {
        dir /= names[static_cast<std::size_t>(level)];
        if (level == 1) two = dir;
    }
    const int fd = progtest::OpenDir(dir);
    progtest::WriteAt(fd, "HERE.TXT", "x");
    close(fd);
    progtest::TempDir elsewhere;
    // The DOS names of levels `from` to 18: LEVEL0~1 up to the 9th, LEVEL1~1 from the 10th.
    const auto levels = [](int from) {
        std::string path;
        for (int level = from; level <= 18; ++level) path += level < 10 ? "\\LEVEL0~1" : "\\LEVEL1~1";
        return path;
    };
    struct Case {
        std::vector<std::pair<char, std::string>> map;
        std::uint8_t current;
        std::string cwd;
    };
    const Case cases[] = {
        {{{'C', tmp.Path().string()}}, kC, "C:" + levels(1)},
        {{{'C', tmp.Path().string()}, {'D', two.string()}}, kD, "D:" + levels(3)},
        {{{'C', elsewhere.Path().string()}, {'D', two.string()}}, kD, "D:" + levels(3)},
        {{{'C', elsewhere.Path().string()}}, kC, "C:\\"},  // no root holds it
    };
    InDirectory in(dir);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cwd);
        Map(k.map);
        EXPECT_EQ(k.current, dos::GetCurrentDrive());
        EXPECT_EQ(k.cwd, dos::GetCurrentDir(0).Str());
        EXPECT_EQ(k.cwd == "C:\\" ? 0u : 1u, FindAll("HERE.TXT", dos::kAnyFile).size());
    }
}

TEST_F(Drives, StartsOnCOrTheFirstReadyDriveWhenNoRootHoldsIt) {
    progtest::TempDir elsewhere;
    // Declared after `elsewhere`, so it is destroyed first and the process has left the directory
    // before the TempDir goes.
    InDirectory in(elsewhere.Path());
    tmp.Dir("d");
    tmp.Dir("e");
    const std::string c = tmp.Path().string(), d = (tmp.Path() / "d").string(),
                      e = (tmp.Path() / "e").string();
    const std::string missing = (tmp.Path() / "missing").string();
    struct Case {
        std::vector<std::pair<char, std::string>> map;
        std::uint8_t current;
    };
    // C wins wherever it stands in the list. Without it the letters decide, not the list: E comes
    // before D in the second map, yet D is current. In the last map A, B and C are not ready,
    // which leaves E, number 4.
    const Case cases[] = {
        {{{'A', ""}, {'E', e}, {'C', c}}, kC},
        {{{'A', ""}, {'E', e}, {'D', d}}, kD},
        // A drive that is not ready is never made current, C: included.
        {{{'C', missing}, {'D', d}}, kD},
        {{{'A', ""}, {'B', missing}, {'C', ""}, {'E', e}}, 4},
    };
    for (const Case& k : cases) {
        Map(k.map);
        EXPECT_EQ(k.current, dos::GetCurrentDrive()) << int(k.current);
        EXPECT_EQ(std::string(1, static_cast<char>('A' + k.current)) + ":\\",
                  dos::GetCurrentDir(0).Str());
        // A probe of another drive changes back to the current one without a fault.
        dos::ChangeDir("A:");
        // Takes the probe's result, whatever it was, so that the check below is about the change
        // back alone.
        dos::IoResult();
        dos::ChangeDir(dos::GetCurrentDir(0).View());
        EXPECT_EQ(0, dos::IoResult()) << int(k.current);
    }
}

TEST_F(Drives, AMapWithoutAReadyDriveIsRefused) {
    const std::string missing = (tmp.Path() / "missing").string();
    const std::vector<std::vector<platform::DriveMapping>> maps = {
        {{'A', ""}},
        {{'A', ""}, {'B', ""}},
        {{'C', missing}},
        {{'C', (tmp.Path() / "file").string()}, {'D', ""}},  // a file is no root
    };
    // The maps above hold only path strings. The file must exist before the loop, or its case
    // would merely repeat the missing root.
    tmp.File("file");
    for (const auto& map : maps) {
        platform::Settings s;
        s.Drives = map;
        platform::UseSettings(s);
        std::string error;
        EXPECT_FALSE(platform::InitDrives(error)) << map[0].Path;
        // Searching backwards from position 0 can match only at the start, so 0 means the message
        // begins with the prefix.
        EXPECT_EQ(0u, error.rfind("DOS_DRIVES: ", 0)) << error;
        EXPECT_EQ(std::string::npos, error.find('\n')) << error;
    }
}

TEST_F(Drives, BadDriveMapsAreRefused) {
    platform::Settings s;
    // Both roots exist, so it is the letters that are refused: C and c name the same drive.
    s.Drives = {{'C', tmp.Path().string()}, {'c', "/"}};
    platform::UseSettings(s);
    std::string error;
    EXPECT_FALSE(platform::InitDrives(error));
    EXPECT_NE(std::string::npos, error.find("DOS_DRIVES")) << error;
    s.Drives = {};
    platform::UseSettings(s);
    EXPECT_FALSE(platform::InitDrives(error));
}

TEST_F(Drives, SelectDriveAnswersTheCountAndSkipsUnmappedLetters) {
    // The last drive is G, so SelectDrive answers 7 for A to G although two letters are mapped. It
    // gives that count for a refused letter too, so only GetCurrentDrive tells whether the change
    // took place.
    Map({{'C', tmp.Path().string()}, {'E', tmp.Path().string()}}, 'G');
    EXPECT_EQ(7, dos::SelectDrive(dos::GetCurrentDrive()));
    EXPECT_EQ(7, dos::SelectDrive(kD));  // within the last drive, not mapped
    EXPECT_EQ(kC, dos::GetCurrentDrive());
    EXPECT_EQ(7, dos::SelectDrive(20));  // beyond the last drive
    EXPECT_EQ(kC, dos::GetCurrentDrive());
    dos::SelectDrive(4);
    EXPECT_EQ(4, dos::GetCurrentDrive());
    EXPECT_EQ(0, criticalLog.calls);
}

TEST_F(Drives, ChangeDirectoryForms) {
    tmp.Dir("DOS/UTIL");
    tmp.Dir("Games");
    tmp.File("FILE.TXT");
    Map({{'C', tmp.Path().string()}, {'E', (tmp.Path() / "Games").string()}});
    struct Step {
        const char* path;
        int result;
        const char* cwd;  // the current drive's directory afterwards
    };
    // The steps build on each other, so their order matters. A refused step leaves drive and
    // directory alone, which is why C is still at its root when "C:DOS" is resolved. The fifth
    // step goes to DOS, stays, enters UTIL, climbs twice to the root and enters GAMES.
    const Step steps[] = {
        {"C:\\DOS\\UTIL", 0, "C:\\DOS\\UTIL"},
        {"..", 0, "C:\\DOS"},
        {"util", 0, "C:\\DOS\\UTIL"},   // relative, case-insensitive
        {"C:\\..\\..\\..", 0, "C:\\"},  // never above the root
        {"dos\\.\\util\\..\\..\\games", 0, "C:\\GAMES"},
        {"\\", 0, "C:\\"},
        {"NOWHERE", dos::kPathNotFound, "C:\\"},
        {"FILE.TXT", dos::kPathNotFound, "C:\\"},
        {"C:\\D*", dos::kPathNotFound, "C:\\"},
        {"D:\\", dos::kInvalidDrive, "C:\\"},  // not mapped
        {"D:", dos::kInvalidDrive, "C:\\"},
        {"", dos::kPathNotFound, "C:\\"},
        {"E:", 0, "E:\\"},        // a drive alone becomes current
        {"C:DOS", 0, "C:\\DOS"},  // relative to C's directory; C current
        {"e:", 0, "E:\\"},
        {"c:", 0, "C:\\DOS"},  // each drive keeps its directory
    };
    for (const Step& s : steps) {
        dos::ChangeDir(s.path);
        EXPECT_EQ(s.result, dos::IoResult()) << s.path;
        EXPECT_EQ(s.cwd, dos::GetCurrentDir(0).Str()) << s.path;
    }
    // An unmapped letter is an invalid drive, not a critical error, so the handler was not called.
    EXPECT_EQ(0, criticalLog.calls);
}

TEST_F(Drives, DotAndDotDotResolveInsideTheDrive) {
    tmp.File("SUB/A.TXT");
    tmp.File("TOP.TXT");
    progtest::TempDir above;
    Map({{'C', tmp.Path().string()}});
    // The surplus ".." stay at the root, and the search does not descend: A.TXT in SUB is not
    // found.
    EXPECT_EQ((std::vector<std::string>{"TOP.TXT"}),
              NamesOf(FindAll("C:\\..\\..\\*.TXT", dos::kAnyFile)));
    EXPECT_EQ((std::vector<std::string>{"TOP.TXT"}),
              NamesOf(FindAll("C:\\SUB\\..\\*.TXT", dos::kAnyFile)));
    EXPECT_EQ((std::vector<std::string>{"A.TXT"}),
              NamesOf(FindAll("C:\\SUB\\.\\*.TXT", dos::kAnyFile)));
    dos::ChangeDir("C:\\SUB");
    EXPECT_EQ((std::vector<std::string>{"A.TXT"}), NamesOf(FindAll("*.TXT", dos::kAnyFile)));
    // From C:\SUB the first ".." reaches the root and the second stays there.
    EXPECT_EQ((std::vector<std::string>{"TOP.TXT"}), NamesOf(FindAll("..\\..\\*.TXT", dos::kAnyFile)));
    // With no backslash after the colon the pattern starts at C's current directory, so it finds
    // A.TXT and not TOP.TXT.
    EXPECT_EQ((std::vector<std::string>{"A.TXT"}), NamesOf(FindAll("C:*.TXT", dos::kAnyFile)));
}

TEST_F(Drives, NotReadyDriveCallsTheHandlerAndHonoursFail) {
    // Two ways of not being ready: an empty path and a root that does not exist. C is ready, so
    // the map as a whole is accepted.
    Map({{'A', ""}, {'B', (tmp.Path() / "missing").string()}, {'C', tmp.Path().string()}});
    for (const char* probe : {"A:", "B:"}) {
        // A fresh log for each probe, so that the count of 1 belongs to this probe alone.
        criticalLog = CriticalLog{};
        criticalLog.answer = dos::kAnswerFail;
        dos::ChangeDir(probe);
        EXPECT_EQ(1, criticalLog.calls) << probe;
        EXPECT_EQ(dos::kCritNotReady, criticalLog.lastCode) << probe;
        EXPECT_EQ(dos::kCriticalBase + 2, dos::IoResult()) << probe;
        EXPECT_EQ(kC, dos::GetCurrentDrive()) << probe;
    }
    criticalLog = CriticalLog{};
    int end = 0;
    EXPECT_TRUE(FindAll("A:\\*.*", dos::kAnyFile, &end).empty());
    EXPECT_NE(0, end);
    // A failed search must differ from one that found nothing, which ends with kNoMoreFiles.
    EXPECT_NE(dos::kNoMoreFiles, end);
    EXPECT_EQ(1, criticalLog.calls);
    dos::SelectDrive(kC);  // the current drive: nothing is touched
    EXPECT_EQ(1, criticalLog.calls);
    // Selecting another drive does touch it: the handler is called a second time, and the failure
    // leaves C current.
    dos::SelectDrive(kA);
    EXPECT_EQ(2, criticalLog.calls);
    EXPECT_EQ(kC, dos::GetCurrentDrive());
}

TEST_F(Drives, NotReadyDriveIgnoredFindsNothing) {
    Map({{'A', ""}, {'C', tmp.Path().string()}});
    criticalLog.answer = dos::kAnswerIgnore;
    dos::ChangeDir("A:");
    EXPECT_EQ(0, dos::IoResult());
    // Ignoring the error lets the change succeed, so A becomes current at its root, unlike after
    // the answer fail.
    EXPECT_EQ(kA, dos::GetCurrentDrive());
    EXPECT_EQ("A:\\", dos::GetCurrentDir(0).Str());
    int end = 0;
    EXPECT_TRUE(FindAll("A:\\*.*", dos::kAnyFile, &end).empty());
    EXPECT_EQ(dos::kNoMoreFiles, end);
    dos::ChangeDir("A:\\SUB");
    EXPECT_EQ(dos::kPathNotFound, dos::IoResult());
    // One call each for the change to A:, the search and the change to A:\SUB. Asking for the
    // current drive and directory added none.
    EXPECT_EQ(3, criticalLog.calls);
    // Back to a ready drive: no critical error.
    dos::ChangeDir("C:\\");
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(3, criticalLog.calls);
}

TEST_F(Drives, RuntimeHandlerFailsSilently) {
    Map({{'A', ""}, {'C', tmp.Path().string()}});
    // Without a handler of the program's own the outcome is the same as for the answer fail: the
    // same error code, and C stays current.
    dos::SetCriticalErrorVector(nullptr);
    dos::ChangeDir("A:");
    EXPECT_EQ(dos::kCriticalBase + 2, dos::IoResult());
    EXPECT_EQ(kC, dos::GetCurrentDrive());
}

TEST_F(Drives, DriveProbeLeavesTheCurrentDirectoryAsItWas) {
    // What the locator's probe does: remember, change to "X:", change back.
    tmp.Dir("WORK");
    // The three probes below meet different cases: A is not ready, D is ready and E is not mapped.
    // D shares C's root, so only the letter tells the two apart.
    Map({{'A', ""}, {'C', tmp.Path().string()}, {'D', tmp.Path().string()}});
    dos::ChangeDir("C:\\WORK");
    ASSERT_EQ(0, dos::IoResult());
    for (const char* probe : {"A:", "D:", "E:"}) {
        // The saved text holds letter and path, so one ChangeDir restores both, even after the
        // probe of D made that drive current.
        String saved = dos::GetCurrentDir(0);
        dos::ChangeDir(probe);
        dos::IoResult();
        dos::ChangeDir(saved.View());
        EXPECT_EQ(0, dos::IoResult()) << probe;
        EXPECT_EQ("C:\\WORK", dos::GetCurrentDir(0).Str()) << probe;
    }
}

}  // namespace
}  // namespace dosfs_test
