// Program tests: fixture trees with fixed file times, and runs of the real binaries in the
// key-script back end with their snapshots, printer bytes and exit codes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace progtest {

// Whether the layer under test has its fault seam (QUILLANE_FAULT plans, a shortened
// printer stall): the build's compile definitions reach the tests as well.
#ifdef QUILLANE_FAULTS
inline constexpr bool kFaultSeam = true;
#else
inline constexpr bool kFaultSeam = false;
#endif

// A temporary directory removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return root_; }
    // Creates a file (parents included) with the content and modification time (UTC).
    std::filesystem::path File(const std::string& relative, const std::string& content = {},
                               std::time_t mtime = 0);
    std::filesystem::path Dir(const std::string& relative, std::time_t mtime = 0);
    std::string Read(const std::string& relative) const;

private:
    std::filesystem::path root_;
};

// Directories whose whole path may be longer than the host lets one call name (PATH_MAX):
// reached one level at a time, by descriptors.  A descriptor (O_RDONLY, close-on-exec) of
// the directory the names lead to below `from`, made level by level when `make` asks;
// -1 when one is missing.
int OpenDown(const std::filesystem::path& from, const std::vector<std::string>& names,
             bool make = false);
// The same for a path of any length.
int OpenDir(const std::filesystem::path& dir);
// Names for such a chain: `levels` names of 250 characters ("LEVEL01xxx..."), whose DOS
// aliases (LEVEL0~1) take 9 characters a level, so that the host path passes PATH_MAX at
// the 17th level while 27 levels still fit in a DOS path.
std::vector<std::string> LongNames(int levels);
// A file in the directory open as `dir`, written (with the modification time, UTC) or read.
void WriteAt(int dir, const std::string& name, const std::string& content, std::time_t mtime = 0);
std::string ReadAt(int dir, const std::string& name);

// Seconds since 1970 of a UTC calendar time.
std::time_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Sets a path's modification time (not following a link).
void SetMtime(const std::filesystem::path& p, std::time_t mtime);

struct RunOptions {
    std::string program;  // path of the binary
    std::vector<std::string> args;
    std::string keys;                        // the key script
    std::map<std::string, std::string> env;  // DOS_* settings and the like; TZ=UTC is preset
    std::filesystem::path cwd;               // empty: a fresh temporary directory; any length
    unsigned timeoutSeconds = 0;             // a run still going then gets SIGALRM; 0: none
    unsigned openFiles = 0;                  // the run's limit of descriptors; 0: as ours
    std::size_t addressSpace = 0;            // the run's limit of address space in bytes; 0: as ours
    // Run as the unprivileged user "nobody" when the test runs as root, for what root
    // alone may do (read every directory); the run's own files are made nobody's, the
    // drives' trees must let nobody in.
    bool unprivileged = false;
};

struct RunResult {
    int exitCode = -1;
    std::string screen;   // every snapshot, as written
    std::string err;      // standard error
    std::string out;      // standard output (when DOS_SCREEN names a file)
    std::string printer;  // bytes the printer received (DOS_LPT1 defaults to a file here)
};

// The unprivileged user a run as root can take: "nobody", or 65534 where it is not known.
struct User {
    uid_t uid;
    gid_t gid;
};
User Nobody();

// Runs the program in the script back end (DOS_CONSOLE=script) and waits for it.
// Unless the options set them: DOS_KEYS is a file holding `keys`, DOS_SCREEN a file whose
// content becomes `screen`, DOS_LPT1 a file whose content becomes `printer`.
RunResult Run(const RunOptions& options);

// One snapshot, parsed.
struct Snapshot {
    std::string label;               // "dump 1", "exit 0"
    std::string header;              // "mode 3 cursor 1,3 hidden"
    std::vector<std::string> rows;   // 25 rows of 80 glyphs each (UTF-8)
    std::vector<std::string> attrs;  // 25 rows of 160 hex digits
    // Glyph text of a row (1-based) from a column (1-based) on, `count` glyphs.
    std::string Text(int row, int col = 1, int count = 80) const;
    // Attribute byte of a cell (1-based).
    int Attr(int row, int col) const;
};
std::vector<Snapshot> ParseSnapshots(const std::string& text);
// The last snapshot of a run (the one written at exit); fails the test when there is none.
Snapshot Final(const RunResult& r);

// Bytes of a file.
std::string ReadFile(const std::filesystem::path& p);

// Whether the process whose id a file holds (as `echo $$ >FILE` writes it) still runs, for
// up to a second (an ended process of another parent may take a moment to go); a zombie
// runs no more.  False when the file holds no id.
bool StillRuns(const std::filesystem::path& pidFile);

// Whether the programs are built with a sanitizer whose shadow memory takes terabytes of
// address space, so that no limit on the address space (RLIMIT_AS) lets them start.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr bool kShadowMemory = true;
#else
inline constexpr bool kShadowMemory = false;
#endif
#else
inline constexpr bool kShadowMemory = false;
#endif

struct ShellResult {
    int exitCode = -1;  // -1 when it did not exit by itself
    std::string out;    // standard output
    std::string err;    // standard error
};
// Runs a command line with sh in a fresh temporary directory, standard input from `input`,
// and waits for it.
ShellResult Shell(const std::string& command, const std::string& input = {});

}  // namespace progtest
