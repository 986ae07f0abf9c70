// Signals on a real terminal while the installer waits for a key in its command list, with
// a key already changed but not written: every signal that would end the process ends it by
// that signal, the terminal's settings are as before, the alternate screen is left, and the
// target is untouched.  A case a signal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "progrun.h"
#include "ptyrun.h"
#include "targetrun.h"

namespace {

namespace fs = std::filesystem;

class InstallerEveryEndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(InstallerEveryEndingSignal, EndsTheInstallerAtAKeyWaitLeavingTheTarget) {
    const int sig = GetParam();
    progtest::TempDir drive, scratch;
    const std::string before = targetrun::Make(scratch.Path(), {"--at", "70000"});
    const fs::path target = drive.Path() / "Q.EXE";
    std::ofstream(target, std::ios::binary) << before;
    ptyrun::PtyRun run(INSTALLER_BIN, {}, {{"DOS_DRIVES", "C=" + drive.Path().string()}}, drive.Path());
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForOutput("Character left", 10000));
    run.Type("\rC\x1bOQ\r");  // a new key for the first command: Enter, C, F2, Enter
    ASSERT_TRUE(run.WaitForOutput("<F2>", 10000));
    ptyrun::ExpectEndBySignal(run, sig, "at the installer's key wait");
    EXPECT_EQ(progtest::ReadFile(target), before);
}

INSTANTIATE_TEST_SUITE_P(InstallerSignalOnTerminal, InstallerEveryEndingSignal,
                         ::testing::ValuesIn(ptyrun::EndingSignals()), ptyrun::SignalCaseName);

}  // namespace
