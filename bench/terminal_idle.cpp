// Terminal back end costs: the CPU time a program takes while it polls the keyboard idly
// for five seconds on a terminal (a pseudo-terminal here), and the bytes sent for a full
// redraw against one changed line and one changed cell.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"
#include "dos.h"
#include "startup.h"
#include "termdraw.h"

void ProgramMain() {}

namespace {

constexpr double kIdleSeconds = 5.0;

double CpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(ru.ru_utime) + s(ru.ru_stime);
}

// In the child, on the pseudo-terminal: the layer starts on the terminal back end, then
// KeyWaiting is polled in a loop with nothing typed, as a program waiting for a key does.
[[noreturn]] void IdleChild(int reportFd) {
    setenv("DOS_CONSOLE", "terminal", 1);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    char name[] = "terminal_idle";
    char* argv[] = {name, nullptr};
    platform::Start(1, argv);
    con::ClearScreen();
    con::Write("Polling the keyboard idly");
    double before = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    long polls = 0;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
           kIdleSeconds) {
        con::KeyWaiting();
        ++polls;
    }
    double used = CpuSeconds() - before;
    char line[128];
    int n = std::snprintf(line, sizeof line, "%.6f %ld\n", used, polls);
    if (write(reportFd, line, static_cast<std::size_t>(n)) < 0) _exit(3);
    close(reportFd);
    dos::Halt(0);
}

bool IdleCpu(double& cpu, long& polls) {
    int report[2];
    if (pipe(report) != 0) return false;
    int master = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
        close(report[0]);
        IdleChild(report[1]);
    }
    close(report[1]);
    // Drain what the child draws, so that it never blocks on a full terminal.
    char buf[4096];
    for (;;) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, 100) > 0 && read(master, buf, sizeof buf) <= 0) break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
    }
    std::string text;
    ssize_t n;
    while ((n = read(report[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(report[0]);
    close(master);
    waitpid(pid, nullptr, 0);
    return std::sscanf(text.c_str(), "%lf %ld", &cpu, &polls) == 2;
}

// A screen as the programs draw them: a title bar, a framed list, a help line.
std::vector<std::uint8_t> TypicalScreen() {
    std::vector<std::uint8_t> cells(pc::kVideoBytes);
    for (int row = 1; row <= pc::kRows; ++row) {
        std::string text =
            "C:\\DOCS\\REPORT" + std::to_string(row) + ".TXT    12,345  01-02-95  10:20";
        std::uint8_t attr = row == 1 ? 0x70 : row == 25 ? 0x30 : 0x1F;
        for (int col = 1; col <= pc::kColumns; ++col) {
            std::size_t i = static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2);
            std::size_t at = static_cast<std::size_t>(col - 3);
            cells[i] = col == 1 || col == 80 ? 0xBA : col >= 3 && at < text.size() ? text[at] : ' ';
            cells[i + 1] = col == 1 || col == 80 ? 0x1E : attr;
        }
    }
    return cells;
}

void RedrawBytes() {
    termcaps::Caps caps;
    termdraw::State state;
    termdraw::Reset(state, 80, 25);
    std::vector<std::uint8_t> cells = TypicalScreen();
    termdraw::Frame f;
    f.Cells = cells.data();
    f.Col = 1;
    f.Row = 25;
    f.Shape = pc::kCursorHidden;
    std::string out;
    termdraw::Encode(state, caps, f, out);
    std::size_t full = out.size();

    for (int col = 2; col <= 79; ++col) {
        std::size_t i = static_cast<std::size_t>((11 * 80 + col - 1) * 2);
        cells[i] = static_cast<std::uint8_t>('A' + col % 26);
        cells[i + 1] = 0x4E;  // the highlighted line of a list
    }
    out.clear();
    termdraw::Encode(state, caps, f, out);
    std::size_t line = out.size();

    cells[(5 * 80 + 9) * 2] = '*';
    out.clear();
    termdraw::Encode(state, caps, f, out);
    std::size_t cell = out.size();
    std::printf("bytes sent: full redraw %zu, one changed line %zu, one changed cell %zu\n", full,
                line, cell);
}

}  // namespace

int main() {
    RedrawBytes();
    double cpu = 0;
    long polls = 0;
    if (!IdleCpu(cpu, polls)) {
        std::printf("idle poll: could not run on a pseudo-terminal\n");
        return 1;
    }
    std::printf("idle KeyWaiting for %.0f s: %.1f ms of CPU (%.2f %%), %ld polls\n", kIdleSeconds,
                cpu * 1000, cpu / kIdleSeconds * 100, polls);
    return 0;
}
