// Quillane's walk and printing against host faults made by the layer's fault seam: for every
// host call of a typical run (a walk with a page pause, both pages printed) and every kind
// of failure, the run reports, skips or ends with the run-time error of a failed printer
// write, or its drive map is refused; it never crashes or hangs, and what it lists is the
// tree's own.
#include <filesystem>
#include <set>

#include "faultplan.h"
#include "quillane_run.h"

namespace {

using namespace qtest;

const std::string kPrintBoth = "<until \"- Print Page\"> \"P\" <until \"- Print Page\"> \"P\"";

struct Tree {
    TempDir c;
    Tree() {
        for (int i = 10; i < 30; ++i) c.File("F" + std::to_string(i) + ".TXT", "f", Stamp());
        for (int i = 0; i < 5; ++i) c.File("SUB/S" + std::to_string(i) + ".TXT", "s", Stamp());
        c.File("SUB/DEEP/D.TXT", "d", Stamp());
        // A link is listed as the file it leads to once its path inside the drive is known:
        // the walk's own path question.
        std::filesystem::create_symlink("F10.TXT", c.Path() / "LINK.TXT");
        // Directories changed a moment ago are read again at each look; old ones once, so
        // that every run makes the same calls.
        for (const char* dir : {"SUB/DEEP", "SUB", ""}) progtest::SetMtime(c.Path() / dir, Stamp());
    }
};

// What a run with fault `f` may end in, and what it may list.
void CheckRun(const faultplan::Fault& f, const RunResult& r, const RunResult& clean,
              const std::set<std::string>& names) {
    const std::string what = f.What(r.exitCode);
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << what << "\n" << r.err;
    if (f.failure == "kill") {
        EXPECT_EQ(r.exitCode, faultplan::kKilled) << what;
        return;
    }
    if (r.exitCode == 2) {
        // The drive's root could not be looked at, or read, as the layer started: the drive
        // map is refused before the program starts.
        EXPECT_TRUE(f.kind == "status" || f.kind == "path") << what;
        EXPECT_NE(r.err.find("DOS_DRIVES: no drive is ready"), std::string::npos) << what << "\n"
                                                                                  << r.err;
        EXPECT_TRUE(Shots(r).empty()) << what << ": refused after the program started";
        return;
    }
    // A printer whose sink cannot be made or written is the run-time error 160 (write
    // fault), and a failed change back to the saved directory after a drive probe the
    // run-time error of that change; anything else is reported or skipped and the run ends
    // in order.
    if (r.exitCode == 160 || r.exitCode == 3) {
        EXPECT_NE(r.err.find("Runtime error " + std::to_string(r.exitCode)), std::string::npos)
            << what << "\n"
            << r.err;
        if (r.exitCode == 160) {
            EXPECT_TRUE(f.kind == "write" || f.kind == "open")
                << what << ": only the printer ends the run so";
        }
    } else {
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.err;
        EXPECT_EQ(Line(progtest::Final(r), 1), "Thanks for using Quillane by Pellomar") << what;
    }
    // A transfer that is interrupted or comes back short is carried on: the run is the
    // fault-free one, byte for byte.
    if ((f.failure == "short" || f.failure == "EINTR") &&
        (f.kind == "read" || f.kind == "write" || f.kind == "dirread")) {
        EXPECT_EQ(r.printer, clean.printer) << what;
        EXPECT_EQ(r.screen, clean.screen) << what;
    }
    for (const Snapshot& s : Shots(r))
        for (const std::string& line : Results(s)) {
            std::string name = line.substr(0, line.find('|'));
            EXPECT_TRUE(names.count(name)) << what << ": " << line;
        }
}

TEST(QuillaneFaultMatrix, EveryCallOfATypicalRunFailedEveryWay) {
    Tree t;
    TempDir scratch;
    const std::string counts = (scratch.Path() / "counts.txt").string();
    RunResult clean =
        Quillane(t.c, {{"/D=C", "/M=*.TXT"}, kPrintBoth, {{"QUILLANE_FAULT_COUNTS", counts}}});
    ASSERT_EQ(clean.exitCode, 0) << clean.err;
    ASSERT_NE(clean.printer.find("LINK.TXT"), std::string::npos) << "the link is listed";
    const std::map<std::string, int> calls = faultplan::ReadCounts(counts);
    ASSERT_GT(calls.at("dirread"), 0);
    ASSERT_GT(calls.at("write"), 0);
    const std::set<std::string> names = {"F10.TXT", "F11.TXT", "F12.TXT", "F13.TXT", "F14.TXT",
                                         "F15.TXT", "F16.TXT", "F17.TXT", "F18.TXT", "F19.TXT",
                                         "F20.TXT", "F21.TXT", "F22.TXT", "F23.TXT", "F24.TXT",
                                         "F25.TXT", "F26.TXT", "F27.TXT", "F28.TXT", "F29.TXT",
                                         "S0.TXT",  "S1.TXT",  "S2.TXT",  "S3.TXT",  "S4.TXT",
                                         "D.TXT",   "LINK.TXT"};

    faultplan::ForEveryFault(faultplan::kKinds, calls, [&](const faultplan::Fault& f) {
        progtest::RunOptions o;
        o.program = QUILLANE_BIN;
        o.args = {"/D=C", "/M=*.TXT"};
        o.keys = kPrintBoth;
        o.env = f.Plan();
        o.env["DOS_DRIVES"] = "C=" + t.c.Path().string();
        o.env["DOS_VIDEO"] = "3";
        o.timeoutSeconds = 30;
        RunResult r = progtest::Run(o);
        CheckRun(f, r, clean, names);
        return r.exitCode;
    });
}

}  // namespace
