// Terminal tests under tmux: a private tmux server per pane, a program started in a detached
// session of a given size, keys typed with send-keys, and the screen read back as text or as
// cells with the attributes tmux reports for them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tmuxpane {

// Whether tmux can be run at all; tests skip without it, but fail when CI is set.
bool Available();

// The text as one word for sh, whatever it holds.
std::string Quote(const std::string& s);

// Row `row` (1-based) of a captured screen; empty past its end.
std::string Row(const std::string& screen, int row);

// Polls until `done` holds or `ms` milliseconds have passed; true when it held.
template <typename F>
bool WaitFor(F done, int ms = 20000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A cell of the pane: its glyph and the SGR state tmux reports for it. Colours are SGR
// codes (30-37, 90-97 foreground; 40-47, 100-107 background; a palette entry above 15 as
// 1000 + n, plus 10 for background), -1 the terminal's default.
struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, underline = false, blink = false, reverse = false;
    bool lineDrawing = false;  // drawn from the line-drawing set: `glyph` is its VT100 letter
};

// One tmux server of its own (socket `name`-PID-N, no configuration file), so that tests
// running at once never meet; the server, all it runs and its socket end with the pane.
class Pane {
public:
    explicit Pane(const std::string& name);
    ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Runs `script` with sh -c in a detached session of `width` x `height`, `env` added to
    // the test's own environment (TMUX removed, LC_ALL=C.UTF-8 for tmux itself).
    bool Start(const std::map<std::string, std::string>& env, const std::string& script,
               int width = 80, int height = 25) const;
    // A tmux command on this server (arguments as sh reads them); its standard output.
    std::string Tmux(const std::string& args) const;
    // send-keys arguments: key names, or quoted text typed as it stands.
    bool Keys(const std::string& keys) const;
    // The bytes as they stand, all at once, as a terminal sends a paste (of any size).
    bool Paste(const std::string& bytes) const;

    std::string Screen() const;
    std::string Row(int row) const { return tmuxpane::Row(Screen(), row); }
    // Rows of cells as `capture-pane -e` reports them.
    std::vector<std::vector<Cell>> Cells() const;
    // Waits until the screen holds the text; a failure carries the last screen.
    ::testing::AssertionResult Shows(const std::string& text, int ms = 20000) const;

private:
    bool Run(const std::string& args, std::string* out) const;
    std::string socket_;
};

}  // namespace tmuxpane
