// The printer's command: started with its input a pipe and its standard error read by us,
// fed while it reads, and given its end when the printer's sink is given back.
#include "printcommand.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "doslimits.h"
#include "hostcall.h"
#include "printfeed.h"
#include "runtime.h"

extern char** environ;

namespace platform {

namespace {

// The command reading the pipe, from its start until it is given its end.
struct PrintCommand {
    pid_t Pid = -1;
    int Pipe = -1;              // the writing end of its input
    std::string Line;           // as DOS_LPT1 gave it, for the report
    bool Ended = false;         // it has ended and was waited for
    int Status = 0;             // its wait status then
    bool Stalled = false;       // it took no byte at the last write that waited for it
    bool Stopped = false;       // it was still running at the end and was ended by us
    std::uint64_t Sent = 0;     // bytes the pipe took
    std::uint64_t Unread = 0;   // of those, left in the pipe when it ended
    std::uint64_t Refused = 0;  // bytes printed after it had stopped reading
    int ReportFd = -1;          // its standard error, read by us, never the screen's
    std::string Report;         // the last lines it wrote there
};
PrintCommand command;
// The command's process group while it may be running, for an end that cannot wait.
volatile sig_atomic_t runningGroup = 0;

// Keeps the last lines of what the command reported, the first of them whole when the
// byte bound cut it.
void KeepReport(std::string_view text) {
    std::string& r = command.Report;
    r += text;
    if (r.size() > kReportBytes) {
        r.erase(0, r.size() - kReportBytes);
        std::size_t end = r.find('\n');
        if (end != std::string::npos && end + 1 < r.size()) r.erase(0, end + 1);
    }
    auto lines = static_cast<std::size_t>(std::count(r.begin(), r.end(), '\n'));
    if (!r.empty() && r.back() != '\n') ++lines;
    for (; lines > kReportLines; --lines) r.erase(0, r.find('\n') + 1);
}

// Takes what the command has written on its standard error so far, up to a bound: a
// command that writes faster than we read must not keep us reading.
void ReadReport() {
    char buf[4096];
    for (std::size_t taken = 0; command.ReportFd >= 0 && taken < kReportReadBytes;) {
        ssize_t n = hostcall::Read(command.ReportFd, buf, sizeof buf);
        if (n > 0) {
            KeepReport(std::string_view(buf, static_cast<std::size_t>(n)));
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        hostcall::Close(command.ReportFd);  // the command and all it started are done with it
        command.ReportFd = -1;
    }
}

// The bytes waiting in the command's pipe.
std::uint64_t PipeHolds() {
    int n = 0;
    return command.Pipe >= 0 && hostcall::BytesWaiting(command.Pipe, &n) == 0 && n > 0
               ? static_cast<std::uint64_t>(n)
               : 0;
}

// Whether anything still holds the pipe's other end: a command that closed its input never
// reads what is left.
bool PipeHasReader() {
    struct pollfd fd = {command.Pipe, POLLOUT, 0};
    return command.Pipe >= 0 && hostcall::Poll(&fd, 1, 0) >= 0 && (fd.revents & POLLERR) == 0;
}

// Whether the command has ended.  The first time it is found ended, its status and the
// bytes it left unread are taken.
bool CommandEnded() {
    if (command.Ended) return true;
    int status = 0;
    pid_t r;
    do r = hostcall::WaitChild(command.Pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0 || (r < 0 && errno != ECHILD)) return false;  // running, or not known yet
    command.Ended = true;
    runningGroup = 0;
    command.Status = r == command.Pid ? status : 0;
    if (command.Pipe >= 0) command.Unread = PipeHolds();
    return true;
}

void SetNonBlocking(int fd) {
    if (int flags = hostcall::FileControl(fd, F_GETFL); flags >= 0)
        hostcall::FileControl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The command's status is asked for: a parent that left SIGCHLD ignored would have it
// thrown away.
void KeepChildStatus() {
    struct sigaction childDefault {};
    childDefault.sa_handler = SIG_DFL;
    sigemptyset(&childDefault.sa_mask);
    sigaction(SIGCHLD, &childDefault, nullptr);
}

// Waits a tick for the command, reading what it reports meanwhile.
void CommandTick() {
    if (command.ReportFd < 0) {
        struct timespec tick = {0, kCommandTickMs * 1000 * 1000};
        nanosleep(&tick, nullptr);
        return;
    }
    struct pollfd fd = {command.ReportFd, POLLIN, 0};
    if (hostcall::Poll(&fd, 1, kCommandTickMs) > 0) ReadReport();
}

// Waits until `until` at most for the command to end; whether it has.
bool AwaitEnd(std::int64_t until) {
    while (!CommandEnded() && MonotonicMs() < until) CommandTick();
    return command.Ended;
}

// Ends a command still running: its whole process group (all it started, unless they left
// it) is asked to end, then made to.  `held` is what its pipe held when it was closed.
void StopCommand(std::uint64_t held) {
    command.Stopped = true;
    command.Unread = held;
    hostcall::Signal(-command.Pid, SIGTERM);
    if (AwaitEnd(MonotonicMs() + kCommandStopMs)) return;
    hostcall::Signal(-command.Pid, SIGKILL);
    AwaitEnd(MonotonicMs() + kCommandStopMs);
}

// How the command failed, or nothing when it did not.
std::string CommandFailure() {
    const PrintCommand& c = command;
    std::string how;
    if (c.Stopped) how = "it was still running at the end and was stopped";
    else if (c.Ended && WIFSIGNALED(c.Status))
        how = "it was ended by signal " + std::to_string(WTERMSIG(c.Status)) + " (" +
              strsignal(WTERMSIG(c.Status)) + ")";
    else if (c.Ended && WIFEXITED(c.Status) && WEXITSTATUS(c.Status) != 0)
        how = "it exited with status " + std::to_string(WEXITSTATUS(c.Status));
    if (std::uint64_t lost = c.Unread + c.Refused; lost > 0)
        how += (how.empty() ? "it" : "; it") + std::string(" did not read ") + std::to_string(lost) +
               " of the " + std::to_string(c.Sent + c.Refused) + " bytes printed";
    return how;
}

// Starts `sh -c line` with `input` as its standard input and `report` as its standard
// error; 0 or the error number.
int SpawnShell(const std::string& line, int input, int report, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    // The screen belongs to the program: what the command prints goes nowhere, and what it
    // reports is kept for the user to read after the end.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // the layer ignores these two; the command must not
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A session of its own has no controlling terminal: the user's keys are the program's,
    // and a command that asks for a password on /dev/tty fails instead of taking them.
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    std::string sh = "sh", dashC = "-c", cmd = line;
    char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
    int rc = hostcall::Spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}

}  // namespace

bool StartPrintCommand(const std::string& line) {
    KeepChildStatus();
    int in[2], report[2] = {-1, -1};
    if (hostcall::Pipe(in, O_CLOEXEC) != 0) return false;
    pid_t pid = -1;
    int rc = hostcall::Pipe(report, O_CLOEXEC) == 0 ? SpawnShell(line, in[0], report[1], pid) : errno;
    hostcall::Close(in[0]);  // the command's ends are its own
    if (report[1] >= 0) hostcall::Close(report[1]);
    if (rc != 0) {
        hostcall::Close(in[1]);
        if (report[0] >= 0) hostcall::Close(report[0]);
        errno = rc;
        return false;
    }
    SetNonBlocking(in[1]);
    SetNonBlocking(report[0]);
    command = PrintCommand{};
    command.Pid = pid;
    command.Pipe = in[1];
    command.Line = line;
    command.ReportFd = report[0];
    runningGroup = pid;  // its own session's group, led by it
    return true;
}

bool PrintCommandStarted() { return command.Pid > 0; }

// Only a signal-safe call, which no fault plan counts: its bookkeeping is not for a handler.
void KillPrintCommandNow() {
    if (runningGroup > 0) hostcall::SignalInHandler(-runningGroup, SIGKILL);
}

// One that has ended reads no more: what is printed then is lost, as is what a closed pipe
// refuses.
Fed FeedPrintCommand(std::string_view s) {
    ReadReport();
    std::size_t done = 0;
    Fed fed = CommandEnded() ? Fed::Refused
                             : FeedSink(command.Pipe, s, done, {&command.ReportFd, ReadReport});
    command.Sent += done;
    command.Refused += s.size() - done;
    if (done > 0 || fed == Fed::Stalled) command.Stalled = fed == Fed::Stalled;
    return fed;
}

// The command reads what is left in its pipe before it gets its end of input, so that one
// that ends with bytes unread is known; then it has the rest of the grace to finish.  One
// that took no byte at its last write is not waited for, nor one at a hurried end.  One
// still running after that is stopped, so that nothing of the printer outlives the run.
bool FinishPrintCommand(bool hurried) {
    PrintCommand& c = command;
    std::int64_t until = MonotonicMs() + (c.Stalled || hurried ? 0 : kCommandGraceMs);
    while (!CommandEnded() && PipeHolds() > 0 && PipeHasReader() && MonotonicMs() < until)
        CommandTick();
    std::uint64_t held = PipeHolds();
    if (!c.Ended && !PipeHasReader()) c.Unread = held;
    hostcall::Close(c.Pipe);
    c.Pipe = -1;
    if (!AwaitEnd(until)) StopCommand(held);
    ReadReport();
    if (c.ReportFd >= 0) hostcall::Close(c.ReportFd);
    std::string failure = CommandFailure();
    // Each line after the words that say whose it is; made visible like every error line,
    // as the command may have written terminal sequences or bytes that are not text.
    KeepForEnd(c.Report, "printer command: ");
    if (!failure.empty()) KeepForEnd("printer command \"" + c.Line + "\" failed: " + failure);
    c = PrintCommand{};
    runningGroup = 0;  // ended, or beyond our reach
    return failure.empty();
}

}  // namespace platform
