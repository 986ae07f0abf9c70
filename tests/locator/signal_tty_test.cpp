// Signals on a real terminal: Quillane runs in the terminal back end on a pseudo terminal,
// and every catchable signal whose default ends a process is sent from outside at a key
// wait and during a walk.  The process ends by that signal, the terminal's settings are
// exactly those it started with and the alternate screen has been left.  SIGPIPE and
// SIGXFSZ from outside change nothing: the program runs on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progrun.h"
#include "ptyrun.h"

namespace {

namespace fs = std::filesystem;
using ptyrun::EndingSignals;
using ptyrun::ExpectEndBySignal;
using ptyrun::PtyRun;

// Quillane on drive C of `drive`.
std::map<std::string, std::string> Drive(const fs::path& drive) {
    return {{"DOS_DRIVES", "C=" + drive.string()}, {"DOS_LPT1", "/dev/null"}};
}

// A drive wide enough that its walk runs for a while: 20 x 20 x 20 directories.
struct WideTree {
    progtest::TempDir c;
    WideTree() {
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                for (int d = 0; d < 20; ++d)
                    fs::create_directories(c.Path() / ("A" + std::to_string(a)) /
                                           ("B" + std::to_string(b)) / ("D" + std::to_string(d)));
        c.File("ONE.TXT", "x");
    }
};

TEST(SignalOnTerminal, EverySignalAtAKeyWait) {
    WideTree t;
    for (int sig : EndingSignals()) {
        PtyRun run(QUILLANE_BIN, {}, Drive(t.c.Path()), t.c.Path());  // the setup screen waits for keys
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForOutput("Drives", 10000)) << strsignal(sig);
        ExpectEndBySignal(run, sig, "at a key wait");
    }
}

TEST(SignalOnTerminal, EverySignalDuringAWalk) {
    WideTree t;
    for (int sig : EndingSignals()) {
        PtyRun run(QUILLANE_BIN, {"/D=C", "/M=NOTHING.XYZ"}, Drive(t.c.Path()), t.c.Path());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForOutput("Drive", 10000)) << strsignal(sig);
        usleep(30000);
        ASSERT_EQ(run.Output().find("Completed"), std::string::npos)
            << strsignal(sig) << ": the walk is still on";
        ExpectEndBySignal(run, sig, "during a walk");
    }
}

TEST(SignalOnTerminal, PipeAndFileSizeSignalsFromOutsideChangeNothing) {
    WideTree t;
    for (const bool walking : {false, true}) {
        PtyRun run(QUILLANE_BIN,
                   walking ? std::vector<std::string>{"/D=C", "/M=*.TXT"} : std::vector<std::string>{},
                   Drive(t.c.Path()), t.c.Path());
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForOutput("Drive", 10000));
        for (int sig : {SIGPIPE, SIGXFSZ}) ASSERT_EQ(kill(run.Pid(), sig), 0);
        EXPECT_EQ(run.WaitForEnd(300), -1) << "the program runs on";
        ExpectEndBySignal(run, SIGTERM,
                          walking ? "after SIGPIPE and SIGXFSZ in a walk"
                                  : "after SIGPIPE and SIGXFSZ");
    }
}

}  // namespace
