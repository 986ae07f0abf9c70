// Program tests of the installer's target access: target bytes made by mkqexe and runs of
// the real binary with its drive C in a directory of the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "progrun.h"
#include "tmuxpane.h"

namespace targetrun {

namespace fs = std::filesystem;

// A small layout with keys in both lists, so that a written area differs from an empty one.
inline const std::string kLayout = R"(Character left: <Lft> | ^S
Character right: <Rgt> | ^D
Line up: <Up> | ^E
Begin block: ^K b | <F7>
Exit editor: ^K x | <AltX>
)";

// Bytes of a target made by mkqexe from kLayout and the options; `scratch` holds its files.
inline std::string Make(const fs::path& scratch, const std::vector<std::string>& options) {
    fs::path layoutFile = scratch / "layout.txt";
    fs::path out = scratch / "made.bin";
    std::ofstream(layoutFile, std::ios::binary) << kLayout;
    std::string command =
        tmuxpane::Quote(MKQEXE_BIN) + " --layout " + tmuxpane::Quote(layoutFile.string());
    for (const std::string& o : options) command += " " + o;
    command += " " + tmuxpane::Quote(out.string());
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return progtest::ReadFile(out);
}

// Runs the installer in `drive`, mapped as C:, or in `dir` below it, with the keys and more
// environment.
inline progtest::RunResult RunInstaller(const fs::path& drive, const std::string& keys,
                                        const std::map<std::string, std::string>& env = {},
                                        const fs::path& dir = {}) {
    progtest::RunOptions o;
    o.program = INSTALLER_BIN;
    o.keys = keys;
    o.cwd = dir.empty() ? drive : dir;
    o.env = env;
    o.env["DOS_DRIVES"] = "C=" + drive.string();
    o.env["DOS_VIDEO"] = "color";
    return progtest::Run(o);
}

// Row 2 of the run's last screen, where the installer's fatal message stands, blanks cut.
inline std::string FatalLine(const progtest::RunResult& r) {
    auto shots = progtest::ParseSnapshots(r.screen);
    if (shots.empty()) return "(no snapshot)";
    std::string row = shots.back().Text(2);
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// "<Esc> W" with no key changed writes both lists back in their normal form: a target made
// with a tail fill after the lists' entries comes out as mkqexe makes it with zero fill.
inline const std::string kWriteKeys = "<Esc> \"W\"";
inline const std::string kDirtyFill = "EE";

}  // namespace targetrun
