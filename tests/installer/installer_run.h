// Program tests of the keyboard installer: the real binary in the key-script back end on
// target files made by mkqexe, with snapshots, the target's bytes and exit codes.  The
// fixture, the layouts and the texts the tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden.h"
#include "progrun.h"
#include "screens.h"
#include "tmuxpane.h"

namespace itest {

namespace fs = std::filesystem;
using namespace screens;
using progtest::RunResult;
using progtest::Snapshot;
using tmuxpane::Quote;

// A small layout of our own, with a key too long for its field, keys in both columns, a
// slot without a command, and characters above 127.
inline const std::string kLayout = R"(New line: ^M
Character left: <Lft> | ^S
Character right: <Rgt> | ^D
Word left: <CtrlLft> | ^G <Lft>
Word right: <CtrlRgt> | ^G <Rgt>
Line up: <Up> | ^E
Line down: <Dn>
Page up: <PgUp>
Page down: <PgDn>
Top of block: ^K <ShiftTab> <ShiftTab>
Bottom of block: <Esc> ^K | <AltB>
Begin block: ^K b | <F7>
End block: ^K k | <F8>
Find pattern: ^Q f | <AltF>
Exit editor: ^K x | <AltX>
17: ^G ^G
Insert control char: ^P | x80 xE1
)";

inline const std::string kListHelp =
    "↑-↓-scroll  PgUp-PgDn-page  ◄┘-modify  R-restore defaults  ESC-exit";
inline const std::string kEditHelp =
    "←-backspace  C-clear  R-restore  ◄┘-accept edit  <Scroll Lock> literal";

inline const std::string kTitle = Repeat("═", 30) + " Installing: Q.EXE " + Repeat("═", 31);

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The number of snapshots a case gave; in a table of cases a miss goes on to the next case.
inline bool Count(const std::vector<Snapshot>& shots, std::size_t n) {
    EXPECT_EQ(n, shots.size());
    return shots.size() == n;
}

class InstallerTest : public ::testing::Test {
protected:
    // Bytes of a target made by mkqexe from a layout and options.
    std::string Make(const std::string& layout, const std::vector<std::string>& options = {}) {
        fs::path layoutFile = scratch_.Path() / "layout.txt";
        fs::path out = scratch_.Path() / "made.bin";
        std::ofstream(layoutFile, std::ios::binary) << layout;
        std::string command = Quote(MKQEXE_BIN) + " --layout " + Quote(layoutFile.string());
        for (const std::string& o : options) command += " " + o;
        command += " " + Quote(out.string());
        EXPECT_EQ(0, std::system(command.c_str())) << command;
        return progtest::ReadFile(out);
    }
    // Puts a target made by mkqexe as Q.EXE on drive C and gives its bytes.
    std::string Target(const std::string& layout, const std::vector<std::string>& options = {}) {
        std::string bytes = Make(layout, options);
        drive_.File("Q.EXE", bytes);
        return bytes;
    }
    std::string TargetBytes() const { return progtest::ReadFile(drive_.Path() / "Q.EXE"); }

    RunResult Run(const std::string& keys, const std::string& video = "color") {
        progtest::RunOptions o;
        o.program = INSTALLER_BIN;
        o.keys = keys;
        o.cwd = cwd_.empty() ? drive_.Path() : cwd_;
        o.env["DOS_DRIVES"] = "C=" + drive_.Path().string();
        o.env["DOS_VIDEO"] = video;
        o.env["DOS_ADAPTER"] = video == "mono" ? "mda" : "vga";
        return progtest::Run(o);
    }
    // The snapshots of a run that ended with the exit code.
    std::vector<Snapshot> Shots(const RunResult& r, int exitCode) {
        EXPECT_EQ(exitCode, r.exitCode) << r.err;
        return progtest::ParseSnapshots(r.screen);
    }

    progtest::TempDir drive_;
    progtest::TempDir scratch_;
    fs::path cwd_;  // where the installer starts; empty: drive C's root
};

inline std::string GoldenPath(const std::string& name) {
    return std::string(GOLDEN_DIR) + "/" + name;
}

// The dump with that number, as the back end wrote it.
inline std::string DumpBlock(const std::string& screen, int number) {
    std::string head = "=== screen dump " + std::to_string(number) + "\n";
    std::size_t at = screen.find(head);
    if (at == std::string::npos) return {};
    std::size_t end = screen.find("=== end\n", at);
    return screen.substr(at, end + 8 - at);
}

// Compares a dump with a golden file kept beside the tests (QUILLANE_UPDATE_GOLDEN=1
// rewrites it).
inline void ExpectGolden(const std::string& screen, int dump, const std::string& name) {
    std::string block = DumpBlock(screen, dump);
    ASSERT_FALSE(block.empty()) << "no dump " << dump;
    golden::Expect(block, GoldenPath(name));
}

}  // namespace itest
