// The installer's edit-and-write against host faults made by the layer's fault seam: for
// every host call of a typical run and every kind of failure, the run ends with exit code 0
// and the whole new area, or with exit code 1 and one of the installer's messages (or is
// killed), and the target then holds its old bytes or the whole new ones, never a mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "faultplan.h"
#include "progrun.h"
#include "targetrun.h"

namespace {

namespace fs = std::filesystem;

// Row 2 of the last screen: where Fatal puts its message.
const std::set<std::string> kMessages = {
    "Executable file Q.EXE not found",
    "Error writing to keyboard installation area",
    "Seek error while reading from Q.EXE",
    "I/O error reading fromQ.EXE",
    "Unable to locate keyboard installation area",
    "Command list is wrong size. Q.EXE may be corrupted.",
    "Seek error while writing to Q.EXE",
};

// The typical run: F2 for the first command's primary key, then install.
const std::string kEdit = "<Enter> \"C\" <F2> <Enter> <Esc> \"W\"";

// What a run with fault `f` may end in, and what it may leave in the target (`now`): its
// `before` or its `after` bytes; the Q.EXE at the drive's root (`other`) keeps `before`.
void CheckRun(const faultplan::Fault& f, const progtest::RunResult& r, const std::string& now,
              const std::string& other, const std::string& before, const std::string& after) {
    const std::string what = f.What(r.exitCode);
    EXPECT_TRUE(now == before || now == after) << what << ": the area is neither the old nor the new";
    EXPECT_TRUE(other == before) << what << ": the Q.EXE of another directory was written";
    if (r.exitCode == 2) {
        // The layer could not look at the drive's root or read it, or set up the screen's
        // file, as it started: the setting is refused before the program starts.
        const std::string setting = f.kind == "flags" ? "DOS_SCREEN: " : "DOS_DRIVES: ";
        EXPECT_TRUE(f.kind == "status" || f.kind == "path" || f.kind == "flags") << what;
        EXPECT_NE(r.err.find(setting), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(targetrun::FatalLine(r), "(no snapshot)") << what << ": refused after the start";
        EXPECT_EQ(now, before) << what;
    } else if (f.failure == "kill") {
        EXPECT_EQ(r.exitCode, faultplan::kKilled) << what;
    } else if ((f.failure == "short" || f.failure == "EINTR") &&
               (f.kind == "read" || f.kind == "write" || f.kind == "dirread")) {
        // A transfer interrupted or cut short is carried on to its end.
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << targetrun::FatalLine(r);
        EXPECT_EQ(now, after) << what;
    } else if (r.exitCode == 0) {
        EXPECT_EQ(now, after) << what << ": success with the old area";
    } else {
        EXPECT_EQ(r.exitCode, 1) << what << "\n" << r.err;
        EXPECT_TRUE(kMessages.count(targetrun::FatalLine(r)))
            << what << ": \"" << targetrun::FatalLine(r) << "\"";
        // Every call after the synced write is a success of its own: a failure reported is
        // one before the new area was whole, which was put back.
        EXPECT_EQ(now, before) << what << ": a failure reported over the new area";
    }
}

TEST(InstallerFaultMatrix, EveryCallOfATypicalRunFailedEveryWay) {
    progtest::TempDir drive, scratch;
    const std::string before = targetrun::Make(scratch.Path(), {"--at", "70000"});
    // The installer runs in the editor's directory below the drive's root, which holds a
    // Q.EXE of its own: a current directory not found would be taken as the root.
    const fs::path editor = drive.Path() / "EDITOR";
    const fs::path target = editor / "Q.EXE", other = drive.Path() / "Q.EXE";
    const fs::path counts = scratch.Path() / "counts.txt";
    fs::create_directory(editor);
    std::ofstream(other, std::ios::binary) << before;

    std::ofstream(target, std::ios::binary) << before;
    progtest::RunResult clean =
        targetrun::RunInstaller(drive.Path(), kEdit, {{"QUILLANE_FAULT_COUNTS", counts.string()}},
                                editor);
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    const std::string after = progtest::ReadFile(target);
    ASSERT_NE(after, before);
    ASSERT_TRUE(progtest::ReadFile(other) == before);
    const std::map<std::string, int> calls = faultplan::ReadCounts(counts);
    ASSERT_GT(calls.at("write"), 0);
    ASSERT_GT(calls.at("sync"), 0);

    // Its target is opened without blocking and then set to block, so the flags of a
    // descriptor are a call of its own work.
    std::vector<std::string> kinds = faultplan::kKinds;
    kinds.push_back("flags");
    faultplan::ForEveryFault(kinds, calls, [&](const faultplan::Fault& f) {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << before;
        progtest::RunResult r = targetrun::RunInstaller(drive.Path(), kEdit, f.Plan(), editor);
        CheckRun(f, r, progtest::ReadFile(target), progtest::ReadFile(other), before, after);
        std::ofstream(other, std::ios::binary | std::ios::trunc) << before;
        return r.exitCode;
    });
}

}  // namespace
