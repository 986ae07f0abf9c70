// The fault seam beyond DOS's files: the back end's own streams (counted as console calls,
// apart from the program's files) and the drive map's questions about paths fail through
// it as a test plans, and each failure is reported as the layer reports a real one.
#include <gtest/gtest.h>

#include <filesystem>

#include "faultplan.h"
#include "progrun.h"

namespace {

progtest::RunResult Probe(std::map<std::string, std::string> env) {
    progtest::RunOptions o;
    o.program = PROBE_PATH;
    o.args = {"args"};
    o.env = std::move(env);
    o.env["DOS_DRIVES"] = "C=/";
    return progtest::Run(o);
}

TEST(HostSeam, BackEndStreamsAndPathQuestionsAreCountedApart) {
    progtest::TempDir scratch;
    const std::string counts = (scratch.Path() / "counts.txt").string();
    progtest::RunResult r = Probe({{"QUILLANE_FAULT_COUNTS", counts}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (!std::filesystem::exists(counts)) GTEST_SKIP() << "a build without the fault seam";
    const std::map<std::string, int> calls = faultplan::ReadCounts(counts);
    // The key script's open, status, reads and close, the snapshots' open, writes and close.
    EXPECT_GE(calls.at("console"), 7);
    // The root made canonical, its access asked, the current directory.
    EXPECT_GE(calls.at("path"), 3);
    // The drive map's first look at C: is its status, whatever the back end did before.
    EXPECT_GE(calls.at("status"), 1);
}

TEST(HostSeam, AFailedCallIsReportedAsTheLayerReportsARealOne) {
    progtest::TempDir scratch;
    const std::string counts = (scratch.Path() / "counts.txt").string();
    progtest::RunResult clean = Probe({{"QUILLANE_FAULT_COUNTS", counts}});
    if (!std::filesystem::exists(counts)) GTEST_SKIP() << "a build without the fault seam";
    // The last two console calls of a run write its final snapshot and close the screen.
    const int finalWrite = faultplan::ReadCounts(counts).at("console") - 1;
    const struct {
        std::string kind;
        int k;
        std::string failure;
        int exitCode;
        std::string err;
    } cases[] = {
        {"console", 1, "EIO", 2, "DOS_KEYS: cannot read"},  // the key script's open
        {"console", finalWrite, "ENOSPC", 125, "DOS_SCREEN: cannot write"},
        {"path", 2, "EACCES", 2, "DOS_DRIVES: no drive is ready"},  // C:'s access
    };
    for (const auto& c : cases) {
        const std::string what = c.kind + ":" + std::to_string(c.k) + ":" + c.failure;
        progtest::RunResult r = Probe(faultplan::Fault{c.kind, c.k, c.failure}.Plan());
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << "\n" << r.err;
    }
}

}  // namespace
