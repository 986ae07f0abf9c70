// The printer device and text files: Rewrite, WriteText, WriteLnText.  The printer's sink
// opens at the first byte written; its host failures, and a command that stops reading or
// fails, are DOS write faults (critical 10); a sink that takes no byte for the stall limit
// is a printer that is not ready (critical 2).
#include "printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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
#include "printcommand.h"
#include "printfeed.h"
#include "runtime.h"
#include "settings.h"

namespace platform {

namespace {

constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kFileNotOpen = 103;

enum class Device { Printer, Null, File };

struct PrinterState {
    int Fd = -1;  // the sink's file while open
    bool ExitHooked = false;
    std::string Reason;  // the last reason kept for the end
};
PrinterState printer;

// The sink as DOS_LPT1 names it, for the lines that say why it failed.
std::string SinkName() {
    const Settings& settings = CurrentSettings();
    bool piped = settings.Printer == PrinterKind::Pipe;
    return piped ? "|" + settings.PrinterTarget : settings.PrinterTarget;
}

// Keeps the host's reason behind a printer failure for the end of the run, once however
// many writes fail for it: the program's screen says only that the printer failed.
void KeepReason(const std::string& why) {
    std::string line = "LPT1: " + why;
    if (line == printer.Reason) return;
    printer.Reason = line;
    KeepForEnd(line);
}

// Why the sink could not be opened or started.  A link refused as the default file is
// told as such: the host's word for it (too many levels of links) would mislead.
void KeepOpenFailure(bool piped, bool named, int error) {
    std::string why = error == ELOOP && !piped && !named
                          ? "a symbolic link, which the printer does not follow"
                          : std::strerror(error);
    KeepReason(SinkName() + ": " + (piped ? "cannot start the command: " : "") + why);
}

// Why a write failed: a command's own failure is told at the end, with how it failed.
void KeepWriteFailure(Fed fed, bool piped, int error) {
    if (fed == Fed::Stalled) {
        int ms = StallLimitMs();
        bool whole = ms % 1000 == 0;
        KeepReason(SinkName() + ": took no byte for " +
                   (whole ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms"));
    } else if (!piped) {
        KeepReason(SinkName() + ": " + std::strerror(error));
    }
}

Device DeviceOf(std::string_view name) {
    std::string upper = ascii::Upper(name);
    if (!upper.empty() && upper.back() == ':') upper.pop_back();
    if (upper == "LPT1" || upper == "PRN") return Device::Printer;
    if (upper == "NUL") return Device::Null;
    return Device::File;
}

// Runs a write with SIGPIPE held back, so that a reader gone away gives EPIPE and never a
// signal that ends us (the layer ignores SIGPIPE, but this module is also used without it).
template <typename Feed>
Fed WithoutPipeSignal(Feed feed) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    Fed fed = feed();
    int error = errno;  // the write's, for the reason
    if (fed == Fed::Refused && error == EPIPE && !alreadyPending) {
        struct timespec zero = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return fed;
}

// A FIFO that nobody reads would hold a plain open() for ever: opened without waiting it
// fails at once (ENXIO, a write fault).  It stays without waiting, so that the writes wait
// for a slow reader only as long as it takes bytes.  The default file in the current
// directory is never a link (one there would have the pages written over whatever it
// leads to); a path the user named is opened as named.
bool OpenFileSink(const std::string& path, bool named) {
    int flags =
        O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (named ? 0 : O_NOFOLLOW);
    printer.Fd = hostcall::Open(path.c_str(), flags, 0666);
    return printer.Fd >= 0;
}

bool OpenSink() {
    const Settings& settings = CurrentSettings();
    bool piped = settings.Printer == PrinterKind::Pipe;
    bool opened = piped ? StartPrintCommand(settings.PrinterTarget)
                        : OpenFileSink(settings.PrinterTarget, settings.PrinterNamed);
    if (!opened) {
        KeepOpenFailure(piped, settings.PrinterNamed, errno);
        return false;
    }
    if (!printer.ExitHooked) {
        printer.ExitHooked = true;
        std::atexit([] { ClosePrinter(); });
    }
    return true;
}

Fed FeedFile(std::string_view s) {
    std::size_t done = 0;
    return FeedSink(printer.Fd, s, done);
}

// Sends the bytes to the sink, opening it first; 0 or the critical error the write raises.
std::uint8_t SendToSink(std::string_view s) {
    bool open = printer.Fd >= 0 || PrintCommandStarted();
    if (!open && !OpenSink()) return dos::kCritWriteFault;
    bool piped = PrintCommandStarted();
    Fed fed = WithoutPipeSignal([&] { return piped ? FeedPrintCommand(s) : FeedFile(s); });
    if (fed == Fed::All) return 0;
    KeepWriteFailure(fed, piped, errno);
    return fed == Fed::Stalled ? dos::kCritNotReady : dos::kCritWriteFault;
}

// Sends bytes to the printer; the I/O result the write ends with.
std::uint16_t PrintBytes(std::string_view s) {
    if (s.empty()) return 0;
    bool off = CurrentSettings().Printer == PrinterKind::Off;
    if (off) KeepReason("the printer is switched off (DOS_LPT1 is empty)");
    std::uint8_t code = off ? dos::kCritNotReady : SendToSink(s);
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
    if (int now = hostcall::FileControl(fd, F_GETFL); now >= 0)
        hostcall::FileControl(fd, F_SETFL, now & ~O_NONBLOCK);
    f.Handle = fd;
    return 0;
}

std::uint16_t WriteTo(dos::TextFile& f, std::string_view s) {
    if (!f.Open) return kFileNotOpen;
    switch (DeviceOf(f.Name.View())) {
        case Device::Printer: return PrintBytes(s);
        case Device::Null: return 0;
        case Device::File:
            return hostcall::WriteAll(f.Handle, s.data(), s.size(), hostcall::Kind::Write)
                       ? 0
                       : kDiskWriteError;
    }
    return 0;
}

}  // namespace

void AbandonPrinter() { KillPrintCommandNow(); }

bool ClosePrinter(bool hurried) {
    printer.Reason.clear();  // a later failure is told anew
    if (PrintCommandStarted()) return FinishPrintCommand(hurried);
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
