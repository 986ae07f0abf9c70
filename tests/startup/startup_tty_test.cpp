// Start-up on a real terminal: the video mode the layer picks from what terminfo says of
// the terminal's colours, seen through the script back end's snapshot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

#include "progrun.h"

namespace {

// Runs the probe with standard input and output on a pseudo terminal of type `term`,
// the screen going to a file, and gives the mode line of its final snapshot.
std::string HeaderOnTerminal(const std::string& term, const std::map<std::string, std::string>& env) {
    progtest::TempDir dir;
    std::string screen = (dir.Path() / "screen.txt").string();
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo terminal";
    std::string slave = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (const char* name : {"NO_COLOR", "DOS_VIDEO", "DOS_ADAPTER", "DOS_KEYS", "DOS_DRIVES"})
            unsetenv(name);
        setenv("TERM", term.c_str(), 1);
        setenv("DOS_CONSOLE", "script", 1);
        setenv("DOS_SCREEN", screen.c_str(), 1);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(dir.Path().c_str()) != 0) _exit(126);
        execl(PROBE_PATH, PROBE_PATH, "args", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Drain the terminal until the probe has closed its side.
    char buf[256];
    while (read(master, buf, sizeof buf) > 0) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(status);
    std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(progtest::ReadFile(screen));
    if (shots.empty()) return "no snapshot";
    std::string header = shots.back().header;
    return header.substr(0, header.find(" cursor"));
}

TEST(StartupOnTerminal, ModeFollowsTheTerminalsColours) {
    struct Case {
        const char* term;
        std::map<std::string, std::string> env;
        const char* header;
    };
    const Case cases[] = {
        {"xterm-256color", {}, "mode 3"}, {"xterm-256color", {{"NO_COLOR", "1"}}, "mode 7"},
        {"vt100", {}, "mode 7"},  // an entry without a colour capability: no colours at all
        {"dumb", {}, "mode 7"},           {"vt100", {{"DOS_VIDEO", "color"}}, "mode 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.header, HeaderOnTerminal(c.term, c.env)) << c.term;
}

}  // namespace
