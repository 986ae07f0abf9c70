// Opening a setting's file for appending, never blocking in the open itself.
#include "appendfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace appendfile {

namespace {

// The file open for appending with blocking writes, or nullptr with errno set.
std::FILE* Stream(int fd) {
    int flags = fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) file = fdopen(fd, "a");
    if (file == nullptr) {
        int error = errno;
        close(fd);
        errno = error;
    }
    return file;
}

// Why the open failed, in the words a user can act on.
std::string Reason(const std::string& path, int error) {
    struct stat st {};
    if (error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        return "a FIFO with no reader";
    return std::strerror(error);
}

}  // namespace

std::FILE* Open(std::string_view variable, const std::string& path, std::string& error) {
    // Opened for writing without waiting, a FIFO with no reader fails at once (ENXIO).
    int fd =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    std::FILE* file = fd >= 0 ? Stream(fd) : nullptr;
    if (file == nullptr)
        error = std::string(variable) + ": cannot open " + path + ": " + Reason(path, errno);
    return file;
}

}  // namespace appendfile
