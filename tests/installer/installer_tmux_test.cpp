// The installer on a real terminal under tmux: an edit written back, and the fatal
// message left on the terminal.
#include "installer_run.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace {

using namespace itest;

// The installer on drive C, under tmux in a window larger than the PC's screen; its exit
// code shows in the window when it ends.
bool StartInTerminal(const tmuxpane::Pane& pane, const fs::path& drive,
                     std::map<std::string, std::string> env) {
    env["DOS_DRIVES"] = "C=" + drive.string();
    env["TERM"] = "xterm-256color";
    std::string script =
        "cd " + Quote(drive.string()) + "; " + Quote(INSTALLER_BIN) + "; echo EXIT=$?; sleep 60";
    return pane.Start(env, script, 82, 27);
}

// The first line of the screen that holds the text.
std::string LineWith(const std::string& screen, const std::string& text) {
    std::size_t at = screen.find(text);
    if (at == std::string::npos) return {};
    std::size_t begin = screen.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return screen.substr(begin, screen.find('\n', at) - begin);
}

TEST_F(InstallerTest, TerminalEditAndWrite) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Target(kLayout);
    std::string expected =
        Make(Replace(kLayout, "Character left: <Lft> | ^S", "Character left: <F2> | ^S"));
    tmuxpane::Pane tmux("qinst");
    ASSERT_TRUE(StartInTerminal(tmux, drive_.Path(), {{"DOS_VIDEO", "color"}}));
    ASSERT_TRUE(tmux.Shows("Installing: Q.EXE"));
    EXPECT_NE(std::string::npos, LineWith(tmux.Screen(), "Character left").find("P: <Lft>"));
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.Shows("<Scroll Lock> literal"));
    EXPECT_NE(std::string::npos, LineWith(tmux.Screen(), "Installing:").find("Command"));
    tmux.Keys("F12");  // the terminal's Scroll Lock
    ASSERT_TRUE(tmux.Shows("Literal"));
    tmux.Keys("F12");
    ASSERT_TRUE(tmux.Shows("═Command═"));
    tmux.Keys("C F2");
    ASSERT_TRUE(tmux.Shows("P: <F2>"));
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.Shows("ESC-exit"));
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.Shows("W to install keyboard, Q to quit:"));
    tmux.Keys("w");
    ASSERT_TRUE(tmux.Shows("EXIT=0"));
    EXPECT_EQ(expected, TargetBytes());
}

// Another program rewrites Q.EXE in place (as cp or truncate do), renames another file
// over it or removes it while the list is shown: nothing is written to any file, the run
// ends as a failed write does, and the terminal is told after the end that the file changed.
TEST_F(InstallerTest, TerminalTargetChangedWhileTheListIsShown) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    const fs::path target = drive_.Path() / "Q.EXE";
    auto rewrite = [&](const std::string& bytes) {
        return [&target, bytes] { std::ofstream(target, std::ios::binary | std::ios::trunc) << bytes; };
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string now;  // what Q.EXE then holds, and the file the installer opened too
        bool replaced;    // the file the installer opened is no longer Q.EXE: it keeps its bytes
    };
    const std::string copied = Make(kLayout, {"--at", "100", "--seed", "7"});
    const std::string rekeyed =
        Make(Replace(kLayout, "Character left: <Lft> | ^S", "Character left: <F3> | ^S"));
    const Case cases[] = {
        {"another target copied over it", rewrite(copied), copied, false},
        {"cut to nothing", rewrite(""), "", false},
        {"its keys written by another installer", rewrite(rekeyed), rekeyed, false},
        {"a copy renamed over it",
         [&] {
             fs::copy_file(target, drive_.Path() / "N");
             fs::rename(drive_.Path() / "N", target);
         },
         Make(kLayout), true},
        {"removed", [&] { fs::remove(target); }, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Target(kLayout);
        // The file the installer opens, held to see what becomes of it.
        std::ifstream opened(target, std::ios::binary);
        tmuxpane::Pane tmux("qinst");
        ASSERT_TRUE(StartInTerminal(tmux, drive_.Path(), {{"DOS_VIDEO", "color"}}));
        ASSERT_TRUE(tmux.Shows("Installing: Q.EXE"));
        c.change();
        tmux.Keys("Enter");
        ASSERT_TRUE(tmux.Shows("<Scroll Lock> literal"));
        tmux.Keys("C F2 Enter");
        ASSERT_TRUE(tmux.Shows("P: <F2>"));
        tmux.Keys("Escape");
        ASSERT_TRUE(tmux.Shows("W to install keyboard, Q to quit:"));
        tmux.Keys("w");
        ASSERT_TRUE(tmux.Shows("EXIT="));
        std::string screen = tmux.Screen();
        EXPECT_NE(std::string::npos, screen.find("EXIT=1")) << screen;
        std::size_t fatal = screen.find("Error writing to keyboard installation area\n");
        std::size_t told =
            screen.find("Q.EXE changed while the installer ran: nothing was written to it\n");
        EXPECT_NE(std::string::npos, fatal) << screen;
        EXPECT_NE(std::string::npos, told) << screen;
        EXPECT_LT(fatal, told) << "told once the terminal is given back:\n" << screen;
        EXPECT_EQ(c.now, TargetBytes());
        std::string held((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>());
        EXPECT_EQ(c.replaced ? before : c.now, held);
    }
}

TEST_F(InstallerTest, TerminalKeepsTheFatalMessage) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    tmuxpane::Pane tmux("qinst");
    ASSERT_TRUE(StartInTerminal(tmux, drive_.Path(), {}));
    ASSERT_TRUE(tmux.Shows("EXIT=1"));
    // The alternate screen is gone; the message stays in the terminal.
    std::string screen = tmux.Screen();
    // The host's reason follows it, once the terminal is given back.
    EXPECT_NE(std::string::npos, screen.find("Executable file Q.EXE not found\n"
                                             "installer: Q.EXE: No such file or directory\nEXIT=1"))
        << screen;
}

}  // namespace
