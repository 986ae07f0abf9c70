// Opening a setting's file for appending, never blocking in the open itself.
#include "appendfile.h"

#include <cstring>

#include "hostcall.h"

namespace appendfile {

namespace {

using hostcall::Kind;

// The descriptor made to block again on writes, or -1 with errno set (and it closed).
int Blocking(int fd) {
    int flags = hostcall::FileControl(fd, F_GETFL);
    if (flags >= 0 && hostcall::FileControl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    int error = errno;
    hostcall::Close(fd, Kind::Console);
    errno = error;
    return -1;
}

// Why the open failed, in the words a user can act on.
std::string Reason(const std::string& path, int error) {
    struct stat st {};
    if (error == ENXIO && hostcall::Stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return "a FIFO with no reader";
    return std::strerror(error);
}

}  // namespace

int Open(std::string_view variable, const std::string& path, std::string& error) {
    // Opened for writing without waiting, a FIFO with no reader fails at once (ENXIO).
    int fd = hostcall::Open(path.c_str(),
                            O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666,
                            Kind::Console);
    if (fd >= 0) fd = Blocking(fd);
    if (fd < 0) error = std::string(variable) + ": cannot open " + path + ": " + Reason(path, errno);
    return fd;
}

}  // namespace appendfile
