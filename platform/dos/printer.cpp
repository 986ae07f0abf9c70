// The printer device and text files: Rewrite, WriteText, WriteLnText.  The printer's sink
// opens at the first byte written; its host failures, and a command that stops reading or
// fails, are DOS write faults (critical 10).
#include "printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii.h"
#include "backend.h"
#include "dos.h"
#include "dosstate.h"
#include "doslimits.h"
#include "dosview.h"
#include "drives.h"
#include "hostcall.h"
#include "monoclock.h"
#include "runtime.h"
#include "settings.h"
#include "shortnames.h"
#include "wildcard.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kFileNotOpen = 103;

enum class Device { Printer, Null, File };

// The command reading the pipe, from its start until the sink is given back.
struct PrinterCommand {
    pid_t Pid = -1;
    std::string Line;           // as DOS_LPT1 gave it, for the report
    bool Ended = false;         // it has ended and was waited for
    int Status = 0;             // its wait status then
    std::uint64_t Sent = 0;     // bytes the pipe took
    std::uint64_t Unread = 0;   // of those, left in the pipe when it ended
    std::uint64_t Refused = 0;  // bytes printed after it had stopped reading
    int ReportFd = -1;          // its standard error, read by us, never the screen's
    std::string Report;         // the last lines it wrote there
};

struct PrinterState {
    int Fd = -1;  // the sink while open
    PrinterCommand Command;
    bool ExitHooked = false;
};
PrinterState printer;

Device DeviceOf(std::string_view name) {
    std::string upper = ascii::Upper(name);
    if (!upper.empty() && upper.back() == ':') upper.pop_back();
    if (upper == "LPT1" || upper == "PRN") return Device::Printer;
    if (upper == "NUL") return Device::Null;
    return Device::File;
}

// Writes every byte to a blocking descriptor.
bool WriteAll(int fd, std::string_view s) {
    for (std::size_t done = 0; done < s.size();) {
        ssize_t n = hostcall::Write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs a write with SIGPIPE held back, so that a reader gone away gives EPIPE and never a
// signal that ends us (the layer ignores SIGPIPE, but this module is also used without it).
template <typename Write>
bool WithoutPipeSignal(Write write) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = write();
    if (!ok && errno == EPIPE && !alreadyPending) {
        struct timespec zero = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// Keeps the last lines of what the command reported, the first of them whole when the
// byte bound cut it.
void KeepReport(std::string_view text) {
    std::string& r = printer.Command.Report;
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

// Takes what the command has written on its standard error so far.
void ReadReport() {
    char buf[4096];
    while (printer.Command.ReportFd >= 0) {
        ssize_t n = read(printer.Command.ReportFd, buf, sizeof buf);
        if (n > 0) {
            KeepReport(std::string_view(buf, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        close(printer.Command.ReportFd);  // the command and all it started are done with it
        printer.Command.ReportFd = -1;
    }
}

// The bytes waiting in the command's pipe.
std::uint64_t PipeHolds() {
    int n = 0;
    return printer.Fd >= 0 && ioctl(printer.Fd, FIONREAD, &n) == 0 && n > 0
               ? static_cast<std::uint64_t>(n)
               : 0;
}

// Whether anything still holds the pipe's other end: a command that closed its input never
// reads what is left.
bool PipeHasReader() {
    struct pollfd fd = {printer.Fd, POLLOUT, 0};
    return printer.Fd >= 0 && poll(&fd, 1, 0) >= 0 && (fd.revents & POLLERR) == 0;
}

// Whether the command has ended.  The first time it is found ended, its status and the
// bytes it left unread are taken.
bool CommandEnded() {
    PrinterCommand& c = printer.Command;
    if (c.Ended) return true;
    int status = 0;
    pid_t r;
    do r = waitpid(c.Pid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    c.Ended = true;
    c.Status = r == c.Pid ? status : 0;
    if (printer.Fd >= 0) c.Unread = PipeHolds();
    return true;
}

// Feeds the command.  While its input is full, what it reports is read, so that a command
// that writes much on its standard error never waits for us while we wait for it.  One that
// has ended reads no more: what is printed then is lost, as is what a closed pipe refuses.
bool FeedCommand(std::string_view s) {
    ReadReport();
    std::size_t done = 0;
    bool ok = !CommandEnded();
    while (ok && done < s.size()) {
        ssize_t n = hostcall::Write(printer.Fd, s.data() + done, s.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        ok = n < 0 && errno == EAGAIN;
        if (!ok) break;
        struct pollfd fds[2] = {{printer.Fd, POLLOUT, 0}, {printer.Command.ReportFd, POLLIN, 0}};
        ok = poll(fds, 2, -1) >= 0 || errno == EINTR;  // a closed report is skipped
        if (fds[1].revents != 0) ReadReport();
    }
    printer.Command.Sent += done;
    printer.Command.Refused += s.size() - done;
    return ok;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The command's status is asked for: a parent that left SIGCHLD ignored would have it
// thrown away.
void KeepChildStatus() {
    struct sigaction childDefault {};
    childDefault.sa_handler = SIG_DFL;
    sigemptyset(&childDefault.sa_mask);
    sigaction(SIGCHLD, &childDefault, nullptr);
}

bool StartCommand(const std::string& command) {
    KeepChildStatus();
    int in[2], report[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(report, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // The screen belongs to the program: what the command prints goes nowhere, and what it
    // reports is kept for the user to read after the end.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // the layer ignores these two; the command must not
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string sh = "sh", dashC = "-c", cmd = command;
    char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in[0]);
    close(report[1]);
    if (rc != 0) {
        close(in[1]);
        close(report[0]);
        return false;
    }
    SetNonBlocking(in[1]);
    SetNonBlocking(report[0]);
    printer.Fd = in[1];
    printer.Command = PrinterCommand{};
    printer.Command.Pid = pid;
    printer.Command.Line = command;
    printer.Command.ReportFd = report[0];
    return true;
}

// A FIFO that nobody reads would hold a plain open() for ever: opened without waiting it
// fails at once (ENXIO, a write fault), and the writes then wait only for a slow reader.
// The default file in the current directory is never a link (one there would have the
// pages written over whatever it leads to); a path the user named is opened as named.
bool OpenFileSink(const std::string& path, bool named) {
    int flags =
        O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (named ? 0 : O_NOFOLLOW);
    printer.Fd = hostcall::Open(path.c_str(), flags, 0666);
    if (printer.Fd < 0) return false;
    fcntl(printer.Fd, F_SETFL, fcntl(printer.Fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool OpenSink() {
    const Settings& settings = CurrentSettings();
    bool piped = settings.Printer == PrinterKind::Pipe;
    bool opened = piped ? StartCommand(settings.PrinterTarget)
                        : OpenFileSink(settings.PrinterTarget, settings.PrinterNamed);
    if (!opened) return false;
    if (!printer.ExitHooked) {
        printer.ExitHooked = true;
        std::atexit([] { ClosePrinter(); });
    }
    return true;
}

bool SendToSink(std::string_view s) {
    if (printer.Fd < 0 && !OpenSink()) return false;
    bool piped = printer.Command.Pid > 0;
    return WithoutPipeSignal([&] { return piped ? FeedCommand(s) : WriteAll(printer.Fd, s); });
}

// Sends bytes to the printer; the I/O result the write ends with.
std::uint16_t PrintBytes(std::string_view s) {
    if (s.empty()) return 0;
    std::uint8_t code = 0;
    if (CurrentSettings().Printer == PrinterKind::Off) code = dos::kCritNotReady;
    else if (!SendToSink(s)) code = dos::kCritWriteFault;
    if (code == 0) return 0;
    bool failed = RaiseCriticalError(code) != dos::kAnswerIgnore;
    return failed ? static_cast<std::uint16_t>(dos::kCriticalBase + code) : 0;
}

// Creates a text file on a drive (or empties the one there); 0 or a DOS error.
int CreateTextFile(dos::TextFile& f) {
    PathTarget target;
    int error = ResolveTarget(f.Name.View(), target);
    if (error == kNotReadyIgnored) return dos::kPathNotFound;
    if (error != 0) return error;
    if (target.Last.empty() || HasWildcard(target.Last)) return dos::kPathNotFound;
    char key[kKeyLength];
    NameKey(target.Last, key);
    std::int32_t index = FindEntryByKey(target.Listing, key);
    std::string path;
    int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK;
    if (index >= 0) {
        EntryFacts facts;
        if (!EntryDetails(target.Listing, static_cast<std::uint32_t>(index), facts, true) ||
            !facts.Regular || (facts.Attr & dos::kReadOnly))
            return dos::kAccessDenied;
        path = facts.HostPath;
        flags |= O_TRUNC;
    } else {
        if (!IsShortName(target.Last)) return dos::kPathNotFound;
        std::string name = ascii::Upper(target.Last);
        path = JoinHostPath(target.HostDir, name);
        flags |= O_CREAT | O_EXCL;
    }
    // From the root down, never through a link, as every open: nothing is created outside.
    int fd = OpenInsideRoot(DriveRoot(target.Drive), path, flags, 0666);
    if (fd < 0) return dos::kAccessDenied;
    struct stat st;
    if (hostcall::FStat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        hostcall::Close(fd);
        return dos::kAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.Handle = fd;
    return 0;
}

std::uint16_t WriteTo(dos::TextFile& f, std::string_view s) {
    if (!f.Open) return kFileNotOpen;
    switch (DeviceOf(f.Name.View())) {
        case Device::Printer: return PrintBytes(s);
        case Device::Null: return 0;
        case Device::File: return WriteAll(f.Handle, s) ? 0 : kDiskWriteError;
    }
    return 0;
}

// Waits a tick for the command, reading what it reports meanwhile.
void CommandTick() {
    if (printer.Command.ReportFd < 0) {
        struct timespec tick = {0, kCommandTickMs * 1000 * 1000};
        nanosleep(&tick, nullptr);
        return;
    }
    struct pollfd fd = {printer.Command.ReportFd, POLLIN, 0};
    if (poll(&fd, 1, kCommandTickMs) > 0) ReadReport();
}

// How the command failed, or nothing when it did not as far as can be known (one still
// running at the end may yet read what is left in its pipe).
std::string CommandFailure() {
    const PrinterCommand& c = printer.Command;
    std::string how;
    if (c.Ended && WIFSIGNALED(c.Status))
        how = "it was ended by signal " + std::to_string(WTERMSIG(c.Status)) + " (" +
              strsignal(WTERMSIG(c.Status)) + ")";
    else if (c.Ended && WIFEXITED(c.Status) && WEXITSTATUS(c.Status) != 0)
        how = "it exited with status " + std::to_string(WEXITSTATUS(c.Status));
    if (std::uint64_t lost = c.Unread + c.Refused; lost > 0)
        how += (how.empty() ? "it" : "; it") + std::string(" did not read ") + std::to_string(lost) +
               " of the " + std::to_string(c.Sent + c.Refused) + " bytes printed";
    return how;
}

// The command reads what is left in its pipe before it gets its end of input, so that one
// that ends with bytes unread is known; then it has the rest of the grace to finish.  One
// still running after that is left to finish on its own.  False when it failed.
bool FinishCommand() {
    PrinterCommand& c = printer.Command;
    const std::uint64_t until = MonotonicMs() + kCommandGraceMs;
    while (!CommandEnded() && PipeHolds() > 0 && PipeHasReader() && MonotonicMs() < until)
        CommandTick();
    if (!c.Ended && !PipeHasReader()) c.Unread = PipeHolds();
    hostcall::Close(printer.Fd);
    printer.Fd = -1;
    while (!CommandEnded() && MonotonicMs() < until) CommandTick();
    ReadReport();
    if (c.ReportFd >= 0) close(c.ReportFd);
    std::string failure = CommandFailure();
    KeepForEnd(c.Report, true);
    if (!failure.empty()) KeepForEnd("printer command \"" + c.Line + "\" failed: " + failure);
    c = PrinterCommand{};
    return failure.empty();
}

}  // namespace

bool ClosePrinter() {
    if (printer.Command.Pid > 0) return FinishCommand();
    if (printer.Fd >= 0) hostcall::Close(printer.Fd);
    printer.Fd = -1;
    return true;
}

}  // namespace platform

namespace dos {

void AssignText(TextFile& f, std::string_view name) {
    platform::NoteActivity();
    f.Name = name;
    f.Open = false;
    f.Handle = -1;
}

void Rewrite(TextFile& f) {
    using namespace platform;
    platform::NoteActivity();
    if (f.Handle >= 0) hostcall::Close(f.Handle);
    f.Handle = -1;
    f.Open = false;
    // The printer's paper is not taken back: its sink is truncated once, when it opens.
    int error = DeviceOf(f.Name.View()) == Device::File ? CreateTextFile(f) : 0;
    f.Open = error == 0;
    SetIoResult(static_cast<std::uint16_t>(error));
}

void WriteText(TextFile& f, std::string_view s) {
    platform::NoteActivity();
    platform::SetIoResult(platform::WriteTo(f, s));
}

void WriteLnText(TextFile& f, std::string_view s) {
    platform::NoteActivity();
    std::string line(s);
    line += "\r\n";
    platform::SetIoResult(platform::WriteTo(f, line));
}

}  // namespace dos
