// The host-fault matrix of a build with the layer's fault seam (-DQUILLANE_FAULTS=ON): the
// kinds of host call, the failures the seam makes, how many calls of each kind a fault-free
// run made, the plan that fails one of them, and the loop over them all.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace faultplan {

// The kinds of call a program's own work makes: its files and directories, the printer's
// command, and the paths of the drive map and the current directory.  Each matrix adds the
// kinds its run makes where a failure means something to that program (the flags of a file
// opened without blocking, for one).  Two kinds are tried by no matrix: `console` calls are
// the back end's own streams (the key script read before the program starts, the snapshots
// written after it ends), whose failures the back end's tests show and which would leave a
// matrix nothing to look at; `terminal` is only asked whether standard output is one, and a
// matrix's output is a pipe, so a failed answer is the true one.
inline const std::vector<std::string> kKinds = {"open",  "read",    "write",  "seek",    "sync",
                                                "close", "dirread", "status", "reserve", "spawn",
                                                "poll",  "child",   "path"};
inline const std::vector<std::string> kFailures = {"EIO",   "ENOSPC", "EACCES",
                                                   "EINTR", "short",  "kill"};

// The counts a run left in the QUILLANE_FAULT_COUNTS file: "write 3" lines.
inline std::map<std::string, int> ReadCounts(const std::filesystem::path& file) {
    std::map<std::string, int> counts;
    std::ifstream in(file);
    std::string kind;
    int n = 0;
    while (in >> kind >> n) counts[kind] = n;
    return counts;
}

// One fault of the matrix: call `call` (from 1) of `kind` fails with `failure`.
struct Fault {
    std::string kind;
    int call = 0;
    std::string failure;

    // The setting that makes it.
    std::map<std::string, std::string> Plan() const {
        return {{"QUILLANE_FAULT", kind + ":" + std::to_string(call) + ":" + failure}};
    }
    // How a failed check names the run: "write:3:EIO: exit 1".
    std::string What(int exitCode) const {
        return Plan().at("QUILLANE_FAULT") + ": exit " + std::to_string(exitCode);
    }
};

// Exit code of a run that the seam stopped with SIGKILL, as progtest reports it.
constexpr int kKilled = 128 + 9;

// Runs the matrix: every call of `kinds` a fault-free run made (`calls`, as ReadCounts gives
// them) failed every way, one run a fault.  `run` makes and checks the run of a fault and
// gives its exit code; the tally of calls, runs and exit codes is printed at the end.
inline void ForEveryFault(const std::vector<std::string>& kinds,
                          const std::map<std::string, int>& calls,
                          const std::function<int(const Fault&)>& run) {
    int runs = 0, tried = 0;
    std::map<int, int> codes;
    for (const std::string& kind : kinds) {
        for (int k = 1; k <= calls.at(kind); ++k, ++tried) {
            for (const std::string& failure : kFailures) {
                codes[run(Fault{kind, k, failure})] += 1;
                ++runs;
            }
        }
    }
    std::string tally = ";";
    for (const auto& [kind, n] : calls) tally += " " + kind + " " + std::to_string(n);
    tally += "; exit codes";
    for (const auto& [code, n] : codes)
        tally += " " + std::to_string(code) + " x" + std::to_string(n);
    std::printf("%d calls tried, %zu kinds of failure, %d runs%s\n", tried, kFailures.size(), runs,
                tally.c_str());
}

}  // namespace faultplan
