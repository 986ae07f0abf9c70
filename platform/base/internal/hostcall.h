// The layer's calls of the host's services, in one place: files, directories, paths, the
// terminal's modes and size, polls and descriptor flags.  A build with -DQUILLANE_FAULTS=ON
// can make the k-th call of a kind fail, come back short or stop the process, as a test
// asks (see hostcall.cpp); any other build calls the host straight.  Signals, clocks, time
// conversion, the environment and the process's limits are no services a run can find
// failing, and are called where they are needed.
#pragma once

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>

namespace hostcall {

// What a fault plan counts a call as.  The back ends' own streams (the key script, the
// screen snapshots, the key recording, the terminal's bytes, the lines on standard error)
// are counted as Console calls, apart from the program's files, so that a plan naming the
// k-th read of a DOS file names the same call whatever the back end does.
enum class Kind {
    // The program's files and directories, and the DOS view's.
    Open,
    Read,
    Write,
    Seek,
    Sync,
    Close,
    DirRead,
    Status,
    Reserve,
    Spawn,     // a pipe made or a command started
    Poll,      // a wait for descriptors
    Child,     // a started command's status asked for, or a signal sent to it
    Path,      // realpath, getcwd, access
    Console,   // the back ends' streams, whatever the call
    Terminal,  // the terminal's modes and size, and whether a descriptor is one
    Flags,     // a descriptor's flags (fcntl)
};
constexpr int kKinds = 16;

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
// How long the layer waits for a host that takes nothing before it gives up, `ms` unless
// QUILLANE_FAULT_STALL_MS says less, so that a test of a stalled sink need not wait.
int StallLimitMs(int ms);
#else
inline Fault Next(Kind) { return {}; }
inline void LeaveThreadOutOfPlan() {}
constexpr int StallLimitMs(int ms) { return ms; }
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

inline int Open(const char* path, int flags, mode_t mode = 0, Kind kind = Kind::Open) {
    return Failed(Next(kind)) ? -1 : ::open(path, flags, mode);
}
inline int OpenAt(int dir, const char* path, int flags, mode_t mode = 0) {
    return Failed(Next(Kind::Open)) ? -1 : ::openat(dir, path, flags, mode);
}
inline long OpenAt2(int dir, const char* path, open_how* how) {
    return Failed(Next(Kind::Open)) ? -1 : ::syscall(SYS_openat2, dir, path, how, sizeof *how);
}
inline ssize_t Read(int fd, void* buffer, std::size_t n, Kind kind = Kind::Read) {
    Fault f = Next(kind);
    return Failed(f) ? -1 : ::read(fd, buffer, Shortened(f, n));
}
inline ssize_t Write(int fd, const void* buffer, std::size_t n, Kind kind = Kind::Write) {
    Fault f = Next(kind);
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
inline int Close(int fd, Kind kind = Kind::Close) {
    Fault f = Next(kind);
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
inline int FStat(int fd, struct stat* st, Kind kind = Kind::Status) {
    return Failed(Next(kind)) ? -1 : ::fstat(fd, st);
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

// The canonical form of `path` into `resolved` (PATH_MAX bytes), or nullptr with errno.
inline char* RealPath(const char* path, char* resolved) {
    return Failed(Next(Kind::Path)) ? nullptr : ::realpath(path, resolved);
}
inline char* CurrentDir(char* buffer, std::size_t size) {
    return Failed(Next(Kind::Path)) ? nullptr : ::getcwd(buffer, size);
}
inline int Access(const char* path, int mode) {
    return Failed(Next(Kind::Path)) ? -1 : ::access(path, mode);
}

inline int Poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
    return Failed(Next(Kind::Poll)) ? -1 : ::poll(fds, n, timeoutMs);
}

inline int Pipe(int fds[2], int flags) {
    return Failed(Next(Kind::Spawn)) ? -1 : ::pipe2(fds, flags);
}
// As posix_spawn: 0, or the error number.
inline int Spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attr, char* const argv[], char* const envp[]) {
    Fault f = Next(Kind::Spawn);
    return f.Error != 0 ? f.Error : ::posix_spawn(pid, path, actions, attr, argv, envp);
}
inline pid_t WaitChild(pid_t pid, int* status, int options) {
    return Failed(Next(Kind::Child)) ? -1 : ::waitpid(pid, status, options);
}
inline int Signal(pid_t pid, int sig) { return Failed(Next(Kind::Child)) ? -1 : ::kill(pid, sig); }
// For a signal handler: the fault plan's bookkeeping is not safe there, so no plan counts
// or fails this one.
inline int SignalInHandler(pid_t pid, int sig) { return ::kill(pid, sig); }
// The bytes waiting to be read from a pipe, asked as a poll asks (FIONREAD).
inline int BytesWaiting(int fd, int* n) {
    return Failed(Next(Kind::Poll)) ? -1 : ::ioctl(fd, FIONREAD, n);
}
// fcntl with an int argument (F_GETFD, F_GETFL, F_SETFL).
inline int FileControl(int fd, int command, int arg = 0) {
    return Failed(Next(Kind::Flags)) ? -1 : ::fcntl(fd, command, arg);
}

// isatty: 1, or 0 with errno.
inline int IsTerminal(int fd) { return Failed(Next(Kind::Terminal)) ? 0 : ::isatty(fd); }
inline int GetModes(int fd, struct termios* modes) {
    return Failed(Next(Kind::Terminal)) ? -1 : ::tcgetattr(fd, modes);
}
inline int SetModes(int fd, int when, const struct termios* modes) {
    return Failed(Next(Kind::Terminal)) ? -1 : ::tcsetattr(fd, when, modes);
}
inline int FlushInput(int fd) { return Failed(Next(Kind::Terminal)) ? -1 : ::tcflush(fd, TCIFLUSH); }
// ioctl with a pointer argument (the window size, the keyboard's LEDs).
template <typename T>
int Control(int fd, unsigned long request, T* arg) {
    return Failed(Next(Kind::Terminal)) ? -1 : ::ioctl(fd, request, arg);
}

// Writes all of `n` bytes, carrying on after an interrupted or short write and waiting a
// moment when a non-blocking descriptor is full; false (errno set) when the descriptor
// takes no more.  Safe in a signal handler, as each call it makes is.
bool WriteAll(int fd, const void* data, std::size_t n, Kind kind);

}  // namespace hostcall
