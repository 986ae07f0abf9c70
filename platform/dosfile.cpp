// The file of bytes: open an existing file for reading and writing, seek, block reads and
// writes, close.  Only regular files inside a drive that DOS would let us write are opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dosview.h"
#include "platform/drives.h"
#include "platform/internal.h"
#include "platform/wildcard.h"

namespace {

constexpr std::uint16_t kDiskReadError = 100;
constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kFileNotOpen = 103;

// Opens the host file of a resolved DOS name; 0 or a DOS error.
int OpenEntry(const platform::PathTarget& target, int& fd) {
    using namespace platform;
    if (target.last.empty() || HasWildcard(target.last)) return dos::kFileNotFound;
    char key[kKeyLength];
    NameKey(target.last, key);
    std::int32_t index = FindEntryByKey(target.listing, key);
    if (index < 0) return dos::kFileNotFound;
    EntryFacts facts;
    if (!EntryDetails(target.listing, static_cast<std::uint32_t>(index), facts)) return dos::kFileNotFound;
    // DOS refuses to open a read-only file for writing, whoever runs the program.
    if (!facts.regular || (facts.attr & dos::kReadOnly)) return dos::kAccessDenied;
    // O_NONBLOCK: a FIFO put in the file's place since it was listed must not hang us.
    fd = open(facts.hostPath.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? dos::kFileNotFound : dos::kAccessDenied;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
        close(fd);
        fd = -1;
        return dos::kAccessDenied;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

bool NotOpen(const dos::File& f) {
    if (f.handle >= 0) return false;
    platform::SetIoResult(kFileNotOpen);
    return true;
}

}  // namespace

namespace dos {

void Assign(File& f, std::string_view name) {
    platform::NoteActivity();
    f.name = name;  // a name keeps its first 79 characters
    f.handle = -1;
}

void Reset(File& f) {
    using namespace platform;
    NoteActivity();
    if (f.handle >= 0) {
        close(f.handle);
        f.handle = -1;
    }
    PathTarget target;
    int error = ResolveTarget(f.name.View(), target);
    if (error == kNotReadyIgnored) error = kFileNotFound;
    int fd = -1;
    if (error == 0) error = OpenEntry(target, fd);
    if (error == 0) f.handle = fd;
    SetIoResult(static_cast<std::uint16_t>(error));
}

void Seek(File& f, std::uint32_t position) {
    platform::NoteActivity();
    if (NotOpen(f)) return;
    bool ok = lseek(f.handle, static_cast<off_t>(position), SEEK_SET) >= 0;
    platform::SetIoResult(ok ? 0 : kDiskReadError);
}

void BlockRead(File& f, void* buffer, std::uint16_t count, std::uint16_t& moved) {
    platform::NoteActivity();
    moved = 0;
    if (NotOpen(f)) return;
    std::uint16_t result = 0;
    auto* p = static_cast<char*>(buffer);
    while (moved < count) {
        ssize_t n = read(f.handle, p + moved, count - moved);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = kDiskReadError;
        if (n <= 0) break;  // end of file: a short read is no error
        moved = static_cast<std::uint16_t>(moved + n);
    }
    platform::SetIoResult(result);
}

void BlockWrite(File& f, const void* buffer, std::uint16_t count, std::uint16_t& moved) {
    platform::NoteActivity();
    moved = 0;
    if (NotOpen(f)) return;
    std::uint16_t result = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (moved < count) {
        ssize_t n = write(f.handle, p + moved, count - moved);
        if (n < 0 && errno == EINTR) continue;
        // A full disk moves fewer bytes, which the count reports; anything else is a fault.
        if (n < 0 && errno != ENOSPC && errno != EDQUOT && errno != EFBIG) result = kDiskWriteError;
        if (n <= 0) break;
        moved = static_cast<std::uint16_t>(moved + n);
    }
    // Success is reported only once the change is on stable storage.
    if (moved > 0 && fsync(f.handle) != 0) result = kDiskWriteError;
    platform::SetIoResult(result);
}

void Close(File& f) {
    platform::NoteActivity();
    if (NotOpen(f)) return;
    int rc = close(f.handle);
    f.handle = -1;
    platform::SetIoResult(rc == 0 || errno == EINTR ? 0 : kDiskWriteError);
}

}  // namespace dos
