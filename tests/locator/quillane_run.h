// Program tests of Quillane: runs of the real binary on fixture trees mapped as drives,
// the screens it leaves in its snapshots, and golden screens kept beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "golden.h"
#include "progrun.h"
#include "screens.h"

namespace qtest {

using namespace screens;
using progtest::RunResult;
using progtest::Snapshot;
using progtest::TempDir;

// The time most fixture files carry: 4 January 2003, 9:05:08.
inline std::time_t Stamp() { return progtest::Utc(2003, 1, 4, 9, 5, 8); }

struct Locate {
    std::vector<std::string> args = {};
    std::string keys = {};
    std::map<std::string, std::string> env = {};  // added to (or replacing) the defaults
    unsigned openFiles = 0;                       // the run's limit of descriptors; 0: as ours
    std::size_t addressSpace = 0;                 // the run's limit of address space; 0: as ours
    unsigned timeoutSeconds = 0;                  // a run still going then is ended; 0: never
    bool unprivileged = false;                    // run as nobody when the test runs as root
};

// Quillane with drive C on `c` (and nothing else mapped), colour mode 3, unless the
// run's own settings say otherwise.
inline RunResult Quillane(const TempDir& c, const Locate& l) {
    progtest::RunOptions o;
    o.program = QUILLANE_BIN;
    o.args = l.args;
    o.keys = l.keys;
    o.env = {{"DOS_DRIVES", "C=" + c.Path().string()}, {"DOS_VIDEO", "3"}};
    for (const auto& [k, v] : l.env) o.env[k] = v;
    o.openFiles = l.openFiles;
    o.addressSpace = l.addressSpace;
    o.timeoutSeconds = l.timeoutSeconds;
    o.unprivileged = l.unprivileged;
    return progtest::Run(o);
}

inline std::vector<Snapshot> Shots(const RunResult& r) { return progtest::ParseSnapshots(r.screen); }

// The snapshot labelled "dump N"; fails the test when the run wrote none.
inline Snapshot Dump(const RunResult& r, int n) {
    for (const Snapshot& s : Shots(r))
        if (s.label == "dump " + std::to_string(n)) return s;
    ADD_FAILURE() << "no dump " << n << "; stderr: " << r.err;
    Snapshot empty;
    empty.rows.assign(25, std::string(80, ' '));
    empty.attrs.assign(25, std::string(160, '0'));
    return empty;
}

inline int DumpCount(const RunResult& r) {
    int n = 0;
    for (const Snapshot& s : Shots(r)) n += s.label.rfind("dump ", 0) == 0;
    return n;
}

// Compares a screen with tests/locator/golden/NAME (QUILLANE_UPDATE_GOLDEN=1 rewrites it).
inline void ExpectGolden(const Snapshot& s, const std::string& name) {
    golden::Expect(Whole(s), std::string(GOLDEN_DIR) + "/" + name);
}

// Columns 3 to 77 of a result row: name, directory, date and time in their columns.
inline std::string ResultText(const std::string& name, const std::string& dir,
                              const std::string& date, const std::string& time) {
    std::string row = Pad(name, 14) + Pad(dir.substr(0, 39), 39) + date + "    " + time;
    return Pad(row, 75);
}

// The result rows 5 to 22 as "NAME|DIR|DATE|TIME", up to the first empty row.
inline std::vector<std::string> Results(const Snapshot& s) {
    std::vector<std::string> v;
    for (int row = 5; row <= 22; ++row) {
        std::string name = Line(s, row, 3, 14);
        if (name.empty()) break;
        v.push_back(name + "|" + Line(s, row, 17, 39) + "|" + Line(s, row, 56, 8) + "|" +
                    Line(s, row, 68, 8));
    }
    return v;
}

// Every result line of every dumped page, in order.
inline std::vector<std::string> AllResults(const RunResult& r) {
    std::vector<std::string> all;
    for (const Snapshot& s : Shots(r))
        if (s.label.rfind("dump ", 0) == 0)
            for (const std::string& line : Results(s)) all.push_back(line);
    return all;
}

// The keys that let a run without the setup screen go to its end: the completed pause is
// dumped, then a key ends the run.
inline const char* kToTheEnd = "<until \" Locate Completed \"> <dump> <Enter>";

}  // namespace qtest
