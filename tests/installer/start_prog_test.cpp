// Program tests of the installer's start: the failures that end it with a message, and
// the install area found wherever its marker lies.
#include "installer_run.h"

namespace {

using namespace itest;

// --- start-up failures --------------------------------------------------------------

TEST_F(InstallerTest, EveryFailureEndsWithItsMessageAndExitCode1) {
    struct Case {
        const char* what;
        std::vector<std::string> options;  // empty with noFile: no Q.EXE at all
        bool noFile;
        bool readOnly;
        std::string message;
        std::string err;  // after the end: the host's reason behind a target not opened
    } cases[] = {
        {"missing target",
         {},
         true,
         false,
         "Executable file Q.EXE not found",
         "installer: Q.EXE: No such file or directory\n"},
        {"read-only target",
         {},
         false,
         true,
         "Executable file Q.EXE not found",
         "installer: Q.EXE: Permission denied\n"},
        {"no marker",
         {"--no-marker"},
         false,
         false,
         "Unable to locate keyboard installation area",
         ""},
        {"no marker in a long file",
         {"--no-marker", "--at", "150000"},
         false,
         false,
         "Unable to locate keyboard installation area",
         ""},
        {"area cut short", {"--cut", "633"}, false, false, "I/O error reading fromQ.EXE", ""},
        {"only the marker", {"--cut", "0"}, false, false, "I/O error reading fromQ.EXE", ""},
        {"ListSize 299",
         {"--list-size", "299"},
         false,
         false,
         "Command list is wrong size. Q.EXE may be corrupted.",
         ""},
        {"ListSize 301",
         {"--list-size", "301"},
         false,
         false,
         "Command list is wrong size. Q.EXE may be corrupted.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(drive_.Path() / "Q.EXE");
        std::string before;
        if (!c.noFile) before = Target(kLayout, c.options);
        if (c.readOnly) fs::permissions(drive_.Path() / "Q.EXE", fs::perms(0444));
        RunResult r = Run("");
        auto shots = Shots(r, 1);
        if (!Count(shots, 1)) continue;
        const Snapshot& s = shots.back();
        EXPECT_EQ(std::string(80, ' '), s.Text(1));
        EXPECT_EQ(Pad(c.message, 80), s.Text(2));
        EXPECT_EQ(std::string(80, ' '), s.Text(3));
        EXPECT_EQ("1,3", Cursor(s));
        EXPECT_EQ(0x07, s.Attr(2, 1));
        EXPECT_EQ(c.err, r.err);
        if (!c.noFile) {
            EXPECT_EQ(before, TargetBytes());
        }
        if (c.readOnly) fs::permissions(drive_.Path() / "Q.EXE", fs::perms(0644));
    }
}

TEST_F(InstallerTest, ShortAndEmptyFilesHaveNoArea) {
    for (std::string bytes : {std::string(), std::string(20, 'D'), std::string("DEREDO ZEVURU")}) {
        drive_.File("Q.EXE", bytes);
        RunResult r = Run("");
        auto shots = Shots(r, 1);
        ASSERT_FALSE(shots.empty());
        EXPECT_EQ(Pad("Unable to locate keyboard installation area", 80), shots.back().Text(2));
    }
}

TEST_F(InstallerTest, DirectoryNamedLikeTheTargetIsNotOpened) {
    drive_.Dir("Q.EXE");
    RunResult r = Run("");
    auto shots = Shots(r, 1);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(Pad("Executable file Q.EXE not found", 80), shots.back().Text(2));
    EXPECT_EQ("installer: Q.EXE: Is a directory\n", r.err);
}

// --- finding the area ---------------------------------------------------------------

// "W" without edits rewrites both lists in their normal form at the area offset; made with
// a tail fill, the file must come out as mkqexe makes it with a zero tail, byte for byte.
TEST_F(InstallerTest, AreaFoundWhereverTheMarkerLies) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"at the file's start", {"--at", "0"}},
        {"across the first window's end", {"--at", "65509"}},
        {"ending at the first window's end", {"--at", "65488"}},
        {"one byte before the window's end", {"--at", "65487"}},
        {"area running past the window", {"--at", "65388"}},
        {"across the second window's end", {"--at", "130990"}},
        {"in the fourth window", {"--at", "200000"}},
        {"area ending the file", {"--at", "70000", "--trailer", "0"}},
        {"first of two markers", {"--at", "1000", "--second-marker", "3000"}},
        {"first of two, across windows", {"--at", "65500", "--second-marker", "66300"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> dirty = c.options;
        dirty.insert(dirty.end(), {"--tail-fill", "EE"});
        std::string before = Target(kLayout, dirty);
        std::string expected = Make(kLayout, c.options);
        ASSERT_NE(before, expected);
        auto shots = Shots(Run("<dump> <Esc> \"W\""), 0);
        if (!Count(shots, 2)) continue;
        // The keys come from the area: the primary list lies at its offset 334.
        EXPECT_EQ(Pad("<Lft>", 22), shots[0].Text(4, 31, 22));
        EXPECT_EQ(Pad("<CtrlS>", 23), shots[0].Text(4, 57, 23));
        EXPECT_EQ(expected, TargetBytes());
    }
}

TEST_F(InstallerTest, MarkerBeforeTheOtherIsTheOneUsed) {
    // The area with empty lists comes first here.
    Target(kLayout, {"--at", "3000", "--second-marker", "100"});
    auto shots = Shots(Run("<dump> <Esc> \"q\""), 0);
    ASSERT_EQ(2u, shots.size());
    EXPECT_EQ(std::string(22, ' '), shots[0].Text(4, 31, 22));
}

}  // namespace
