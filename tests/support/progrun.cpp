// Program-test support: fixture trees and script-mode runs of the real binaries.
#include "progrun.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace progtest {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string templ = (fs::temp_directory_path() / "qtest-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    root_ = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give back write permission first, so read-only fixtures can be removed.
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
}

fs::path TempDir::File(const std::string& relative, const std::string& content, std::time_t mtime) {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    if (mtime != 0) SetMtime(p, mtime);
    return p;
}

fs::path TempDir::Dir(const std::string& relative, std::time_t mtime) {
    fs::path p = root_ / relative;
    fs::create_directories(p);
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
    s << in.rdbuf();
    return s.str();
}

ShellResult Shell(const std::string& command, const std::string& input) {
    TempDir dir;
    dir.File("in", input);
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

RunResult Run(const RunOptions& options) {
    TempDir work;
    fs::path cwd = options.cwd.empty() ? work.Path() : options.cwd;
    const bool dropRoot = options.unprivileged && geteuid() == 0;
    const User nobody = dropRoot ? Nobody() : User{};
    // The run's key script, snapshots and printer file live here: nobody's to write.
    if (dropRoot && chown(work.Path().c_str(), nobody.uid, nobody.gid) != 0) ADD_FAILURE() << "chown";
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        if (name.rfind("DOS_", 0) == 0 || name == "NO_COLOR") continue;  // a clean layer
        env[name] = kv.substr(eq + 1);
    }
    env["TZ"] = "UTC";
    env["DOS_CONSOLE"] = "script";
    fs::path keys = work.Path() / "keys.txt";
    fs::path screen = work.Path() / "screen.txt";
    fs::path printer = work.Path() / "printer.txt";
    std::ofstream(keys) << options.keys;
    env["DOS_KEYS"] = keys.string();
    env["DOS_SCREEN"] = screen.string();
    env["DOS_LPT1"] = printer.string();
    for (const auto& [k, v] : options.env) env[k] = v;

    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{options.program};
    argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    fs::path outPath = work.Path() / "stdout.txt";
    fs::path errPath = work.Path() / "stderr.txt";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd : {in, out, err})
            if (fd > 2) close(fd);  // the program starts with the standard three alone
        if (options.openFiles > 0) {
            struct rlimit limit {};
            getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = options.openFiles;
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        if (options.timeoutSeconds > 0) alarm(options.timeoutSeconds);  // outlives the exec
        if (dropRoot &&
            (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0))
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    r.screen = options.env.count("DOS_SCREEN") ? r.out : ReadFile(screen);
    r.printer = options.env.count("DOS_LPT1") ? std::string() : ReadFile(printer);
    return r;
}

namespace {

// Splits a UTF-8 row into its glyphs.
std::vector<std::string> Glyphs(const std::string& row) {
    std::vector<std::string> g;
    for (std::size_t i = 0; i < row.size();) {
        auto b = static_cast<unsigned char>(row[i]);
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
    for (int c = col; c < col + count && c <= static_cast<int>(g.size()); ++c) s += g[c - 1];
    return s;
}

int Snapshot::Attr(int row, int col) const {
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
    return shots.empty() ? Snapshot{} : shots.back();
}

}  // namespace progtest
