// The file of bytes: open an existing file for reading and writing, seek, block reads and
// writes, close.  Only regular files inside a drive that DOS would let us write are opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "backend.h"
#include "cp437.h"
#include "dos.h"
#include "dosstate.h"
#include "dosview.h"
#include "drives.h"
#include "hostcall.h"
#include "runtime.h"

namespace {

constexpr std::uint16_t kDiskReadError = 100;
constexpr std::uint16_t kDiskWriteError = 101;
constexpr std::uint16_t kFileNotOpen = 103;

// A DOS file position has 32 bits, so a file reads as at most 2^32 - 1 bytes (offsets 0 to
// 2^32 - 2) and no position a program computes can wrap onto another byte of the file.
constexpr off_t kFileLimit = 0xFFFFFFFF;

// Where the file used last stands: only this module moves the descriptors of files, so a
// transfer need not ask the host each time (a search reads thousands of windows in a row).
struct KnownPosition {
    int Fd = -1;
    off_t At = 0;
};
KnownPosition known;

off_t PositionOf(int fd) {
    if (known.Fd == fd) return known.At;
    off_t at = hostcall::Seek(fd, 0, SEEK_CUR);
    known = at >= 0 ? KnownPosition{fd, at} : KnownPosition{};
    return at;
}

// After a transfer: the position moved by what was moved, or is not known after a failure.
void Moved(int fd, off_t at, bool ok) { known = ok ? KnownPosition{fd, at} : KnownPosition{}; }

// The part of a transfer of `count` bytes at the file's position that lies below the limit;
// `at` gets the position.
std::uint16_t WithinLimit(int fd, std::uint16_t count, off_t& at) {
    at = PositionOf(fd);
    if (at < 0 || at >= kFileLimit) return 0;
    return static_cast<std::uint16_t>(std::min<off_t>(count, kFileLimit - at));
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Reserves the blocks a write will fill, so that a full disk refuses the write before any
// byte of the file changes.  A file system that cannot reserve is written to directly.
bool ReserveBlocks(int fd, off_t at, std::uint16_t count) {
    int rc;
    do rc = hostcall::Reserve(fd, FALLOC_FL_KEEP_SIZE, at, count);
    while (rc != 0 && errno == EINTR);
    return rc == 0 || !DiskFull(errno);
}

// Why the last Reset failed, in the host's words, for the user after the end.
struct Refusal {
    std::string Name;  // the DOS name as the program gave it
    std::string Reason;
};
Refusal refusal;

constexpr std::string_view kNotRegular = "not a regular file";

// The host's words for a DOS error found without asking the host for more.
std::string ReasonOf(int error) {
    switch (error) {
        case dos::kFileNotFound:
        case dos::kPathNotFound: return std::strerror(ENOENT);
        case dos::kAccessDenied: return std::strerror(EACCES);
        case dos::kTooManyOpenFiles: return std::strerror(EMFILE);
        case dos::kInvalidDrive: return "no such drive";
        case platform::kNotReadyFailed: return "the drive is not ready";
        default: return "DOS error " + std::to_string(error);
    }
}

// What a file was opened as, so that a program can ask later whether its name still names
// it: the host path of the name (a link's own), and what stood there then.
struct OpenedName {
    int Fd = -1;
    std::uint8_t Drive = 0;
    std::string Path;
    dev_t Dev = 0;
    ino_t Ino = 0;
    bool Known = false;  // what stood there could be looked at
};
std::vector<OpenedName> openedNames;

// What stands at a host path beneath a drive's root now, not following a link.
bool IdentityAt(std::uint8_t drive, const std::string& path, struct stat& st) {
    int fd = platform::OpenInsideRoot(platform::DriveRoot(drive), path, O_PATH);
    if (fd < 0) return false;
    bool looked = hostcall::FStat(fd, &st) == 0;
    hostcall::Close(fd);
    return looked;
}

void NoteName(int fd, std::uint8_t drive, const std::string& path) {
    OpenedName name{fd, drive, path};
    struct stat st {};
    name.Known = IdentityAt(drive, path, st);
    name.Dev = st.st_dev;
    name.Ino = st.st_ino;
    openedNames.push_back(std::move(name));
}

void ForgetName(int fd) {
    std::erase_if(openedNames, [fd](const OpenedName& n) { return n.Fd == fd; });
}

// The entry a resolved DOS name names, as the host has it now, and the host path of the
// name itself; 0 or a DOS error.
int LocateEntry(const platform::PathTarget& target, platform::EntryFacts& facts, std::string& namePath) {
    using namespace platform;
    if (target.Last.empty() || HasWildcard(target.Last)) return dos::kFileNotFound;
    char key[kKeyLength];
    NameKey(target.Last, key);
    std::int32_t index = FindEntryByKey(target.Listing, key);
    if (index < 0) return dos::kFileNotFound;
    auto at = static_cast<std::uint32_t>(index);
    if (!EntryDetails(target.Listing, at, facts, true)) return dos::kFileNotFound;
    namePath = JoinHostPath(target.HostDir, ListingEntry(target.Listing, at)->Host);
    return 0;
}

// What a descriptor opened for writing must be: a regular file its owner may write.
bool WritableRegular(int fd, std::string& why) {
    struct stat st;
    if (hostcall::FStat(fd, &st) != 0) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = kNotRegular;
    else if (!(st.st_mode & S_IWUSR)) why = std::strerror(EACCES);
    return why.empty();
}

// Opens the host file of a resolved DOS name; 0 or a DOS error, with the host's words for
// it in `why` where they say more than the error.
int OpenEntry(const platform::PathTarget& target, int& fd, std::string& why) {
    using namespace platform;
    EntryFacts facts;
    std::string namePath;
    if (int error = LocateEntry(target, facts, namePath); error != 0) return error;
    // DOS refuses to open a read-only file for writing, whoever runs the program.
    if (!facts.Regular || (facts.Attr & dos::kReadOnly)) {
        why = (facts.Attr & dos::kDirectory) ? std::strerror(EISDIR)
              : !facts.Regular               ? std::string(kNotRegular)
                                             : std::strerror(EACCES);
        return dos::kAccessDenied;
    }
    // O_NONBLOCK: a FIFO put in the file's place since it was listed must not hang us.
    // From the root down, never through a link: nothing outside the drive is opened.
    fd = OpenInsideRoot(DriveRoot(target.Drive), facts.HostPath, O_RDWR | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        why = std::strerror(error);
        return error == ENOENT ? dos::kFileNotFound : dos::kAccessDenied;
    }
    if (!WritableRegular(fd, why)) {
        hostcall::Close(fd);
        fd = -1;
        return dos::kAccessDenied;
    }
    if (int flags = hostcall::FileControl(fd, F_GETFL); flags >= 0)
        hostcall::FileControl(fd, F_SETFL, flags & ~O_NONBLOCK);
    NoteName(fd, target.Drive, namePath);
    return 0;
}

bool NotOpen(const dos::File& f) {
    if (f.Handle >= 0) return false;
    platform::SetIoResult(kFileNotOpen);
    return true;
}

}  // namespace

namespace dos {

void Assign(File& f, std::string_view name) {
    platform::NoteActivity();
    f.Name = name;  // a name keeps its first 79 characters
    f.Handle = -1;
}

void Reset(File& f) {
    using namespace platform;
    platform::NoteActivity();
    if (f.Handle >= 0) {
        ForgetName(f.Handle);
        hostcall::Close(f.Handle);
        f.Handle = -1;
    }
    known = KnownPosition{};
    PathTarget target;
    int error = ResolveTarget(f.Name.View(), target);
    if (error == kNotReadyIgnored) error = kFileNotFound;
    int fd = -1;
    std::string why;
    if (error == 0) error = OpenEntry(target, fd, why);
    if (error == 0) f.Handle = fd;
    refusal = error == 0 ? Refusal{} : Refusal{f.Name.Str(), why.empty() ? ReasonOf(error) : why};
    SetIoResult(static_cast<std::uint16_t>(error));
}

void ReportWhyNotOpened(const File& f) {
    platform::NoteActivity();
    if (refusal.Name.empty() || refusal.Name != f.Name.View()) return;
    platform::KeepForEnd(cp437::ToUtf8(refusal.Name) + ": " + refusal.Reason);
}

bool StillNamed(const File& f) {
    platform::NoteActivity();
    auto name = std::find_if(openedNames.begin(), openedNames.end(),
                             [&f](const OpenedName& n) { return n.Fd == f.Handle; });
    struct stat open, now;
    // A link in the name's place is looked at itself: one put there anew is another.
    if (f.Handle < 0 || name == openedNames.end() || !name->Known ||
        hostcall::FStat(f.Handle, &open) != 0 || open.st_nlink == 0)
        return false;
    return IdentityAt(name->Drive, name->Path, now) && now.st_dev == name->Dev &&
           now.st_ino == name->Ino;
}

void Seek(File& f, std::uint32_t position) {
    platform::NoteActivity();
    if (NotOpen(f)) return;
    bool ok = hostcall::Seek(f.Handle, static_cast<off_t>(position), SEEK_SET) >= 0;
    Moved(f.Handle, static_cast<off_t>(position), ok);
    platform::SetIoResult(ok ? 0 : kDiskReadError);
}

void BlockRead(File& f, void* buffer, std::uint16_t count, std::uint16_t& moved) {
    platform::NoteActivity();
    moved = 0;
    if (NotOpen(f)) return;
    off_t at = 0;
    count = WithinLimit(f.Handle, count, at);  // past the limit is end of file
    std::uint16_t result = 0;
    auto* p = static_cast<char*>(buffer);
    while (moved < count) {
        ssize_t n = hostcall::Read(f.Handle, p + moved, count - moved);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = kDiskReadError;
        if (n <= 0) break;  // end of file: a short read is no error
        moved = static_cast<std::uint16_t>(moved + n);
    }
    if (moved > 0) platform::FilesWritten();  // a search asks the file's size anew
    Moved(f.Handle, at + moved, result == 0 && at >= 0);
    platform::SetIoResult(result);
}

void BlockWrite(File& f, const void* buffer, std::uint16_t count, std::uint16_t& moved) {
    platform::NoteActivity();
    moved = 0;
    if (NotOpen(f)) return;
    off_t at = 0;
    count = WithinLimit(f.Handle, count, at);  // a file cannot grow past the limit
    // A full disk moves fewer bytes, which the count reports: here none at all.
    if (count > 0 && !ReserveBlocks(f.Handle, at, count)) count = 0;
    std::uint16_t result = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (moved < count) {
        ssize_t n = hostcall::Write(f.Handle, p + moved, count - moved);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && !DiskFull(errno)) result = kDiskWriteError;
        if (n <= 0) break;
        moved = static_cast<std::uint16_t>(moved + n);
    }
    if (moved > 0) platform::FilesWritten();  // a search asks the file's size anew
    Moved(f.Handle, at + moved, result == 0 && at >= 0);
    // Success is reported only once the change is on stable storage.
    if (moved > 0 && hostcall::Sync(f.Handle) != 0) result = kDiskWriteError;
    platform::SetIoResult(result);
}

void Close(File& f) {
    platform::NoteActivity();
    if (NotOpen(f)) return;
    if (known.Fd == f.Handle) known = KnownPosition{};
    ForgetName(f.Handle);
    int rc = hostcall::Close(f.Handle);
    f.Handle = -1;
    platform::SetIoResult(rc == 0 || errno == EINTR ? 0 : kDiskWriteError);
}

}  // namespace dos
