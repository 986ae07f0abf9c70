// Quillane on a real terminal: the binary runs in a detached tmux session of 80 x 25 on a
// fixture drive, is driven with send-keys, and leaves its farewell in the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/progrun.h"

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool HaveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// A tmux server of its own running Quillane in a shell that records its exit code.
class Terminal {
public:
    Terminal(const fs::path& driveC, const std::string& args) {
        socket_ = "quillane-" + std::to_string(getpid()) + "-" + std::to_string(++serial_);
        std::string rc = (work_.Path() / "rc").string();
        std::string script = "cd " + Quote(work_.Path().string()) + "; " + QUILLANE_BIN + " " + args +
                             "; echo $? >" + rc + ".tmp; mv " + rc + ".tmp " + rc + "; exec sleep 600";
        std::string command = "env TERM=xterm-256color LC_ALL=C.UTF-8 LANG=C.UTF-8 DOS_CONSOLE=terminal "
                              "DOS_VIDEO=color DOS_DRIVES=C=" + Quote(driveC.string()) + " sh -c " + Quote(script);
        Tmux("new-session -d -x 80 -y 25 " + Quote(command));
    }
    ~Terminal() { Tmux("kill-server"); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::string Tmux(const std::string& args) const {
        return Output("env -u TMUX LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    std::string Screen() const { return Tmux("capture-pane -p -t 0"); }
    std::string Row(int row) const {
        std::stringstream ss(Screen());
        std::string line;
        for (int r = 1; std::getline(ss, line); ++r)
            if (r == row) return line;
        return {};
    }
    void Keys(const std::string& keys) const { Tmux("send-keys -t 0 " + keys); }
    bool Shows(const std::string& text) const {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }
    // The exit code once the program has ended, or -1.
    int ExitCode() const {
        fs::path rc = work_.Path() / "rc";
        if (!WaitFor([&] { return fs::exists(rc); })) return -1;
        return std::atoi(progtest::ReadFile(rc).c_str());
    }

private:
    template <typename F>
    static bool WaitFor(F done, int ms = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    }

    static inline int serial_ = 0;
    progtest::TempDir work_;
    std::string socket_;
};

TEST(QuillaneTmux, SetupScreenSearchAndFarewell) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c;
    c.File("SUB/FOUND.TXT", "f", progtest::Utc(2003, 1, 4, 9, 5, 8));
    Terminal t(c.Path(), "");
    ASSERT_TRUE(t.Shows("Drives to be Searched")) << t.Screen();
    EXPECT_NE(t.Row(11).find("║                  C "), std::string::npos) << t.Row(11);
    t.Keys("F1");
    ASSERT_TRUE(t.Shows("Help Screen")) << t.Screen();
    t.Keys("x");
    ASSERT_TRUE(t.Shows("File Masks to be Located")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.Shows("Re-enter Drive String")) << t.Screen();
    t.Keys("Home '*.txt' Enter");
    ASSERT_TRUE(t.Shows("Locate Completed")) << t.Screen();
    EXPECT_EQ(t.Row(5).rfind("│ FOUND.TXT     C:\\SUB     ", 0), 0u) << t.Row(5);
    t.Keys("Enter");
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(t.Row(1), "Thanks for using Quillane by Pellomar") << t.Screen();
}

TEST(QuillaneTmux, EscAtThePauseAbortsWithTheMessage) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c;
    for (int i = 1; i <= 20; ++i) c.File("F" + std::to_string(100 + i) + ".TXT", "f");
    Terminal t(c.Path(), "/d=c /m=*.txt");
    ASSERT_TRUE(t.Shows("Any Other Key - Continue")) << t.Screen();
    t.Keys("Escape");
    ASSERT_TRUE(t.Shows("Quillaned Aborted by User.")) << t.Screen();
    EXPECT_EQ(t.ExitCode(), 0);
    EXPECT_EQ(t.Row(1), "Thanks for using Quillane by Pellomar") << t.Screen();
}

}  // namespace
