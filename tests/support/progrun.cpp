// Program-test support: fixture trees and script-mode runs of the real binaries.
#include "progrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// Builds throwaway directory trees, runs a program in a forked child with its streams and DOS_*
// settings pointed at files in such a tree, and turns what the run left behind into strings and
// parsed snapshots. Run prepares arguments, environment and working directory before the fork,
// ExecRun finishes the setup in the child, and the parent reads the files after waitpid, while the
// TempDir holding them still exists. ParseSnapshots and Final then work on the returned text
// alone. Helpers that take descriptors go down one name at a time, so the length of the whole path
// does not matter to them.
extern char** environ;

namespace progtest {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "qtest-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so root_ can be set only afterwards.
    if (!mkdtemp(templ.data())) std::abort();
    root_ = templ;
}

namespace {

// Removes the entry `name` of the directory open as `parent` and all below it, one level
// at a time, so that a tree deeper than PATH_MAX goes too; a directory left without
// permissions gets the owner's back first, so that read-only fixtures go as well.
void RemoveAt(int parent, const char* name) {
    struct stat st;
    // Links are not followed here: a link counts as a non-directory and is unlinked itself, so
    // what it points to stays.
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(parent, name, 0);
        return;
    }
    // Adds read, write and search for the owner and keeps the other bits: 0555 becomes 0755.
    // Without them the entries could be neither listed nor unlinked.
    fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0);
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<std::string> names;
    // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
    // fd stays open for the removals below. The names are collected first, so nothing is removed
    // while readdir is still walking the directory.
    if (DIR* d = fdopendir(dup(fd))) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.emplace_back(e->d_name);
        closedir(d);
    }
    for (const std::string& n : names) RemoveAt(fd, n.c_str());
    close(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

TempDir::~TempDir() { RemoveAt(AT_FDCWD, root_.c_str()); }

int OpenDown(const fs::path& from, const std::vector<std::string>& names, bool make) {
    int fd = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : names) {
        if (fd < 0) break;
        // The result is not looked at: a directory that already exists is simply opened next, and
        // a real failure shows up when openat fails.
        if (make) mkdirat(fd, name.c_str(), 0755);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The parent is closed whether or not the step worked, so one descriptor at most is left
        // at the end. After a failed step fd is -1, which ends the loop and is what the caller
        // gets.
        close(fd);
        fd = next;
    }
    return fd;
}

int OpenDir(const fs::path& dir) {
    std::vector<std::string> names;
    // "/a/b" becomes a, b below "/", and "a/b" the same names below ".". A trailing slash yields
    // an empty last part, which is skipped.
    for (const fs::path& part : dir.relative_path())
        if (!part.empty()) names.push_back(part.string());
    return OpenDown(dir.has_root_path() ? dir.root_path() : fs::path("."), names);
}

std::vector<std::string> LongNames(int levels) {
    std::vector<std::string> names;
    for (int level = 1; level <= levels; ++level) {
        char head[16];
        std::snprintf(head, sizeof head, "LEVEL%02d", level);
        // LEVEL01 has 7 characters, so 243 x's follow it; the padding shrinks if the number grows
        // a digit, keeping each name at 250.
        names.push_back(head + std::string(250 - std::strlen(head), 'x'));
    }
    return names;
}

void WriteAt(int dir, const std::string& name, const std::string& content, std::time_t mtime) {
    int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an error
    // ends it.
    for (std::size_t at = 0; at < content.size();) {
        ssize_t n = write(fd, content.data() + at, content.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    // Set after the last write, since writing would move the time again. Zero means leaving the
    // time as it is.
    if (mtime != 0) {
        struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        futimens(fd, times);
    }
    close(fd);
}

std::string ReadAt(int dir, const std::string& name) {
    std::string content;
    int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return content;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        content.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return content;
}

fs::path TempDir::File(const std::string& relative, const std::string& content, std::time_t mtime) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    // The unnamed stream is flushed and closed at the end of this statement, before SetMtime; a
    // later flush would change the time again.
    std::ofstream(p, std::ios::binary) << content;
    if (mtime != 0) SetMtime(p, mtime);
    return p;
}

fs::path TempDir::Dir(const std::string& relative, std::time_t mtime) {
    fs::path p = root_ / relative;
    fs::create_directories(p);
    // Creating entries in the directory afterwards moves its time, so a fixed time has to be set
    // once the directory is filled.
    if (mtime != 0) SetMtime(p, mtime);
    return p;
}

std::string TempDir::Read(const std::string& relative) const { return ReadFile(root_ / relative); }

std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says, where mktime would use the local zone.
    // March 1994 arrives here as year 94, month 2.
    return timegm(&tm);
}

void SetMtime(const fs::path& p, std::time_t mtime) {
    struct timespec times[2];
    times[0].tv_sec = mtime;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string, just as an empty one does; StillRuns
    // relies on this for processes that are gone.
    s << in.rdbuf();
    return s.str();
}

bool StillRuns(const fs::path& pidFile) {
    std::string pid = ReadFile(pidFile);
    pid = pid.substr(0, pid.find('\n'));
    if (pid.empty()) return false;
    // 100 tries with 10 ms between them make the wait of about a second.
    for (int tries = 0; tries < 100; ++tries) {
        std::string stat = ReadFile("/proc/" + pid + "/stat");
        std::size_t state = stat.rfind(')');  // the name in parentheses may hold anything
        // No parenthesis means the stat file could not be read, so the process has ended. The
        // state letter follows the last one: "12 (sh) Z 1" counts as ended.
        if (state == std::string::npos || stat.compare(state, 3, ") Z") == 0) return false;
        usleep(10000);
    }
    return true;
}

ShellResult Shell(const std::string& command, const std::string& input) {
    TempDir dir;
    dir.File("in", input);
    // The braces make the redirections cover the whole command list, and since cd comes first, in,
    // out and err are found in the temporary directory.
    std::string line = "cd '" + dir.Path().string() + "' && { " + command + "; } < in > out 2> err";
    int status = std::system(line.c_str());
    ShellResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = dir.Read("out");
    r.err = dir.Read("err");
    return r;
}

User Nobody() {
    const passwd* pw = getpwnam("nobody");
    return pw ? User{pw->pw_uid, pw->pw_gid} : User{65534, 65534};
}

namespace {

// Sets the soft limit of `resource` (in the child, before it runs the program); false when
// the host refuses it.
bool LowerLimit(int resource, rlim_t value) {
    struct rlimit limit {};
    // The current limits are read first so that the hard limit is handed back unchanged.
    getrlimit(resource, &limit);
    limit.rlim_cur = value;
    return setrlimit(resource, &limit) == 0;
}

// Where a run's key script, snapshots, printer bytes and standard streams go.
struct RunFiles {
    fs::path keys, screen, printer, out, err;
    explicit RunFiles(const fs::path& dir)
        : keys(dir / "keys.txt"),
          screen(dir / "screen.txt"),
          printer(dir / "printer.txt"),
          out(dir / "stdout.txt"),
          err(dir / "stderr.txt") {}
};

// Our environment without the layer's settings, then the script back end's on the run's
// files, then what the options set.
std::map<std::string, std::string> RunEnvironment(const RunOptions& options, const RunFiles& files) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        // Splits at the first equals sign, so "A=b=c" gives the name A and the value "b=c".
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        if (name.rfind("DOS_", 0) == 0 || name == "NO_COLOR") continue;  // a clean layer
        env[name] = kv.substr(eq + 1);
    }
    env["TZ"] = "UTC";
    env["DOS_CONSOLE"] = "script";
    env["DOS_KEYS"] = files.keys.string();
    env["DOS_SCREEN"] = files.screen.string();
    env["DOS_LPT1"] = files.printer.string();
    // Comes last so that a test can override any preset, TZ included.
    for (const auto& [k, v] : options.env) env[k] = v;
    return env;
}

// A null-ended array of C strings pointing into `strings`, for execve.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    // The pointers hold only while the strings are neither changed nor destroyed, so the vector
    // must be complete before this call.
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// In the child: standard input from /dev/null and the two outputs to files, the limits the
// options ask for, then the program.
[[noreturn]] void ExecRun(const RunOptions& options, int cwdFd, const RunFiles& files, const User* as,
                          char** argv, char** envp) {
    // Exit code 126 stands for a setup step that failed, 127 for a program that could not be
    // executed.
    if (cwdFd < 0 || fchdir(cwdFd) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err})
        if (fd > 2) close(fd);  // the program starts with the standard three alone
    if (options.openFiles > 0 && !LowerLimit(RLIMIT_NOFILE, options.openFiles)) _exit(126);
    if (options.addressSpace > 0 && !LowerLimit(RLIMIT_AS, options.addressSpace)) _exit(126);
    if (options.timeoutSeconds > 0) alarm(options.timeoutSeconds);  // outlives the exec
    // The order matters: setuid gives up the rights that setgroups and setgid need, so it goes
    // last.
    if (as != nullptr && (setgroups(0, nullptr) != 0 || setgid(as->gid) != 0 || setuid(as->uid) != 0))
        _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

RunResult Run(const RunOptions& options) {
    TempDir work;
    const bool dropRoot = options.unprivileged && geteuid() == 0;
    const User nobody = dropRoot ? Nobody() : User{};
    // The run's key script, snapshots and printer file live here: nobody's to write.
    if (dropRoot && chown(work.Path().c_str(), nobody.uid, nobody.gid) != 0) ADD_FAILURE() << "chown";
    const RunFiles files(work.Path());
    std::ofstream(files.keys) << options.keys;
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : RunEnvironment(options, files)) envStrings.push_back(k + "=" + v);
    std::vector<std::string> argStrings{options.program};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv = CStrings(argStrings), envp = CStrings(envStrings);

    // Opened here one level at a time: a directory deeper than PATH_MAX can be the run's.
    const int cwdFd = OpenDir(options.cwd.empty() ? work.Path() : options.cwd);
    pid_t pid = fork();
    if (pid == 0)
        ExecRun(options, cwdFd, files, dropRoot ? &nobody : nullptr, argv.data(), envp.data());
    // The child has its own copy of the descriptor, so the parent can drop this one at once.
    if (cwdFd >= 0) close(cwdFd);
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    // A run ended by a signal gets 128 plus its number: a timeout through SIGALRM, 14, gives 142.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(files.out);
    r.err = ReadFile(files.err);
    // When the options set DOS_SCREEN, the default screen file is not named to the program, and
    // standard output is taken as the snapshot text instead.
    r.screen = options.env.count("DOS_SCREEN") ? r.out : ReadFile(files.screen);
    r.printer = options.env.count("DOS_LPT1") ? std::string() : ReadFile(files.printer);
    return r;
}

namespace {

// Splits a UTF-8 row into its glyphs.
std::vector<std::string> Glyphs(const std::string& row) {
    std::vector<std::string> g;
    for (std::size_t i = 0; i < row.size();) {
        auto b = static_cast<unsigned char>(row[i]);
        // The lead byte tells the length: 0xE2, as in box-drawing characters, takes 3 bytes.
        // Anything below 0xC0 counts as one byte, so the loop always advances.
        std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        g.push_back(row.substr(i, n));
        i += n;
    }
    return g;
}

}  // namespace

std::string Snapshot::Text(int row, int col, int count) const {
    if (row < 1 || row > static_cast<int>(rows.size())) return {};
    auto g = Glyphs(rows[row - 1]);
    std::string s;
    // Stops at the end of a short row, so asking for 80 glyphs from column 79 of 80 gives two. col
    // must be at least 1.
    for (int c = col; c < col + count && c <= static_cast<int>(g.size()); ++c) s += g[c - 1];
    return s;
}

int Snapshot::Attr(int row, int col) const {
    // Each cell has two hex digits, so column 3 starts at offset 4 and "1F" there gives 31. A row
    // outside the snapshot throws.
    return std::stoi(attrs.at(row - 1).substr((col - 1) * 2, 2), nullptr, 16);
}

std::vector<Snapshot> ParseSnapshots(const std::string& text) {
    std::vector<Snapshot> shots;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("=== screen ", 0) != 0) continue;
        Snapshot s;
        s.label = line.substr(11);
        std::getline(in, s.header);
        // The count is tested before getline, so the line after the 25th row is left for the next
        // read. Text that breaks off early gives a snapshot with fewer rows.
        for (int r = 0; r < 25 && std::getline(in, line); ++r) s.rows.push_back(line);
        std::getline(in, line);  // === attributes
        for (int r = 0; r < 25 && std::getline(in, line); ++r) s.attrs.push_back(line);
        std::getline(in, line);  // === end
        shots.push_back(s);
    }
    return shots;
}

Snapshot Final(const RunResult& r) {
    auto shots = ParseSnapshots(r.screen);
    EXPECT_FALSE(shots.empty()) << "no snapshot; stderr: " << r.err;
    // After the failed expectation the caller still gets an empty snapshot, on which Text returns
    // nothing and Attr throws.
    return shots.empty() ? Snapshot{} : shots.back();
}

}  // namespace progtest
