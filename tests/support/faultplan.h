// The host-fault matrix of a build with the layer's fault seam (-DQUILLANE_FAULTS=ON): the
// kinds of host call, the failures the seam makes, how many calls of each kind a fault-free
// run made, and the plan that fails one of them.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace faultplan {

inline const std::vector<std::string> kKinds = {"open",    "read",  "write",   "seek",
                                                "sync",    "close", "dirread", "status",
                                                "reserve", "spawn", "poll",    "child"};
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

// The setting that fails call `k` of `kind` with `failure`.
inline std::map<std::string, std::string> Plan(const std::string& kind, int k,
                                               const std::string& failure) {
    return {{"QUILLANE_FAULT", kind + ":" + std::to_string(k) + ":" + failure}};
}

// Exit code of a run that the seam stopped with SIGKILL, as progtest reports it.
constexpr int kKilled = 128 + 9;

}  // namespace faultplan
