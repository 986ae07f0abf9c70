// Signals on a real terminal: a program of ours on a pseudo terminal of its own, ended by a
// signal sent from outside, and what it leaves of the terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ptyrun {

namespace fs = std::filesystem;

// Every signal a process may catch whose default action ends it, but SIGPIPE and SIGXFSZ,
// which the layer ignores so that a write fails instead.
inline std::vector<int> EndingSignals() {
    std::vector<int> sigs = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigs.push_back(sig);
    return sigs;
}

// A signal's name as a test case's name: "HUP", "RTMIN_3" (gtest allows letters, digits, _).
inline std::string SignalName(int sig) {
    if (const char* name = sigabbrev_np(sig)) return name;
    return sig == SIGRTMIN ? "RTMIN" : "RTMIN_" + std::to_string(sig - SIGRTMIN);
}
// Names the cases of a suite parametrised by EndingSignals().
inline std::string SignalCaseName(const ::testing::TestParamInfo<int>& info) {
    return SignalName(info.param);
}

inline bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A program on a pseudo terminal of its own; what it writes is collected.
class PtyRun {
public:
    // Runs `program` in `cwd` with the arguments and DOS_* settings given (the terminal
    // back end, colour mode 3, a UTF-8 xterm).
    PtyRun(const std::string& program, const std::vector<std::string>& args,
           const std::map<std::string, std::string>& env, const fs::path& cwd) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        // A setting no program would choose, so that a give-back that only resets to a
        // default is told from one that puts back what was there.
        termios t{};
        tcgetattr(slave_, &t);
        t.c_cc[VERASE] = 'X' & 0x1F;
        t.c_lflag |= ECHOCTL;
        tcsetattr(slave_, TCSANOW, &t);
        tcgetattr(slave_, &before_);
        pid_ = fork();
        if (pid_ == 0) Child(program, args, env, cwd);
    }
    ~PtyRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return out_; }

    // Reads what the program writes until `text` has come or `ms` have passed.
    bool WaitForOutput(const std::string& text, int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
            Drain(20);
        return out_.find(text) != std::string::npos;
    }
    // Reads what the program writes until `fd` is readable or `ms` have passed: an event
    // outside the terminal (a watch on a directory) seen while the program runs on.
    bool WaitForReadable(int fd, int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        pollfd p[2] = {{fd, POLLIN, 0}, {master_, POLLIN, 0}};
        while (std::chrono::steady_clock::now() < until) {
            if (poll(p, 2, 20) < 0) return false;
            if (p[0].revents & POLLIN) return true;
            if (p[1].revents & POLLIN) Drain(0);
        }
        return false;
    }
    // Waits up to `ms` for the end; the wait status, or -1 when it did not end.
    int WaitForEnd(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                while (Drain(0)) {
                }
                return status;
            }
            Drain(10);
        }
        return -1;
    }
    bool SettingsAsBefore() const {
        termios now{};
        tcgetattr(slave_, &now);
        return SameSettings(before_, now);
    }
    // Whether the last switch to the alternate screen was followed by the switch back.
    bool LeftAlternateScreen() const {
        std::size_t on = out_.rfind("\x1b[?1049h");
        std::size_t off = out_.rfind("\x1b[?1049l");
        return on != std::string::npos && off != std::string::npos && off > on;
    }
    // Types bytes as the terminal's keyboard would send them.
    void Type(const std::string& bytes) const {
        if (write(master_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "typing failed";
    }
    bool InAlternateScreen() const { return out_.find("\x1b[?1049h") != std::string::npos; }

private:
    [[noreturn]] void Child(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env, const fs::path& cwd) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        int err = open("/dev/null", O_WRONLY);
        dup2(err, 2);
        close(master_);
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);  // the crash signals would leave cores
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        // A suite started in the background inherits SIGINT and SIGQUIT ignored, and the
        // program keeps what it inherits: the signals sent must end it.
        for (int sig : EndingSignals()) signal(sig, SIG_DFL);
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);  // a UTF-8 terminal, whatever the suite runs in
        setenv("DOS_CONSOLE", "terminal", 1);
        setenv("DOS_VIDEO", "color", 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        setenv("ASAN_OPTIONS",
               "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0", 1);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Whether anything came within `ms`.
    bool Drain(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        out_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string out_;
};

// Sends the signal and expects the program to end by it, leaving the terminal's settings as
// they were and the alternate screen.
inline void ExpectEndBySignal(PtyRun& run, int sig, const char* where) {
    ASSERT_EQ(kill(run.Pid(), sig), 0);
    int status = run.WaitForEnd(10000);
    ASSERT_NE(status, -1) << strsignal(sig) << " " << where << ": the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << strsignal(sig) << " " << where << ": status " << status;
    EXPECT_TRUE(run.SettingsAsBefore()) << strsignal(sig) << " " << where;
    EXPECT_TRUE(run.LeftAlternateScreen()) << strsignal(sig) << " " << where;
}

}  // namespace ptyrun
