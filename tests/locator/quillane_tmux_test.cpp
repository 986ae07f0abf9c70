// Quillane on a real terminal: the binary runs in a detached tmux session of 80 x 25 on a
// fixture drive, is driven with send-keys, and leaves its farewell in the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "progrun.h"
#include "tmuxpane.h"

namespace {

namespace fs = std::filesystem;
using tmuxpane::Quote;

// Quillane in a tmux pane of its own, run by a shell that records its exit code.
struct Terminal {
    Terminal(const fs::path& driveC, const std::string& args) {
        std::string rc = (work.Path() / "rc").string();
        std::string script = "cd " + Quote(work.Path().string()) + "; " + QUILLANE_BIN + " " + args +
                             "; echo $? >" + rc + ".tmp; mv " + rc + ".tmp " + rc + "; exec sleep 600";
        EXPECT_TRUE(pane.Start({{"TERM", "xterm-256color"},
                                {"LC_ALL", "C.UTF-8"},
                                {"LANG", "C.UTF-8"},
                                {"DOS_CONSOLE", "terminal"},
                                {"DOS_VIDEO", "color"},
                                {"DOS_DRIVES", "C=" + driveC.string()}},
                               script));
    }
    // The exit code once the program has ended, or -1.
    int ExitCode() const {
        fs::path rc = work.Path() / "rc";
        if (!tmuxpane::WaitFor([&] { return fs::exists(rc); })) return -1;
        return std::atoi(progtest::ReadFile(rc).c_str());
    }

    progtest::TempDir work;
    tmuxpane::Pane pane{"quillane"};
};

TEST(QuillaneTmux, SetupScreenSearchAndFarewell) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c;
    c.File("SUB/FOUND.TXT", "f", progtest::Utc(2003, 1, 4, 9, 5, 8));
    Terminal t(c.Path(), "");
    ASSERT_TRUE(t.pane.Shows("Drives to be Searched"));
    EXPECT_NE(t.pane.Row(11).find("║                  C "), std::string::npos) << t.pane.Row(11);
    t.pane.Keys("F1");
    ASSERT_TRUE(t.pane.Shows("Help Screen"));
    t.pane.Keys("x");
    ASSERT_TRUE(t.pane.Shows("File Masks to be Located"));
    t.pane.Keys("Enter");
    ASSERT_TRUE(t.pane.Shows("Re-enter Drive String"));
    t.pane.Keys("Home '*.txt' Enter");
    ASSERT_TRUE(t.pane.Shows("Locate Completed"));
    EXPECT_EQ(t.pane.Row(5).rfind("│ FOUND.TXT     C:\\SUB     ", 0), 0u) << t.pane.Row(5);
    t.pane.Keys("Enter");
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(t.pane.Row(1), "Thanks for using Quillane by Pellomar") << t.pane.Screen();
}

TEST(QuillaneTmux, EscAtThePauseAbortsWithTheMessage) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c;
    for (int i = 1; i <= 20; ++i)
        c.File(std::string("F").append(std::to_string(100 + i)).append(".TXT"), "f");
    Terminal t(c.Path(), "/d=c /m=*.txt");
    ASSERT_TRUE(t.pane.Shows("Any Other Key - Continue"));
    t.pane.Keys("Escape");
    ASSERT_TRUE(t.pane.Shows("Quillaned Aborted by User."));
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(t.pane.Row(1), "Thanks for using Quillane by Pellomar") << t.pane.Screen();
}

// A paste into a field that is full: every key of it is refused with a beep of a quarter
// of a second, so the program cannot keep up.  Keys that cannot enter the PC's buffer
// within about a second are dropped, so that an Esc typed after the paste ends the run
// within a few seconds rather than after the 400 beeps.
TEST(QuillaneTmux, AKeyTypedAfterAPasteAtAFullFieldActsSoon) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c;
    Terminal t(c.Path(), "");
    ASSERT_TRUE(t.pane.Shows("Drives to be Searched"));
    t.pane.Keys("-l " + std::string(19, 'x'));
    ASSERT_TRUE(t.pane.Shows("CXXXXXXXXXXXXXXXXXXX"));
    t.pane.Paste(std::string(400, 'y'));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto esc = std::chrono::steady_clock::now();
    t.pane.Keys("Escape");
    ASSERT_TRUE(tmuxpane::WaitFor([&] { return fs::exists(t.work.Path() / "rc"); }, 5000))
        << "the run did not end within 5 s of the Esc";
    auto took = std::chrono::steady_clock::now() - esc;
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(t.pane.Row(1), "Thanks for using Quillane by Pellomar") << t.pane.Screen();
}

// A paste the program keeps up with arrives whole, though it is longer than the PC's
// buffer of 15 keys.
TEST(QuillaneTmux, APasteIntoTheMaskFieldArrivesWhole) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c;
    Terminal t(c.Path(), "");
    ASSERT_TRUE(t.pane.Shows("Drives to be Searched"));
    t.pane.Keys("Enter");
    ASSERT_TRUE(t.pane.Shows("File Masks to be Located"));
    const std::string paste = ",a1.c,b2.h,c3.txt,d4.doc,e5.bak,f6.cpp,g";
    ASSERT_EQ(paste.size(), 40u);
    t.pane.Paste(paste);
    std::string field = "*.*,A1.C,B2.H,C3.TXT,D4.DOC,E5.BAK,F6.CPP,G";
    ASSERT_TRUE(t.pane.Shows("║    " + field + " ")) << t.pane.Row(15);
}

}  // namespace
