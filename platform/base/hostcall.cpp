// The fault plan of a -DQUILLANE_FAULTS=ON build, read from the environment at the first
// host call: QUILLANE_FAULT=KIND:K:FAILURE makes the K-th call (from 1) of KIND (open, read,
// write, seek, sync, close, dirread, status, reserve, spawn, poll, child, path, console,
// terminal, flags) fail with EIO, ENOSPC, EACCES or EINTR, come back short, or stop the
// process with SIGKILL; QUILLANE_FAULT_COUNTS=PATH has the number of calls of each kind
// written there at the end, so that a test knows every K of a run.  A thread left out of
// the plan (the read-ahead) is neither counted nor failed.  QUILLANE_FAULT_STALL_MS=N
// shortens the time a sink may take nothing.  Nothing of this exists in any other build;
// the one loop that writes a whole buffer does.
#include "hostcall.h"

#ifdef QUILLANE_FAULTS

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace hostcall {
namespace {

constexpr const char* kKindNames[kKinds] = {"open",    "read",    "write",    "seek",
                                            "sync",    "close",   "dirread",  "status",
                                            "reserve", "spawn",   "poll",     "child",
                                            "path",    "console", "terminal", "flags"};

struct Plan {
    bool Loaded = false;
    int Kind = -1;         // none
    unsigned long At = 0;  // the call that fails, from 1
    Fault Outcome;
    bool Kill = false;
    unsigned long Calls[kKinds] = {};
    std::string CountsPath;
};
Plan plan;
thread_local bool outOfPlan = false;

// "KIND:K:FAILURE"; an unknown plan is no plan.
void Load() {
    plan.Loaded = true;
    if (const char* counts = std::getenv("QUILLANE_FAULT_COUNTS")) plan.CountsPath = counts;
    const char* text = std::getenv("QUILLANE_FAULT");
    if (!text) return;
    std::string s(text);
    std::size_t a = s.find(':'), b = s.find(':', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return;
    std::string kind = s.substr(0, a), failure = s.substr(b + 1);
    plan.At = std::strtoul(s.substr(a + 1, b - a - 1).c_str(), nullptr, 10);
    for (int k = 0; k < kKinds; ++k)
        if (kind == kKindNames[k]) plan.Kind = k;
    const struct {
        const char* name;
        int error;
    } errors[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EINTR", EINTR}};
    for (const auto& e : errors)
        if (failure == e.name) plan.Outcome.Error = e.error;
    plan.Outcome.ShortTransfer = failure == "short";
    plan.Kill = failure == "kill";
}

// Writes the counts when the process ends in order.
struct CountsAtExit {
    ~CountsAtExit() {
        if (plan.CountsPath.empty()) return;
        if (std::FILE* f = std::fopen(plan.CountsPath.c_str(), "w")) {
            for (int k = 0; k < kKinds; ++k)
                std::fprintf(f, "%s %lu\n", kKindNames[k], plan.Calls[k]);
            std::fclose(f);
        }
    }
};
CountsAtExit countsAtExit;

}  // namespace

Fault Next(Kind kind) {
    if (outOfPlan) return {};
    if (!plan.Loaded) Load();
    int k = static_cast<int>(kind);
    unsigned long n = ++plan.Calls[k];
    if (k != plan.Kind || n != plan.At) return {};
    if (plan.Kill) std::raise(SIGKILL);
    return plan.Outcome;
}

void LeaveThreadOutOfPlan() { outOfPlan = true; }

// Read at each wait, so that a test may set it between its cases.
int StallLimitMs(int ms) {
    const char* text = std::getenv("QUILLANE_FAULT_STALL_MS");
    long shorter = text ? std::strtol(text, nullptr, 10) : 0;
    return shorter > 0 && shorter < ms ? static_cast<int>(shorter) : ms;
}

}  // namespace hostcall

#endif

namespace hostcall {

bool WriteAll(int fd, const void* data, std::size_t n, Kind kind) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t done = Write(fd, p, n, kind);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && errno == EAGAIN) {
            struct pollfd out {
                fd, POLLOUT, 0
            };
            Poll(&out, 1, 100);
            continue;
        }
        if (done < 0) return false;
        if (done == 0) {
            errno = EIO;
            return false;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace hostcall
