// The write-back against a full disk and failing writes: the target holds either its old
// area or the whole new one, never a mix, or the user is told after the end that its area
// is damaged.  The reservation is failed through the layer's
// fault seam; writes cut to a chosen length and then failed, two faults in one run, and the
// log of the calls made on the target come from a preloaded shim, which the seam cannot
// give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "targetrun.h"

namespace {

using namespace targetrun;

// A target whose area "<Esc> W" rewrites, and the run that does it.
struct WriteBack {
    progtest::TempDir drive, scratch;
    std::string before = Make(scratch.Path(), {"--tail-fill", kDirtyFill});
    std::string after = Make(scratch.Path(), {});
    fs::path target = drive.File("Q.EXE", before);

    // The run ends with the whole new area, or with the write message and the old area;
    // or, when putting the old bytes back failed too, `damaged` new bytes at the area's
    // start and a line after the end that says so.
    void Run(const std::map<std::string, std::string>& env, bool written, int damaged = 0) {
        ASSERT_NE(before, after);
        progtest::RunResult r = RunInstaller(drive.Path(), kWriteKeys, env);
        EXPECT_EQ(written ? 0 : 1, r.exitCode) << r.err;
        EXPECT_EQ(written ? "" : "Error writing to keyboard installation area", FatalLine(r));
        const std::size_t at = before.find("INSTALLATION AREA") + 17;
        std::string expected = written ? after : before;
        expected.replace(at, damaged, after, at, damaged);
        EXPECT_TRUE(progtest::ReadFile(target) == expected)
            << (written ? "the new area is not whole" : "the old area is not as told");
        const std::string told =
            "Q.EXE: its keyboard installation area is damaged: " + std::to_string(damaged) +
            " of its 634 bytes could not be put back\n";
        if (damaged > 0) EXPECT_NE(std::string::npos, r.err.find(told)) << r.err;
        else EXPECT_EQ(std::string::npos, r.err.find("damaged")) << r.err;
    }
};

#ifdef QUILLANE_FAULTS
struct ReserveCase {
    const char* what;
    const char* plan;  // QUILLANE_FAULT
    bool written;
};

const ReserveCase kReserveCases[] = {
    // The area's first bytes lie in an allocated block, the rest over a hole the full disk
    // cannot fill: the reservation refuses before any byte changes.
    {"full disk", "reserve:1:ENOSPC", false},
    // A file system that cannot reserve blocks is written to all the same.
    {"no reservation on this file system", "reserve:1:EIO", true},
};

TEST(WriteFaults, OnlyAFullDiskStopsTheWriteAtTheReservation) {
    for (const ReserveCase& c : kReserveCases) {
        SCOPED_TRACE(c.what);
        WriteBack w;
        w.Run({{"QUILLANE_FAULT", c.plan}}, c.written);
    }
}
#endif

struct WriteCase {
    const char* what;
    const char* write;  // FAULT_WRITE
    bool written;
    const char* log;  // the faulted calls on the target, in order
    int damaged = 0;  // new bytes left at the area's start: the put-back failed too
};

const WriteCase kWriteCases[] = {
    // A disk full in spite of the reservation: the five bytes that went are put back.
    {"write cut short by a full disk", "1:5:ENOSPC", false, "write 634 5\nwrite 629 -28\nwrite 5 5\n"},
    {"short write, then an I/O error", "1:5:EIO", false, "write 634 5\nwrite 629 -5\nwrite 5 5\n"},
    {"a short write that goes on", "1:300:EINTR", true,
     "write 634 300\nwrite 334 -4\nwrite 334 334\n"},
    // The write cut short, then the rest and the put-back both fail: the area is torn.
    {"short write, then the write and the put-back fail", "1:400:EIO:2", false,
     "write 634 400\nwrite 234 -5\nwrite 400 -5\n", 400},
};

TEST(WriteFaults, TargetKeepsItsOldAreaOrTheWholeNewOne) {
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.what);
        WriteBack w;
        fs::path log = w.scratch.Path() / "fault.log";
        std::map<std::string, std::string> env = {
            {"LD_PRELOAD", FAULTSHIM_LIB},
            {"FAULT_FILE", w.target.string()},
            {"FAULT_LOG", log.string()},
            {"FAULT_WRITE", c.write},
        };
        // A sanitizer's run-time wants to come first; the shim goes before it here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        w.Run(env, c.written, c.damaged);
        EXPECT_EQ(c.log, progtest::ReadFile(log));
    }
}

}  // namespace
