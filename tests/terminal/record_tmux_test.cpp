// Key recording: a session of each program on a real terminal (tmux) is recorded with
// DOS_RECORD, then replayed in script mode from the recording, and must end the same way:
// the same printed pages or target bytes, the same exit code and the same final screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "progrun.h"
#include "tmuxpane.h"

namespace {

namespace fs = std::filesystem;
using tmuxpane::Quote;
using tmuxpane::WaitFor;

// Rows 1 to `last` of a screen, trailing blanks and blank rows at the end cut.
template <typename RowOf>
std::string Text(RowOf row, int last) {
    std::string text;
    for (int r = 1; r <= last; ++r) {
        std::string line = row(r);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    while (text.ends_with("\n\n")) text.pop_back();
    return text;
}

// A program in a tmux pane, in `cwd`, recording its keys into `cwd`/keys.rec; the shell
// notes its exit code.
struct Recorded {
    Recorded(const fs::path& cwd, const std::string& program, const std::string& args,
             const std::string& drives)
        : dir(cwd) {
        std::string rc = (dir / "rc").string();
        std::string script = "cd " + Quote(dir.string()) + "; " + Quote(program) + " " + args +
                             "; echo $? >" + rc + ".tmp; mv " + rc + ".tmp " + rc + "; exec sleep 600";
        EXPECT_TRUE(pane.Start({{"TERM", "xterm-256color"},
                                {"LC_ALL", "C.UTF-8"},
                                {"LANG", "C.UTF-8"},
                                {"TZ", "UTC"},
                                {"DOS_CONSOLE", "terminal"},
                                {"DOS_VIDEO", "color"},
                                {"DOS_DRIVES", drives},
                                {"DOS_LPT1", (dir / "terminal.lpt").string()},
                                {"DOS_RECORD", (dir / "keys.rec").string()}},
                               script));
    }
    int ExitCode() const {
        fs::path rc = dir / "rc";
        if (!WaitFor([&] { return fs::exists(rc); })) return -1;
        return std::atoi(progtest::ReadFile(rc).c_str());
    }
    // What the program left in the terminal.
    std::string LeftText() const {
        const std::string screen = pane.Screen();
        return Text([&](int row) { return tmuxpane::Row(screen, row); }, 25);
    }

    fs::path dir;
    tmuxpane::Pane pane{"record"};
};

// The final snapshot's rows as the terminal keeps them: down to the cursor's row.
std::string LeftText(const progtest::Snapshot& s) {
    std::size_t comma = s.header.find(',');
    int last = comma == std::string::npos ? 25 : std::atoi(s.header.c_str() + comma + 1);
    return Text([&](int row) { return s.Text(row); }, std::min(last, 25));
}

progtest::RunResult Replay(const std::string& program, const std::string& args, const fs::path& cwd,
                           const std::string& drives, const std::string& keys) {
    progtest::RunOptions o;
    o.program = program;
    if (!args.empty()) o.args = {args};
    o.cwd = cwd;
    o.keys = keys;
    o.env = {{"DOS_DRIVES", drives}, {"DOS_VIDEO", "color"}};
    return progtest::Run(o);
}

// The largest N of the recording's <wait N> actions.
long LongestWait(const std::string& keys) {
    long longest = -1;
    for (std::size_t at = keys.find("<wait "); at != std::string::npos;
         at = keys.find("<wait ", at + 1))
        longest = std::max(longest, std::atol(keys.c_str() + at + 6));
    return longest;
}

// Whether the tokens occur in the text in this order.
bool InOrder(const std::string& text, std::initializer_list<const char*> tokens) {
    std::size_t at = 0;
    for (const char* token : tokens) {
        at = text.find(token, at);
        if (at == std::string::npos) return false;
        at += std::string_view(token).size();
    }
    return true;
}

TEST(RecordTmux, AQuillaneSessionWithPausesReplaysToTheSameEnd) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c, work;
    for (int i = 1; i <= 14; ++i)
        c.File("F" + std::to_string(100 + i) + ".TXT", "f", progtest::Utc(2001, 2, 3, 4, 5, 6));
    for (int i = 1; i <= 9; ++i)
        c.File("SUB/G" + std::to_string(i) + ".TXT", "g", progtest::Utc(2002, 3, 4, 5, 6, 8));
    c.File("SUB/SKIP.DAT", "s");
    const std::string drives = "A=;C=" + c.Path().string();  // A: has no disk
    {
        Recorded t(work.Path(), QUILLANE_BIN, "", drives);
        ASSERT_TRUE(t.pane.Shows("Drives to be Searched"));
        t.pane.Keys("F1");
        ASSERT_TRUE(t.pane.Shows("Help Screen"));
        t.pane.Keys("x");
        ASSERT_TRUE(WaitFor([&] { return t.pane.Screen().find("Help Screen") == std::string::npos; }));
        t.pane.Keys("Home 'a,c' Enter");
        ASSERT_TRUE(t.pane.Shows("File Masks to be Located"));
        t.pane.Keys("'*.txt' Enter");
        // The box about drive A closes by itself after 2 seconds; the user waits for it.
        ASSERT_TRUE(t.pane.Shows("Unable to successfully access"));
        ASSERT_TRUE(t.pane.Shows("Any Other Key - Continue"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t.pane.Keys("p");
        ASSERT_TRUE(t.pane.Shows("Locate Completed"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t.pane.Keys("p");
        ASSERT_EQ(0, t.ExitCode()) << t.pane.Screen();
        ASSERT_TRUE(t.pane.Shows("Thanks for using Quillane"));

        const std::string keys = work.Read("keys.rec");
        // The pause at the box is kept: without it the next key would close the box.
        EXPECT_GE(LongestWait(keys), 1900) << keys;
        progtest::RunResult r = Replay(QUILLANE_BIN, "", work.Path(), drives, keys);
        EXPECT_EQ(0, r.exitCode) << r.err << "\n" << keys;
        EXPECT_EQ(work.Read("terminal.lpt"), r.printer) << keys;
        EXPECT_NE(std::string::npos, r.printer.find("G9")) << r.printer;
        EXPECT_EQ(t.LeftText(), LeftText(progtest::Final(r))) << keys;
    }
}

TEST(RecordTmux, AnInstallerEditInLiteralModeReplaysToTheSameTarget) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir work, replay;
    for (const auto& d : {work.Path(), replay.Path()}) {
        std::string make = Quote(MKQEXE_BIN) + " --layout " + Quote(DEMO_LAYOUT) + " " +
                           Quote((d / "Q.EXE").string());
        ASSERT_EQ(0, std::system(make.c_str()));
    }
    const std::string original = work.Read("Q.EXE");
    Recorded t(work.Path(), INSTALLER_BIN, "", "C=" + work.Path().string());
    ASSERT_TRUE(t.pane.Shows("Installing: Q.EXE"));
    t.pane.Keys("Down Down Right Enter");
    ASSERT_TRUE(WaitFor([&] { return t.pane.Row(1).find("Command") != std::string::npos; }))
        << t.pane.Screen();
    t.pane.Keys("F2 F12");
    ASSERT_TRUE(WaitFor([&] { return t.pane.Row(1).find("Literal") != std::string::npos; }))
        << t.pane.Screen();
    // Typed one at a time: an Esc followed at once by the bytes of F12 would be one sequence.
    t.pane.Keys("Enter");
    ASSERT_TRUE(t.pane.Shows("<CtrlM>"));
    t.pane.Keys("Escape");
    ASSERT_TRUE(t.pane.Shows("<F2><CtrlM><Esc"));  // the field ends at the screen's edge
    t.pane.Keys("F12");
    ASSERT_TRUE(WaitFor([&] { return t.pane.Row(1).find("Command") != std::string::npos; }))
        << t.pane.Screen();
    t.pane.Keys("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.pane.Keys("Escape");
    ASSERT_TRUE(t.pane.Shows("W to install keyboard"));
    t.pane.Keys("w");
    ASSERT_EQ(0, t.ExitCode()) << t.pane.Screen();
    const std::string written = work.Read("Q.EXE");
    ASSERT_NE(original, written) << "the edit changed nothing";

    const std::string keys = work.Read("keys.rec");
    // Esc and Enter typed in literal mode are keys of the sequence, between the toggles.
    EXPECT_TRUE(InOrder(keys, {"<F2>", "<ScrollLock>", "<Enter>", "<Esc>", "<ScrollLock>", "<Enter>",
                               "<Esc>", "\"w\""}))
        << keys;
    progtest::RunResult r =
        Replay(INSTALLER_BIN, "", replay.Path(), "C=" + replay.Path().string(), keys);
    EXPECT_EQ(0, r.exitCode) << r.err << "\n" << keys;
    EXPECT_EQ(written, replay.Read("Q.EXE")) << keys;
    EXPECT_EQ(t.LeftText(), LeftText(progtest::Final(r))) << keys;
}

// A paste the program cannot keep up with (every key refused at a full field, with a beep
// of a quarter of a second): the keys it read are recorded, the keys dropped for want of
// room are not, and the replay ends as the session did.
TEST(RecordTmux, APasteAtAFullFieldRecordsOnlyTheKeysRead) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c, work;
    const std::string drives = "C=" + c.Path().string();
    Recorded t(work.Path(), QUILLANE_BIN, "", drives);
    ASSERT_TRUE(t.pane.Shows("Drives to be Searched"));
    // The x fill the field; the Backspaces wait behind the y for more than a second.
    t.pane.Paste(std::string(19, 'x') + std::string(40, 'y') + std::string(5, '\x7f'));
    ASSERT_TRUE(t.pane.Shows("CXXXXXXXXXXXXXXXXXXX"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    t.pane.Keys("Escape");
    ASSERT_EQ(0, t.ExitCode()) << t.pane.Screen();

    const std::string keys = work.Read("keys.rec");
    const std::string typed = keys.substr(keys.find('\n'));  // after the heading
    EXPECT_EQ(std::count(typed.begin(), typed.end(), 'x'), 19) << keys;
    long refused = std::count(typed.begin(), typed.end(), 'y');
    EXPECT_GE(refused, 15) << "the PC's buffer holds 15 keys\n" << keys;
    EXPECT_LT(refused, 40) << "no key was dropped\n" << keys;
    EXPECT_EQ(keys.find("<Backspace>"), std::string::npos) << keys;
    EXPECT_TRUE(InOrder(keys, {"xy", "<Esc>"})) << keys;
    progtest::RunResult r = Replay(QUILLANE_BIN, "", work.Path(), drives, keys);
    EXPECT_EQ(0, r.exitCode) << r.err << "\n" << keys;
    EXPECT_EQ(t.LeftText(), LeftText(progtest::Final(r))) << keys;
}

// A recording that cannot be written is no silent loss: one line says so at the end.
TEST(RecordTmux, ARecordingThatCannotBeWrittenIsReported) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir work;
    const std::string d = Quote(work.Path().string());
    tmuxpane::Pane pane("recordfull");
    ASSERT_TRUE(pane.Start({{"TERM", "xterm-256color"},
                            {"LC_ALL", "C.UTF-8"},
                            {"DOS_DRIVES", "C=" + work.Path().string()},
                            {"DOS_RECORD", "/dev/full"}},
                           "cd " + d + "; " + Quote(QUILLANE_BIN) +
                               " 2> err; echo $? > rc.tmp; mv rc.tmp rc; exec sleep 600"));
    ASSERT_TRUE(pane.Shows("Drives to be Searched"));
    pane.Keys("Escape");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(work.Path() / "rc"); }));
    EXPECT_EQ("0\n", work.Read("rc"));
    EXPECT_EQ(
        "quillane: DOS_RECORD: cannot write /dev/full: No space left on device (the recording is "
        "incomplete)\n",
        work.Read("err"));
}

// Esc typed while a search runs: the replay must see it at the same look for keys, so the
// search stops at the same directory, with the same files found.
TEST(RecordTmux, AKeyTypedDuringASearchReplaysWhereTheSearchSawIt) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir c, work;
    const std::time_t when = progtest::Utc(2004, 5, 6, 7, 8, 10);
    for (int i = 0; i < 20000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%05d", i);
        fs::create_directory(c.Path() / name);
        if (i % 1000 == 999) c.File(std::string(name) + "/HIT.TXT", "h", when);
    }
    const std::string drives = "C=" + c.Path().string();
    Recorded t(work.Path(), QUILLANE_BIN, "/D=C /M=*.TXT", drives);
    ASSERT_TRUE(t.pane.Shows("Drives Scanned: C"));
    t.pane.Keys("Escape");
    ASSERT_TRUE(t.pane.Shows("Quillaned Aborted by User."));
    const std::string aborted = t.pane.Screen();
    ASSERT_EQ(0, t.ExitCode());

    // The recording, with a dump of the screen at the first look for keys after the Esc:
    // the message box's.
    std::string keys = work.Read("keys.rec");
    std::size_t esc = keys.find("<Esc>");
    ASSERT_NE(std::string::npos, esc) << keys;
    keys.insert(esc + 5, " <dump>");
    progtest::RunResult r = Replay(QUILLANE_BIN, "/D=C /M=*.TXT", work.Path(), drives, keys);
    EXPECT_EQ(0, r.exitCode) << r.err << "\n" << keys;
    std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(r.screen);
    ASSERT_EQ(2u, shots.size()) << keys;
    EXPECT_EQ(Text([&](int row) { return tmuxpane::Row(aborted, row); }, 25),
              Text([&](int row) { return shots[0].Text(row); }, 25))
        << keys;
}

}  // namespace
