// The write-back against a full disk and failing writes, made by a preloaded shim: the
// target holds either its old area or the whole new one, never a mix, or the user is told
// after the end that its area is damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "targetrun.h"

namespace {

using namespace targetrun;

struct Case {
    const char* what;
    const char* fallocate;  // FAULT_FALLOCATE, or nullptr
    const char* write;      // FAULT_WRITE, or nullptr
    bool written;           // the run ends having written the whole new area
    const char* log;        // the faulted calls on the target, in order
    int damaged = 0;        // new bytes left at the area's start: the put-back failed too
};

const Case kCases[] = {
    // The area's first bytes lie in an allocated block, the rest over a hole the full disk
    // cannot fill: the reservation refuses before any byte changes.
    {"full disk", "ENOSPC", "1:5:ENOSPC", false, "fallocate 634 -28\n"},
    // A disk full in spite of the reservation: the five bytes that went are put back.
    {"write cut short by a full disk", nullptr, "1:5:ENOSPC", false,
     "write 634 5\nwrite 629 -28\nwrite 5 5\n"},
    {"short write, then an I/O error", nullptr, "1:5:EIO", false,
     "write 634 5\nwrite 629 -5\nwrite 5 5\n"},
    // A file system that cannot reserve blocks is written to all the same.
    {"no reservation on this file system", "EOPNOTSUPP", nullptr, true,
     "fallocate 634 -95\nwrite 634 634\n"},
    {"a short write that goes on", nullptr, "1:300:EINTR", true,
     "write 634 300\nwrite 334 -4\nwrite 334 334\n"},
    // The write cut short, then the rest and the put-back both fail: the area is torn.
    {"short write, then the write and the put-back fail", nullptr, "1:400:EIO:2", false,
     "write 634 400\nwrite 234 -5\nwrite 400 -5\n", 400},
};

TEST(WriteFaults, TargetKeepsItsOldAreaOrTheWholeNewOne) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        progtest::TempDir drive, scratch;
        std::string before = Make(scratch.Path(), {"--tail-fill", kDirtyFill});
        std::string after = Make(scratch.Path(), {});
        ASSERT_NE(before, after);
        fs::path target = drive.File("Q.EXE", before);
        fs::path log = scratch.Path() / "fault.log";
        std::map<std::string, std::string> env = {
            {"LD_PRELOAD", FAULTSHIM_LIB},
            {"FAULT_FILE", target.string()},
            {"FAULT_LOG", log.string()},
        };
        // A sanitizer's run-time wants to come first; the shim goes before it here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        if (c.fallocate) env["FAULT_FALLOCATE"] = c.fallocate;
        if (c.write) env["FAULT_WRITE"] = c.write;
        progtest::RunResult r = RunInstaller(drive.Path(), kWriteKeys, env);
        EXPECT_EQ(c.written ? 0 : 1, r.exitCode) << r.err;
        EXPECT_EQ(c.written ? "" : "Error writing to keyboard installation area", FatalLine(r));
        const std::size_t at = before.find("INSTALLATION AREA") + 17;
        std::string expected = c.written ? after : before;
        expected.replace(at, c.damaged, after, at, c.damaged);
        EXPECT_EQ(expected, progtest::ReadFile(target));
        EXPECT_EQ(c.log, progtest::ReadFile(log));
        const std::string told = "Q.EXE: its keyboard installation area is damaged: " + std::to_string(c.damaged) +
                                 " of its 634 bytes could not be put back\n";
        if (c.damaged > 0) EXPECT_NE(std::string::npos, r.err.find(told)) << r.err;
        else EXPECT_EQ(std::string::npos, r.err.find("damaged")) << r.err;
    }
}

}  // namespace
