// The terminal back end on a real terminal: termprobe runs in a detached tmux session of
// 80 x 25; keys typed with send-keys must arrive as BIOS key words, the frame must show
// with the right glyphs and colours, and every kind of end must give the terminal back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "progrun.h"
#include "tmuxpane.h"

namespace fs = std::filesystem;

namespace {

using tmuxpane::Cell;
using tmuxpane::Row;
using tmuxpane::WaitFor;

// termprobe in a tmux pane of its own, with a drive C that also holds what the shell around
// it records.
struct Session {
    progtest::TempDir dir;
    tmuxpane::Pane pane{"termtest"};
    int pid = 0;
    bool stderrInFile = true;  // else the probe's standard error is the terminal, as a user's is

    // Runs termprobe with `mode` in a shell that records `stty -g` before and after it,
    // its exit code, its standard error and what it left unread in the terminal ("left"),
    // then stays so the pane can be read.  Returns
    // once the probe has drawn its whole screen and waits for keys (grow and busy modes:
    // once it has started).
    // With `jobControl` the shell runs it as a job of its own: stopped, the shell notes the
    // terminal's settings in "stopped" and continues it in the foreground.
    void StartProbe(const std::string& mode, const std::string& env = "", bool jobControl = false) {
        std::string d = dir.Path().string();
        std::string err = stderrInFile ? " 2>" + d + "/err" : "";
        std::string probe = env + " " + TERMPROBE_PATH + " " + mode + err + "; rc=$?; ";
        std::string resume = "if [ $rc = 148 ]; then stty -g >" + d + "/stopped; fg; rc=$?; fi; ";
        // Signals that dump core leave none behind.
        std::string script = (jobControl ? "set -m; " : "") + std::string("ulimit -c 0; stty -g >") +
                             d + "/before; " + probe + (jobControl ? resume : "") + "echo $rc >" + d +
                             "/rc; stty -g >" + d + "/after; stty -icanon min 0 time 0; cat >" + d +
                             "/left; touch " + d + "/done; exec sleep 600";
        // A sanitizer build must leave SIGBUS to the program, which ends by it as by any other.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string sanitizer = std::string(asan ? asan : "") + ":handle_sigbus=0";
        ASSERT_TRUE(pane.Start({{"ASAN_OPTIONS", sanitizer},
                                {"TERM", "tmux-256color"},
                                {"LC_ALL", "C.UTF-8"},
                                {"LANG", "C.UTF-8"},
                                {"DOS_CONSOLE", "terminal"},
                                {"DOS_DRIVES", "C=" + d}},
                               script));
        ASSERT_TRUE(pane.Shows("termprobe pid")) << "termprobe did not start";
        if (mode != "grow" && mode != "busy") {
            ASSERT_TRUE(WaitFor([&] { return pane.Row(11) == "scroll 0"; })) << pane.Screen();
        }
        std::string first = pane.Row(1);
        pid = std::atoi(first.substr(first.find("pid ") + 4).c_str());
        ASSERT_GT(pid, 0);
    }

    std::string Cursor() const {
        return pane.Tmux("display -p -t 0 '#{cursor_x},#{cursor_y},#{cursor_flag}'");
    }
    bool WaitEnded() const {
        return WaitFor([&] { return fs::exists(dir.Path() / "done"); });
    }
    std::string File(const std::string& name) const { return dir.Read(name); }
};

// "keys N word XXXX" on row 10: the count and the last key word.
bool KeyLine(const std::string& plain, int& count, unsigned& word) {
    std::string row = Row(plain, 10);
    return std::sscanf(row.c_str(), "keys %d word %x", &count, &word) == 2;
}

struct KeyCase {
    const char* keys;  // send-keys arguments
    unsigned word;
};

const KeyCase kKeyCases[] = {
    {"a", 0x1E61},       {"Z", 0x2C5A},       {"7", 0x0837},       {"Enter", 0x1C0D},
    {"Escape", 0x011B},  {"BSpace", 0x0E08},  {"Tab", 0x0F09},     {"C-a", 0x1E01},
    {"C-c", 0x2E03},     {"C-s", 0x1F13},     {"C-q", 0x1011},     {"C-z", 0x2C1A},
    {"F1", 0x3B00},      {"F4", 0x3E00},      {"F5", 0x3F00},      {"F10", 0x4400},
    {"S-F1", 0x5400},    {"S-F6", 0x5900},    {"S-F10", 0x5D00},   {"C-F1", 0x5E00},
    {"C-F7", 0x6400},    {"C-F10", 0x6700},   {"M-F1", 0x6800},    {"M-F8", 0x6F00},
    {"M-F10", 0x7100},   {"Up", 0x4800},      {"Down", 0x5000},    {"Left", 0x4B00},
    {"Right", 0x4D00},   {"Home", 0x4700},    {"End", 0x4F00},     {"PPage", 0x4900},
    {"NPage", 0x5100},   {"IC", 0x5200},      {"DC", 0x5300},      {"C-Left", 0x7300},
    {"C-Right", 0x7400}, {"C-Up", 0x8D00},    {"C-Down", 0x9100},  {"C-Home", 0x7700},
    {"C-End", 0x7500},   {"C-PPage", 0x8400}, {"C-NPage", 0x7600}, {"M-Up", 0x9800},
    {"M-Home", 0x9700},  {"M-DC", 0xA300},    {"M-a", 0x1E00},     {"M-z", 0x2C00},
    {"M-1", 0x7800},     {"M-0", 0x8100},     {"BTab", 0x0F00},    {"Escape", 0x011B},
};

TEST(TerminalTmux, KeysArriveAsBiosKeyWords) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt"));
    int expected = 0;
    for (const KeyCase& k : kKeyCases) {
        s.pane.Keys(k.keys);
        ++expected;
        int count = -1;
        unsigned word = 0;
        bool arrived =
            WaitFor([&] { return KeyLine(s.pane.Screen(), count, word) && count >= expected; });
        ASSERT_TRUE(arrived) << k.keys << " did not arrive:\n" << s.pane.Screen();
        EXPECT_EQ(count, expected) << k.keys << " arrived as more than one key";
        EXPECT_EQ(word, k.word) << k.keys << " gave " << std::hex << word;
        expected = count;
    }
    // Typed ahead faster than the program reads: more keys than the BIOS buffer holds,
    // none lost, in order.
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
    s.pane.Keys(text);
    expected += static_cast<int>(text.size());
    int ahead = -1;
    unsigned lastWord = 0;
    ASSERT_TRUE(WaitFor([&] { return KeyLine(s.pane.Screen(), ahead, lastWord) && ahead >= expected; }))
        << s.pane.Screen();
    EXPECT_EQ(ahead, expected);
    EXPECT_EQ(lastWord, 0x0A39u);
    EXPECT_EQ(s.pane.Row(12).rfind("0A39 0938 0837 0736 0635 0534", 0), 0u) << s.pane.Screen();

    // F12 is the Scroll Lock key: the state flips and no key arrives.
    s.pane.Keys("F12");
    EXPECT_TRUE(WaitFor([&] { return s.pane.Row(11) == "scroll 1"; }));
    s.pane.Keys("F12");
    EXPECT_TRUE(WaitFor([&] { return s.pane.Row(11) == "scroll 0"; }));
    int count = -1;
    unsigned word = 0;
    ASSERT_TRUE(KeyLine(s.pane.Screen(), count, word));
    EXPECT_EQ(count, expected);
}

// Waits until the probe has taken `count` keys; true when it has taken exactly that many
// and the keys shown newest first (row 12) begin with `recent`.
::testing::AssertionResult TookKeys(const Session& s, int count, const std::string& recent) {
    int taken = -1;
    unsigned word = 0;
    WaitFor([&] { return KeyLine(s.pane.Screen(), taken, word) && taken >= count; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and no more come
    std::string screen = s.pane.Screen();
    if (KeyLine(screen, taken, word) && taken == count && Row(screen, 12).rfind(recent, 0) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << count << " keys, newest " << recent << ":\n"
                                         << screen;
}

// Input that stands for no key is dropped whole, however long: an escape sequence longer
// than any key up to its final byte (or, when that never comes, up to a pause), and mouse
// reports of every form.  Only the keys typed around them arrive.
TEST(TerminalTmux, OverlongSequencesAndMouseReportsTypeNothing) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt"));
    const std::string digits(100000, '1');
    s.pane.Paste("\x1b[" + digits + "~a");
    EXPECT_TRUE(TookKeys(s, 1, "1E61"));
    s.pane.Paste(
        "\x1b[M !!b\x1b[<0;10;5Mc\x1b[M\x60\xC3\xA1"
        "d");
    EXPECT_TRUE(TookKeys(s, 4, "2064 2E63 3062 1E61"));
    s.pane.Paste("\x1b[" + digits);  // its end never comes
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    s.pane.Keys("e");
    EXPECT_TRUE(TookKeys(s, 5, "1265 2064"));
    s.pane.Keys("C-x");
    ASSERT_TRUE(s.WaitEnded()) << s.pane.Screen();
    EXPECT_EQ(s.File("rc"), "0\n");
    EXPECT_EQ(s.File("left"), "") << "left for the shell";
}

// What was typed and never read when the program ends is not left for the shell to read.
TEST(TerminalTmux, KeysNotReadAreNotLeftForTheShell) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("slowend"));
    s.pane.Keys("C-x");
    ASSERT_TRUE(WaitFor([&] { return s.pane.Row(14).rfind("busy ", 0) == 0; })) << s.pane.Screen();
    s.pane.Paste("rm -rf *\r");
    ASSERT_TRUE(s.WaitEnded()) << s.pane.Screen();
    EXPECT_EQ(s.File("rc"), "0\n");
    EXPECT_EQ(s.File("left"), "");
    EXPECT_EQ(s.File("after"), s.File("before"));
}

// A lone Esc is told from the start of a sequence within ESCDELAY milliseconds, as for
// ncurses programs: 25 by default and for a value ncurses would pass over.
TEST(TerminalTmux, EscDelayFollowsEscdelay) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* env;
        int keys;
        const char* recent;
    } const cases[] = {
        {"ESCDELAY=1500", 1, "4800"},  // the rest of the arrow's bytes came in time
        {"", 3, "1E41 1A5B 011B"},     // Esc, then "[" and "A" as keys of their own
        {"ESCDELAY=1500ms", 3, "1E41 1A5B 011B"},
        {"ESCDELAY=-1500", 3, "1E41 1A5B 011B"},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt", c.env));
        s.pane.Keys("Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s.pane.Keys("-l '[A'");
        EXPECT_TRUE(TookKeys(s, c.keys, c.recent)) << c.env;
    }
}

// The frame of box characters, shade and attributes, in colour and in mode 7.
TEST(TerminalTmux, FrameShowsGlyphsAndColours) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    struct Expect {
        int row, col;
        const char* glyph;
        int fg, bg;
        bool bold, underline, blink, reverse;
    };
    const Expect colour[] = {
        {3, 1, "╔", 97, 44, false, false, false, false},  // 31: bright white on blue
        {3, 2, "═", 97, 44, false, false, false, false},
        {3, 12, "╗", 97, 44, false, false, false, false},
        {4, 1, "║", 97, 44, false, false, false, false},
        {4, 2, "▒", 93, 41, false, false, false, false},  // 78: yellow on red
        {5, 2, "R", 30, 47, false, false, false, false},  // 112: black on grey
        {6, 2, "B", 93, 40, false, false, true, false},   // blinking yellow
        {7, 2, "u", 34, 40, false, false, false, false},
        {8, 12, "╝", 97, 44, false, false, false, false},
        {10, 1, "k", 37, 40, false, false, false, false},
    };
    const Expect mono[] = {
        {3, 1, "╔", -1, -1, true, false, false, false},  // bright
        {4, 2, "▒", -1, -1, true, false, false, false},  // 78 is bright too
        {5, 2, "R", -1, -1, false, false, false, true},  // reverse
        {6, 2, "B", -1, -1, true, false, true, false},
        {7, 2, "u", -1, -1, false, true, false, false},  // underline
        {10, 1, "k", -1, -1, false, false, false, false},
    };
    for (bool isMono : {false, true}) {
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt", isMono ? "DOS_VIDEO=mono" : "DOS_VIDEO=color"));
        auto rows = s.pane.Cells();
        for (const Expect& e : isMono ? std::vector<Expect>(std::begin(mono), std::end(mono))
                                      : std::vector<Expect>(std::begin(colour), std::end(colour))) {
            std::string where = std::string(isMono ? "mono " : "colour ") + "row " +
                                std::to_string(e.row) + " col " + std::to_string(e.col);
            ASSERT_GE(rows.size(), static_cast<std::size_t>(e.row)) << where;
            ASSERT_GE(rows[e.row - 1].size(), static_cast<std::size_t>(e.col)) << where;
            const Cell& c = rows[e.row - 1][e.col - 1];
            EXPECT_EQ(c.glyph, e.glyph) << where;
            // A reversed default pair is reported either way round: only the flag counts.
            EXPECT_EQ(c.fg, e.fg) << where;
            EXPECT_EQ(c.bg, e.bg) << where;
            EXPECT_EQ(c.bold, e.bold) << where;
            EXPECT_EQ(c.underline, e.underline) << where;
            EXPECT_EQ(c.blink, e.blink) << where;
            EXPECT_EQ(c.reverse, e.reverse) << where;
        }
        EXPECT_EQ(s.Cursor(), "29,9,1\n") << "block cursor at column 30, row 10";
    }
}

// Glyphs follow the locale: Unicode in a UTF-8 one, whatever TERM names (one terminfo does
// not know is drawn as an ANSI terminal); in any other, frames and shades in the terminal's
// own line-drawing set and the rest as ASCII, or all as ASCII where no such set is known.
// Script mode's snapshots are a file format: UTF-8 in any locale.
TEST(TerminalTmux, GlyphsFollowTheLocale) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    const std::string frame = "╔══════════╗", shade = "║▒▒▒▒▒▒▒▒▒▒║";
    struct Case {
        const char* env;
        std::string row3, row4;
        bool lineDrawing;
    } const cases[] = {
        {"TERM=tmux-256color LC_ALL=C.UTF-8", frame, shade, false},
        {"TERM=no-such-terminal LC_ALL=C.UTF-8", frame, shade, false},
        {"TERM=tmux-256color LC_ALL=C", "lqqqqqqqqqqk", "xaaaaaaaaaax", true},
        {"TERM=xterm-256color LC_ALL=C", "lqqqqqqqqqqk", "xaaaaaaaaaax", true},
        {"TERM=no-such-terminal LC_ALL=C", "+==========+", "|::::::::::|", false},
    };
    for (const Case& c : cases) {
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt", c.env));
        auto rows = s.pane.Cells();
        ASSERT_GE(rows.size(), 5u) << c.env;
        std::string row3, row4;
        for (int col = 0; col < 12 && col < static_cast<int>(rows[3].size()); ++col) {
            row3 += rows[2][col].glyph;
            row4 += rows[3][col].glyph;
            EXPECT_EQ(rows[2][col].lineDrawing, c.lineDrawing) << c.env << " col " << col + 1;
            EXPECT_EQ(rows[3][col].lineDrawing, c.lineDrawing) << c.env << " col " << col + 1;
        }
        EXPECT_EQ(row3, c.row3) << c.env;
        EXPECT_EQ(row4, c.row4) << c.env;
        ASSERT_GE(rows[4].size(), 2u) << c.env;
        EXPECT_EQ(rows[4][1].glyph, "R") << c.env;
        EXPECT_FALSE(rows[4][1].lineDrawing) << c.env << ": text in the line-drawing set";
        s.pane.Keys("C-x");
        ASSERT_TRUE(s.WaitEnded()) << c.env << "\n" << s.pane.Screen();
        EXPECT_EQ(s.pane.Row(1), "Goodbye from termprobe") << c.env;
        EXPECT_EQ(s.File("after"), s.File("before")) << c.env;
    }

    progtest::RunOptions o;
    o.program = TERMPROBE_PATH;
    o.keys = "<dump> <Ctrl-X>";
    o.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
    progtest::RunResult r = progtest::Run(o);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(r.screen);
    ASSERT_FALSE(shots.empty()) << r.screen;
    EXPECT_EQ(shots[0].Text(3, 1, 12), frame);
    EXPECT_EQ(shots[0].Text(4, 1, 12), shade);
}

// A terminal whose description cannot move the cursor (dumb, or any without cup) is
// refused before the program starts, with one line and exit code 2, as a missing terminal
// is.
TEST(TerminalTmux, ATerminalThatCannotMoveItsCursorIsRefused) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir terminfo;
    terminfo.File("nocup.src",
                  "nocup|an xterm that cannot address its cursor,\n\tcup@, use=xterm-256color,\n");
    std::string tic = "tic -x -o " + tmuxpane::Quote(terminfo.Path().string()) + " " +
                      tmuxpane::Quote((terminfo.Path() / "nocup.src").string()) + " 2>/dev/null";
    bool haveTic = std::system(tic.c_str()) == 0;
    for (std::string term : {"dumb", "nocup"}) {
        if (term == "nocup" && !haveTic) continue;
        progtest::TempDir d;
        tmuxpane::Pane pane("termrefuse");
        std::string dir = d.Path().string();
        ASSERT_TRUE(pane.Start(
            {{"TERM", term}, {"TERMINFO", terminfo.Path().string()}, {"DOS_DRIVES", "C=" + dir}},
            std::string(TERMPROBE_PATH) + " halt 2>" + dir + "/err; echo $? >" + dir +
                "/rc.tmp; mv " + dir + "/rc.tmp " + dir + "/rc; exec sleep 600"));
        ASSERT_TRUE(WaitFor([&] { return fs::exists(d.Path() / "rc"); })) << term << "\n"
                                                                          << pane.Screen();
        EXPECT_EQ(d.Read("rc"), "2\n") << term;
        std::string err = d.Read("err");
        EXPECT_NE(err.find("TERM=" + term + ": this terminal cannot move its cursor"), std::string::npos)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.back(), '\n') << err;
        EXPECT_EQ(pane.Screen().find("termprobe pid"), std::string::npos) << term << ": it started";
    }
    EXPECT_TRUE(haveTic) << "tic could not build a terminal description";
}

// An orderly end: the terminal's settings come back and the farewell stays on the screen,
// also on terminals that have no alternate screen (the Linux console) or name their
// capabilities differently.
TEST(TerminalTmux, HaltGivesTheTerminalBackWithTheFarewell) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    for (const char* term : {"tmux-256color", "linux", "xterm-256color", "vt100"}) {
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt", std::string("TERM=") + term));
        s.pane.Keys("C-x");
        ASSERT_TRUE(s.WaitEnded()) << term << "\n" << s.pane.Screen();
        EXPECT_EQ(s.File("rc"), "0\n") << term;
        EXPECT_EQ(s.File("after"), s.File("before")) << term;
        std::string plain = s.pane.Screen();
        EXPECT_EQ(Row(plain, 1), "Goodbye from termprobe") << term;
        EXPECT_EQ(plain.find("termprobe pid"), std::string::npos) << term << ": the PC's screen stayed";
        EXPECT_EQ(s.Cursor(), "0,2,1\n") << term << ": the cursor where DOS left it, and visible";
    }
}

// Every other kind of end gives the terminal back exactly as it was found: the program's
// own faults, and every signal whose default action ends the process, after which the
// signal itself ends it.
TEST(TerminalTmux, EveryEndRestoresTheTerminal) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    struct End {
        const char* mode;
        int signal;  // sent from outside; 0: Ctrl-X makes termprobe end itself
    } const ends[] = {
        {"runerror", 0},    {"segv", 0},        {"abort", 0},        {"halt", SIGTERM},
        {"halt", SIGHUP},   {"halt", SIGINT},   {"halt", SIGQUIT},   {"halt", SIGUSR1},
        {"halt", SIGUSR2},  {"halt", SIGALRM},  {"halt", SIGVTALRM}, {"halt", SIGPROF},
        {"halt", SIGXCPU},  {"halt", SIGIO},    {"halt", SIGPWR},    {"halt", SIGSTKFLT},
        {"halt", SIGRTMIN}, {"halt", SIGRTMAX}, {"halt", SIGILL},    {"halt", SIGTRAP},
        {"halt", SIGSYS},   {"halt", SIGBUS},
    };
    for (const End& e : ends) {
        std::string what = std::string(e.mode) + " " + (e.signal ? strsignal(e.signal) : "");
        Session s;
        ASSERT_NO_FATAL_FAILURE(s.StartProbe(e.mode));
        if (e.signal) kill(s.pid, e.signal);
        else s.pane.Keys("C-x");
        ASSERT_TRUE(s.WaitEnded()) << what << "\n" << s.pane.Screen();
        EXPECT_EQ(s.File("after"), s.File("before")) << what;
        EXPECT_NE(s.File("rc"), "0\n") << what;
        if (e.signal) {
            EXPECT_EQ(s.File("rc"), std::to_string(128 + e.signal) + "\n") << what;
        }
        EXPECT_EQ(s.pane.Screen().find("scroll 0"), std::string::npos) << what << ": alternate screen";
        std::string cursor = s.Cursor();
        EXPECT_EQ(cursor.substr(cursor.size() - 2), "1\n") << what << ": cursor hidden";
        if (std::string(e.mode) == "runerror") {
            EXPECT_EQ(s.File("rc"), "204\n");
            EXPECT_EQ(s.File("err"), "termprobe: Runtime error 204\n");
            EXPECT_EQ(s.pane.Row(2), "termprobe fails");
        }
    }
}

// What the printer's command writes on its standard error (the terminal here) never
// reaches the program's screen; it is shown there once the terminal is given back.
TEST(TerminalTmux, PrinterCommandReportStaysOffTheScreen) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    s.stderrInFile = false;
    std::string said = (s.dir.Path() / "said").string();
    std::string command = "|echo printer jammed >&2; touch " + said + "; cat >/dev/null";
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("print", "DOS_LPT1=" + tmuxpane::Quote(command)));
    s.pane.Keys("p");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(said); })) << s.pane.Screen();
    // What the command wrote came before the frame that shows the next key.
    s.pane.Keys("a");
    int count = 0;
    unsigned word = 0;
    ASSERT_TRUE(WaitFor([&] { return KeyLine(s.pane.Screen(), count, word) && count == 2; }))
        << s.pane.Screen();
    EXPECT_EQ(s.pane.Row(13), "printed 0") << s.pane.Screen();
    EXPECT_EQ(s.pane.Screen().find("jammed"), std::string::npos) << s.pane.Screen();
    s.pane.Keys("C-x");
    ASSERT_TRUE(s.WaitEnded()) << s.pane.Screen();
    EXPECT_EQ(s.File("rc"), "0\n");
    EXPECT_EQ(s.pane.Row(1), "Goodbye from termprobe") << s.pane.Screen();
    EXPECT_EQ(s.pane.Row(3), "termprobe: printer command: printer jammed") << "below the farewell:\n"
                                                                           << s.pane.Screen();
}

// The printer's command runs without the terminal: one that reads it (as a program that asks
// for a password on /dev/tty does) finds none, and every key typed goes to the program.
TEST(TerminalTmux, PrinterCommandCannotReadTheKeys) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    const std::string d = s.dir.Path().string();
    const std::string command = "|(dd bs=1 count=5 </dev/tty >" + d +
                                "/stolen 2>/dev/null; echo $? >" + d + "/ddrc) & cat >/dev/null; wait";
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("print", "DOS_LPT1=" + tmuxpane::Quote(command)));
    s.pane.Keys("p");
    // The terminal is open for dd once its output file is there, or dd has given up.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(d + "/stolen") || fs::exists(d + "/ddrc"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
        s.pane.Keys(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(TookKeys(s, 11, "246A 1769 2368"));
    s.pane.Keys("C-x");
    ASSERT_TRUE(s.WaitEnded()) << s.pane.Screen();
    EXPECT_EQ(s.File("rc"), "0\n");
    EXPECT_EQ(s.File("stolen"), "");
    EXPECT_NE(s.File("ddrc"), "0\n") << "the command opened the terminal";
}

// Stopped from outside, the program gives the terminal back to the shell; continued, it
// takes it again and redraws its whole screen.
TEST(TerminalTmux, StopAndContinue) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt", "", true));
    kill(s.pid, SIGTSTP);
    ASSERT_TRUE(WaitFor([&] { return !s.File("stopped").empty(); })) << s.pane.Screen();
    EXPECT_EQ(s.File("stopped"), s.File("before"));
    EXPECT_TRUE(WaitFor([&] { return s.pane.Row(11) == "scroll 0"; })) << s.pane.Screen();
    EXPECT_EQ(s.pane.Row(3), "╔══════════╗");
    s.pane.Keys("C-c");
    int count = 0;
    unsigned word = 0;
    EXPECT_TRUE(WaitFor([&] { return KeyLine(s.pane.Screen(), count, word) && count == 1; }))
        << "keys are raw again:\n"
        << s.pane.Screen();
    EXPECT_EQ(word, 0x2E03u);
    s.pane.Keys("C-x");
    ASSERT_TRUE(s.WaitEnded()) << s.pane.Screen();
    EXPECT_EQ(s.File("rc"), "0\n");
    EXPECT_EQ(s.File("after"), s.File("before"));
}

// Whether the process is stopped, as the host reports it.
bool IsStopped(int pid) {
    std::string stat = progtest::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t end = stat.rfind(") ");
    return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'T';
}

// A stop no program can catch gives it no time to give the terminal back, and meanwhile
// the shell sets its own modes and writes its "Stopped" line over the screen.  Continued,
// the program sets the terminal's modes and redraws its whole screen again.
TEST(TerminalTmux, ContinuedAfterAStopItCannotCatch) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt"));
    std::string tty = s.pane.Tmux("display -p -t 0 '#{pane_tty}'");
    tty.erase(tty.find_last_not_of('\n') + 1);
    kill(s.pid, SIGSTOP);
    ASSERT_TRUE(WaitFor([&] { return IsStopped(s.pid); }));
    std::string shell = "stty -F " + tmuxpane::Quote(tty) + " icanon echo icrnl && printf '" +
                        "\\033[H\\033[2J[1]+  Stopped\\n' >" + tmuxpane::Quote(tty);
    ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
    ASSERT_TRUE(s.pane.Shows("Stopped"));
    kill(s.pid, SIGCONT);
    EXPECT_TRUE(WaitFor([&] {
        std::string p = s.pane.Screen();
        return p.find("Stopped") == std::string::npos && Row(p, 3) == "╔══════════╗";
    })) << "the screen is redrawn:\n"
        << s.pane.Screen();
    EXPECT_EQ(s.pane.Row(1).rfind("termprobe pid ", 0), 0u) << s.pane.Screen();
    s.pane.Keys("a");
    EXPECT_TRUE(TookKeys(s, 1, "1E61")) << "a key acts without Enter";
    s.pane.Keys("Enter");
    EXPECT_TRUE(TookKeys(s, 2, "1C0D 1E61")) << "Enter is Enter, not a line feed";
    s.pane.Keys("C-x");
    ASSERT_TRUE(s.WaitEnded()) << s.pane.Screen();
    EXPECT_EQ(s.File("rc"), "0\n");
    EXPECT_EQ(s.File("after"), s.File("before"));
}

// A smaller terminal shows a notice on its last line; enlarged again, the whole screen.
TEST(TerminalTmux, ResizeRedraws) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("halt"));
    s.pane.Tmux("resize-window -t 0 -x 60 -y 20");
    EXPECT_TRUE(WaitFor([&] {
        return s.pane.Row(20).rfind("Enlarge the terminal to 80 x 25 (now 60 x 20)", 0) == 0;
    })) << s.pane.Screen();
    EXPECT_EQ(s.pane.Row(3), "╔══════════╗");
    s.pane.Tmux("resize-window -t 0 -x 80 -y 25");
    EXPECT_TRUE(WaitFor([&] {
        std::string p = s.pane.Screen();
        return p.find("Enlarge") == std::string::npos && Row(p, 3) == "╔══════════╗";
    })) << s.pane.Screen();
    s.pane.Keys("q");
    EXPECT_TRUE(WaitFor([&] {
        int count = 0;
        unsigned word = 0;
        return KeyLine(s.pane.Screen(), count, word) && count == 1 && word == 0x1071;
    })) << s.pane.Screen();
}

// A delay loop shows the frame drawn so far: the growing boxes are seen step by step.
TEST(TerminalTmux, DelayLoopShowsEachStep) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("grow"));
    std::vector<bool> seen(6);
    WaitFor([&] {
        std::string row = s.pane.Row(1);
        std::size_t at = row.find("step ");
        if (at != std::string::npos) seen[std::atoi(row.c_str() + at + 5) % 6] = true;
        return seen[5];
    });
    int steps = 0;
    for (int k = 1; k <= 5; ++k) steps += seen[k] ? 1 : 0;
    EXPECT_GE(steps, 3) << "the boxes appeared all at once";
}

// While the program is busy and never looks for a key, the screen still follows it.
TEST(TerminalTmux, BusyProgramIsShown) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.StartProbe("busy"));
    std::vector<std::string> values;
    WaitFor([&] {
        std::string row = s.pane.Row(14);
        if (row.rfind("busy ", 0) == 0 && (values.empty() || values.back() != row))
            values.push_back(row);
        return row == "idle again";
    });
    EXPECT_GE(values.size(), 2u) << "the busy counter was not seen moving";
}

}  // namespace
