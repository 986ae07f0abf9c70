// Both programs on a real terminal (tmux), where what the terminal back end does with the
// user's settings reaches the programs' own screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "progrun.h"
#include "tmuxpane.h"

namespace {

using tmuxpane::Quote;

// ESCDELAY as long as ncurses' own default, or longer: a lone Esc is still the Esc key once
// the delay has passed, and leaves Quillane's setup screen and the installer's list.
TEST(ProgramsTmux, EscLeavesTheScreenAfterALongEscdelay) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* program;
        const char* shows;  // the screen Esc leaves
        const char* after;  // what shows once it has
    } const cases[] = {
        {QUILLANE_BIN, "Drives to be Searched", "ended 0"},
        {INSTALLER_BIN, "Installing: Q.EXE", "W to install keyboard"},
    };
    for (const Case& c : cases) {
        progtest::TempDir work;
        const std::string d = work.Path().string();
        std::string make = Quote(MKQEXE_BIN) + " --layout " + Quote(DEMO_LAYOUT) + " " +
                           Quote((work.Path() / "Q.EXE").string());
        ASSERT_EQ(0, std::system(make.c_str()));
        tmuxpane::Pane pane("escdelay");
        ASSERT_TRUE(pane.Start({{"TERM", "xterm-256color"},
                                {"LC_ALL", "C.UTF-8"},
                                {"DOS_DRIVES", "C=" + d},
                                {"ESCDELAY", "1500"}},
                               "cd " + Quote(d) + "; " + Quote(c.program) +
                                   "; echo ended $?; exec sleep 600"));
        ASSERT_TRUE(pane.Shows(c.shows)) << c.program;
        pane.Keys("Escape");
        EXPECT_TRUE(pane.Shows(c.after)) << c.program;
    }
}

}  // namespace
