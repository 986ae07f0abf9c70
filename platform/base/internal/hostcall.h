// The layer's calls of the host's file services, in one place: a build with
// -DQUILLANE_FAULTS=ON can make the k-th call of a kind fail, come back short or stop the
// process, as a test asks (see hostcall.cpp); any other build calls the host straight.
#pragma once

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace hostcall {

enum class Kind { Open, Read, Write, Seek, Sync, Close, DirRead, Status, Reserve };
constexpr int kKinds = 9;

// What is to happen to one call: nothing, a failure with `error`, or a transfer of fewer
// bytes than asked for.
struct Fault {
    int Error = 0;
    bool ShortTransfer = false;
};

#ifdef QUILLANE_FAULTS
// Counts the call and says what the fault plan makes of it; a plan that stops the process
// does so here.
Fault Next(Kind kind);
// The calling thread's calls are neither counted nor failed from now on: a helper thread
// (the read-ahead) must not shift the numbers a fault plan names calls by.
void LeaveThreadOutOfPlan();
#else
inline Fault Next(Kind) { return {}; }
inline void LeaveThreadOutOfPlan() {}
#endif

// A failing call sets errno and gives -1, as the host's would.
inline bool Failed(const Fault& f) {
    if (f.Error == 0) return false;
    errno = f.Error;
    return true;
}

// A shortened transfer moves about half, and at least one byte.
inline std::size_t Shortened(const Fault& f, std::size_t n) {
    return f.ShortTransfer && n > 1 ? n / 2 : n;
}

inline int Open(const char* path, int flags, mode_t mode = 0) {
    return Failed(Next(Kind::Open)) ? -1 : ::open(path, flags, mode);
}
inline int OpenAt(int dir, const char* path, int flags, mode_t mode = 0) {
    return Failed(Next(Kind::Open)) ? -1 : ::openat(dir, path, flags, mode);
}
inline long OpenAt2(int dir, const char* path, open_how* how) {
    return Failed(Next(Kind::Open)) ? -1 : ::syscall(SYS_openat2, dir, path, how, sizeof *how);
}
inline ssize_t Read(int fd, void* buffer, std::size_t n) {
    Fault f = Next(Kind::Read);
    return Failed(f) ? -1 : ::read(fd, buffer, Shortened(f, n));
}
inline ssize_t Write(int fd, const void* buffer, std::size_t n) {
    Fault f = Next(Kind::Write);
    return Failed(f) ? -1 : ::write(fd, buffer, Shortened(f, n));
}
inline off_t Seek(int fd, off_t offset, int whence) {
    return Failed(Next(Kind::Seek)) ? -1 : ::lseek(fd, offset, whence);
}
inline int Sync(int fd) { return Failed(Next(Kind::Sync)) ? -1 : ::fsync(fd); }
// Blocks set aside for a later write (fallocate).
inline int Reserve(int fd, int mode, off_t at, off_t length) {
    return Failed(Next(Kind::Reserve)) ? -1 : ::fallocate(fd, mode, at, length);
}
// The descriptor is released whatever the answer, as Linux's close releases it.
inline int Close(int fd) {
    Fault f = Next(Kind::Close);
    int rc = ::close(fd);
    return Failed(f) ? -1 : rc;
}
inline long DirRead(int fd, void* buffer, std::size_t n) {
    Fault f = Next(Kind::DirRead);
    return Failed(f) ? -1 : ::syscall(SYS_getdents64, fd, buffer, Shortened(f, n));
}
inline int Stat(const char* path, struct stat* st) {
    return Failed(Next(Kind::Status)) ? -1 : ::stat(path, st);
}
inline int FStat(int fd, struct stat* st) {
    return Failed(Next(Kind::Status)) ? -1 : ::fstat(fd, st);
}
inline int FStatAt(int dir, const char* name, struct stat* st, int flags) {
    return Failed(Next(Kind::Status)) ? -1 : ::fstatat(dir, name, st, flags);
}
inline int FStatFs(int fd, struct statfs* st) {
    return Failed(Next(Kind::Status)) ? -1 : ::fstatfs(fd, st);
}
inline int StatX(int dir, const char* path, int flags, unsigned mask, struct statx* sx) {
    return Failed(Next(Kind::Status)) ? -1 : ::statx(dir, path, flags, mask, sx);
}

}  // namespace hostcall
