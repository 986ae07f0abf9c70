// Standard output and standard error for a run that has no screen: what a program writes
// for another program to read, and lines for the user at the moment they happen.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "backend.h"
#include "cp437.h"
#include "dos.h"
#include "errline.h"
#include "hostcall.h"
#include "runtime.h"

namespace {

// What a failed write leaves for the user, and the end it brings: a reader gone away is the
// ordinary end of a pipeline such as `| head`, and ends the run as SIGPIPE would have.
[[noreturn]] void OutputFailed(int error) {
    if (error == EPIPE) platform::EndAsSignalled(SIGPIPE);
    platform::KeepForEnd(std::string("standard output: ") + std::strerror(error));
    dos::RunError(dos::kDiskWriteError);
}

}  // namespace

namespace dos {

void WriteStdOut(std::string_view bytes) {
    platform::NoteActivity();
    while (!bytes.empty()) {
        ssize_t n = hostcall::Write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            platform::ServicePoint();  // the signal that broke the write may end the run
        } else {
            OutputFailed(n < 0 ? errno : EIO);
        }
    }
}

bool StdOutIsConsole() { return hostcall::IsTerminal(STDOUT_FILENO) == 1; }

void ReportNow(std::string_view line) {
    platform::NoteActivity();
    errline::Write(cp437::ToUtf8(line));
}

}  // namespace dos
