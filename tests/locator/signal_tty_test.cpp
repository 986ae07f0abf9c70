// Signals on a real terminal: Quillane runs in the terminal back end on a pseudo terminal,
// and every catchable signal whose default ends a process is sent from outside at a key
// wait and during a walk, a case each.  The process ends by that signal, the terminal's
// settings are exactly those it started with and the alternate screen has been left.
// SIGPIPE and SIGXFSZ from outside change nothing: the program runs on.
//
// Each case waits on what the program does (its output, the walk entering a directory, its
// end), never for a time, so that a slow machine changes how long a case takes, not what it
// tests.
#include <sys/inotify.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "progrun.h"
#include "ptyrun.h"

namespace {

namespace fs = std::filesystem;
using ptyrun::EndingSignals;
using ptyrun::ExpectEndBySignal;
using ptyrun::PtyRun;

constexpr int kWaitMs = 10000;  // for any step a working program takes at once

// Quillane on drive C of `drive`.
std::map<std::string, std::string> Drive(const fs::path& drive) {
    return {{"DOS_DRIVES", "C=" + drive.string()}, {"DOS_LPT1", "/dev/null"}};
}

// A drive whose walk runs for a while: 20 x 20 x 20 directories.  Made once in the build
// tree and shared by every case, since the walk only reads it and making and removing it
// costs more than a case; made aside and renamed into place, so a case sees it whole.
fs::path WideTree() {
    const fs::path tree = WIDE_TREE_DIR;
    if (fs::exists(tree)) return tree;
    const fs::path part = tree.string() + ".part-" + std::to_string(getpid());
    for (int a = 0; a < 20; ++a)
        for (int b = 0; b < 20; ++b)
            for (int d = 0; d < 20; ++d)
                fs::create_directories(part / ("A" + std::to_string(a)) / ("B" + std::to_string(b)) /
                                       ("D" + std::to_string(d)));
    std::ofstream(part / "ONE.TXT") << "x";
    std::error_code taken;
    fs::rename(part, tree, taken);
    if (taken) fs::remove_all(part);  // another case made it first
    return tree;
}

// Tells when something opens or reads the directory watched, or an entry of it: the walk
// (or its reader ahead) has come down into it.
class DirectoryWatch {
public:
    explicit DirectoryWatch(const fs::path& dir) : fd_(inotify_init1(IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~DirectoryWatch() {
        if (fd_ >= 0) close(fd_);
    }
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;
    // Readable once the directory was entered.
    int Fd() const { return fd_; }

private:
    int fd_;
};

// A run of Quillane whose walk is on: it searches drive C, a small one of its own, then D,
// the wide tree, for a name neither holds (or, `matching`, for ONE.TXT), and has come down
// into C's directory A0.  Watched on a drive of the run's own, the directory is entered by
// no other case's walk.
struct WalkingRun {
    progtest::TempDir c;
    fs::path a0 = c.Dir("A0");
    DirectoryWatch watch{a0};
    PtyRun run;
    explicit WalkingRun(bool matching)
        : run(QUILLANE_BIN, {"/D=C,D", matching ? "/M=*.TXT" : "/M=NOTHING.XYZ"},
              {{"DOS_DRIVES", "C=" + c.Path().string() + ";D=" + WideTree().string()},
               {"DOS_LPT1", "/dev/null"}},
              c.Path()) {}
    bool Walking() { return run.Started() && run.WaitForReadable(watch.Fd(), kWaitMs); }
};

class EveryEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EveryEndingSignal, EndsTheProgramAtAKeyWait) {
    progtest::TempDir c;
    c.File("ONE.TXT", "x");
    PtyRun run(QUILLANE_BIN, {}, Drive(c.Path()), c.Path());  // the setup screen waits for keys
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("Drives", kWaitMs));
    ExpectEndBySignal(run, GetParam(), "at a key wait");
}

TEST_P(EveryEndingSignal, EndsTheProgramDuringAWalk) {
    WalkingRun w(false);
    ASSERT_TRUE(w.Walking()) << "the walk never came to A0";
    ExpectEndBySignal(w.run, GetParam(), "during a walk");
    EXPECT_EQ(w.run.Output().find("Completed"), std::string::npos)
        << "the walk ended before the signal came";
}

INSTANTIATE_TEST_SUITE_P(SignalOnTerminal, EveryEndingSignal, ::testing::ValuesIn(EndingSignals()),
                         ptyrun::SignalCaseName);

// SIGPIPE and SIGXFSZ from outside: the program goes on with what it was doing, shown by
// what it does next (the help screen for F1; the walk's end), then ends by SIGTERM in order.
TEST(SignalOnTerminal, PipeAndFileSizeSignalsAtAKeyWaitChangeNothing) {
    progtest::TempDir c;
    PtyRun run(QUILLANE_BIN, {}, Drive(c.Path()), c.Path());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("Drives", kWaitMs));
    for (int sig : {SIGPIPE, SIGXFSZ}) ASSERT_EQ(kill(run.Pid(), sig), 0);
    run.Type("\x1bOP");  // F1
    EXPECT_TRUE(run.WaitForOutput("Help Screen", kWaitMs)) << "the program does not run on";
    ExpectEndBySignal(run, SIGTERM, "after SIGPIPE and SIGXFSZ");
}

TEST(SignalOnTerminal, PipeAndFileSizeSignalsDuringAWalkChangeNothing) {
    WalkingRun w(true);
    ASSERT_TRUE(w.Walking()) << "the walk never came to A0";
    for (int sig : {SIGPIPE, SIGXFSZ}) ASSERT_EQ(kill(w.run.Pid(), sig), 0);
    EXPECT_TRUE(w.run.WaitForOutput("Completed", kWaitMs)) << "the walk does not run on";
    ExpectEndBySignal(w.run, SIGTERM, "after SIGPIPE and SIGXFSZ in a walk");
}

}  // namespace
