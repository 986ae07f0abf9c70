// The printer device and text files: Rewrite, WriteText, WriteLnText.  The printer's sink
// opens at the first byte written; its host failures are DOS write faults (critical 10).
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/dosview.h"
#include "platform/drives.h"
#include "platform/internal.h"
#include "platform/settings.h"
#include "platform/shortnames.h"
#include "platform/wildcard.h"

// POSIX leaves this declaration to the program; StartCommand passes it on so that the print
// command inherits our environment.
extern char** environ;

namespace platform {

namespace {

constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kFileNotOpen = 103;
// ClosePrinter counts this down in steps of 10 ms, so it polls the command at most 500 times.
constexpr int kCommandGraceMs = 5000;

enum class Device { Printer, Null, File };

// One sink serves every text file assigned to a printer name, so their output joins a single
// stream. With a file as sink only fd is set; with a pipe both fd and command are.
struct PrinterState {
    int fd = -1;         // the sink while open
    pid_t command = -1;  // the command reading the pipe
    // Stays true after ClosePrinter, so a sink that is opened again does not register the exit
    // handler twice.
    bool exitHooked = false;
};
PrinterState printer;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case and one trailing colon do not matter: "lpt1:" is the printer, but "LPT1.TXT" and an empty
// name count as files.
Device DeviceOf(std::string_view name) {
    std::string upper;
    for (char c : name) upper += Upper(c);
    if (!upper.empty() && upper.back() == ':') upper.pop_back();
    if (upper == "LPT1" || upper == "PRN") return Device::Printer;
    if (upper == "NUL") return Device::Null;
    return Device::File;
}

// Writes every byte; a closed pipe gives EPIPE, never a SIGPIPE that would end us.
bool WriteAll(int fd, std::string_view s) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    // A SIGPIPE that was already waiting belongs to someone else and must not be swallowed below.
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = true;
    int error = 0;
    // write may take only part of the bytes, so the loop goes on from where it stopped; empty text
    // succeeds without a call.
    for (std::size_t done = 0; done < s.size();) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Our own SIGPIPE is taken off the queue, without waiting, before the old mask returns;
    // otherwise it would be delivered at that moment.
    if (!ok && error == EPIPE && !alreadyPending) {
        struct timespec zero = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

bool StartCommand(const std::string& command) {
    int fds[2];
    // Close-on-exec keeps the write end out of the command, which would otherwise never see its
    // input end. The copy made as descriptor 0 does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // The screen belongs to the program: what the command prints goes nowhere.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags the mask and the default SIGPIPE action set above would be ignored and
    // the command would inherit ours.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string sh = "sh", dashC = "-c", cmd = command;
    char* argv[] = {sh.data(), dashC.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    // Success means only that the shell started; a command it cannot run shows up later, as a
    // failed write or not at all.
    int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // If we kept the read end, writing to a command that has exited would fill the pipe and block
    // instead of failing with EPIPE.
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        return false;
    }
    printer.fd = fds[1];
    printer.command = pid;
    return true;
}

bool OpenSink() {
    const Settings& settings = CurrentSettings();
    if (settings.printer == PrinterKind::Pipe) {
        if (!StartCommand(settings.printerTarget)) return false;
    } else {
        printer.fd = open(settings.printerTarget.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
        if (printer.fd < 0) return false;
    }
    if (!printer.exitHooked) {
        printer.exitHooked = true;
        std::atexit(ClosePrinter);
    }
    return true;
}

// Sends bytes to the printer; the I/O result the write ends with.
std::uint16_t PrintBytes(std::string_view s) {
    // Writing nothing neither opens the sink nor raises an error, even with the printer off.
    if (s.empty()) return 0;
    std::uint8_t code = 0;
    if (CurrentSettings().printer == PrinterKind::Off)
        code = dos::kCritNotReady;
    else if ((printer.fd < 0 && !OpenSink()) || !WriteAll(printer.fd, s))
        code = dos::kCritWriteFault;
    if (code == 0) return 0;
    // When the answer is to ignore the fault, the program sees success although the bytes did not
    // all get out.
    bool failed = RaiseCriticalError(code) != dos::kAnswerIgnore;
    return failed ? static_cast<std::uint16_t>(dos::kCriticalBase + code) : 0;
}

// Creates a text file on a drive (or empties the one there); 0 or a DOS error.
int CreateTextFile(dos::TextFile& f) {
    PathTarget target;
    int error = ResolveTarget(f.name.View(), target);
    if (error == kNotReadyIgnored) return dos::kPathNotFound;
    if (error != 0) return error;
    if (target.last.empty() || HasWildcard(target.last)) return dos::kPathNotFound;
    char key[kKeyLength];
    NameKey(target.last, key);
    std::int32_t index = FindEntryByKey(target.listing, key);
    std::string path;
    // A symbolic link as the last part is refused, and a FIFO without a reader fails at once
    // instead of hanging the open.
    int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (index >= 0) {
        EntryFacts facts;
        // Checked before the open, because O_TRUNC would already have emptied the file.
        if (!EntryDetails(target.listing, static_cast<std::uint32_t>(index), facts) || !facts.regular ||
            (facts.attr & dos::kReadOnly))
            return dos::kAccessDenied;
        path = facts.hostPath;
        flags |= O_TRUNC;
    } else {
        if (!IsShortName(target.last)) return dos::kPathNotFound;
        std::string name;
        for (char c : target.last) name += Upper(c);
        path = JoinHostPath(target.hostDir, name);
        // A file that appears between the lookup and the open makes the open fail rather than
        // being overwritten.
        flags |= O_CREAT | O_EXCL;
    }
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) return dos::kAccessDenied;
    // The descriptor itself is checked, since the path may have changed after the listing was
    // read.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return dos::kAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f.handle = fd;
    return 0;
}

std::uint16_t WriteTo(dos::TextFile& f, std::string_view s) {
    if (!f.open) return kFileNotOpen;
    switch (DeviceOf(f.name.View())) {
        case Device::Printer: return PrintBytes(s);
        case Device::Null: return 0;
        case Device::File: return WriteAll(f.handle, s) ? 0 : kDiskWriteError;
    }
    return 0;
}

}  // namespace

// Input is closed before the wait, because a command that reads to the end would not finish
// otherwise. A second call finds both fields at -1 and does nothing.
void ClosePrinter() {
    if (printer.fd >= 0) close(printer.fd);
    printer.fd = -1;
    if (printer.command <= 0) return;
    // The command has its end of input now; let it finish what it prints.
    for (int waited = 0; waited < kCommandGraceMs; waited += 10) {
        pid_t r = waitpid(printer.command, nullptr, WNOHANG);
        if (r == printer.command || (r < 0 && errno != EINTR)) break;
        struct timespec tick = {0, 10 * 1000 * 1000};
        nanosleep(&tick, nullptr);
    }
    // A command still running after the grace time is not killed, only no longer waited for.
    printer.command = -1;
}

}  // namespace platform

namespace dos {

// Only the name is recorded; until Rewrite succeeds, writes end with kFileNotOpen, for device
// names too.
void AssignText(TextFile& f, std::string_view name) {
    platform::NoteActivity();
    f.name = name;
    f.open = false;
    f.handle = -1;
}

void Rewrite(TextFile& f) {
    using namespace platform;
    NoteActivity();
    if (f.handle >= 0) close(f.handle);
    // Cleared before the new attempt, so a failed creation leaves no closed descriptor behind; for
    // devices it stays -1.
    f.handle = -1;
    f.open = false;
    // The printer's paper is not taken back: its sink is truncated once, when it opens.
    int error = DeviceOf(f.name.View()) == Device::File ? CreateTextFile(f) : 0;
    f.open = error == 0;
    SetIoResult(static_cast<std::uint16_t>(error));
}

void WriteText(TextFile& f, std::string_view s) {
    platform::NoteActivity();
    platform::SetIoResult(platform::WriteTo(f, s));
}

void WriteLnText(TextFile& f, std::string_view s) {
    platform::NoteActivity();
    // Text and line end go out as one write with one I/O result, so even an empty line reaches the
    // printer and opens its sink.
    std::string line(s);
    line += "\r\n";
    platform::SetIoResult(platform::WriteTo(f, line));
}

}  // namespace dos
