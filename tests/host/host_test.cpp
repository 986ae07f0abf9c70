// The programs as commands of the host: --help and --version answered before the program
// starts, only as the whole and only argument, and a run with neither a terminal nor a key
// script refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "progrun.h"
#include "tmuxpane.h"

namespace {

using tmuxpane::Quote;

struct Program {
    const char* path;
    const char* name;    // as the build tree calls it
    const char* manual;  // its manual page
};
const Program kPrograms[] = {
    {QUILLANE_BIN, "quillane", "quillane"},
    {INSTALLER_BIN, "installer", "qinstall"},
};

// Runs a program with standard input from /dev/null and its output in files: no terminal.
// `env` is put before it (VAR=VALUE ...); the layer's console settings are cleared first, and
// drive C is the directory it runs in.
progtest::ShellResult RunPlain(const std::string& program, const std::vector<std::string>& args,
                               const std::string& env = "") {
    std::string command = "env -u DOS_CONSOLE -u DOS_KEYS -u DOS_SCREEN DOS_DRIVES=C=\"$PWD\" " +
                          env + " " + Quote(program);
    for (const std::string& a : args) command += " " + Quote(a);
    return progtest::Shell(command + " < /dev/null");
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Host, HelpTellsWhatTheProgramDoesItsOptionsTheSettingsAndWhereToReadMore) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        progtest::ShellResult r = RunPlain(p.path, {"--help"});
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ("", r.err);
        EXPECT_TRUE(r.out.starts_with(std::string("usage: ") + p.name)) << r.out;
        EXPECT_TRUE(Has(r.out, std::string(p.name) + " --help | -h | --version")) << r.out;
        EXPECT_TRUE(Has(r.out, "\nOptions:\n")) << r.out;
        for (const char* setting :
             {"DOS_DRIVES", "DOS_LASTDRIVE", "DOS_LPT1", "DOS_VIDEO", "DOS_ADAPTER", "DOS_VERSION",
              "DOS_CONSOLE", "DOS_KEYS", "DOS_SCREEN", "DOS_TIME", "DOS_RECORD", "ESCDELAY"})
            EXPECT_TRUE(Has(r.out, std::string("\n  ") + setting + " ")) << setting;
        EXPECT_TRUE(Has(r.out, "resize -s 25 80"));
        EXPECT_TRUE(Has(r.out, std::string("man ") + p.manual + ";")) << r.out;
        EXPECT_TRUE(Has(r.out, "man doslayer"));
        for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
            EXPECT_LE(end - at, 80u) << r.out.substr(at, end - at);
    }
    progtest::ShellResult q = RunPlain(QUILLANE_BIN, {"--help"});
    for (const char* option : {"/D=DRIVES", "/M=MASKS", "/BW", "LPT1.TXT", "--print0", "xargs -0"})
        EXPECT_TRUE(Has(q.out, option)) << option;
    EXPECT_TRUE(Has(q.out, "\n       quillane --list [--print0] [/D=DRIVES] [/M=MASKS]\n"));
    EXPECT_TRUE(Has(q.out, "\n  --list ")) << q.out;
    progtest::ShellResult i = RunPlain(INSTALLER_BIN, {"--help"});
    EXPECT_TRUE(Has(i.out, "Q.EXE in the current directory")) << i.out;
}

// The short form a user tries first gets the same answer, not the full-screen program.
TEST(Host, DashHIsAnsweredAsHelp) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        progtest::ShellResult help = RunPlain(p.path, {"--help"});
        progtest::ShellResult h = RunPlain(p.path, {"-h"}, "DOS_KEYS=/dev/null");
        EXPECT_EQ(0, h.exitCode) << h.err;
        EXPECT_EQ("", h.err);
        EXPECT_EQ(help.out, h.out);
    }
}

TEST(Host, VersionIsOneLineWithTheProgramsVersion) {
    for (const Program& p : kPrograms) {
        progtest::ShellResult r = RunPlain(p.path, {"--version"});
        EXPECT_EQ(0, r.exitCode) << p.name;
        EXPECT_EQ("", r.err);
        EXPECT_TRUE(r.out.starts_with(std::string(p.name) + " 2.00 (quillane package ")) << r.out;
        EXPECT_EQ(1, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
    }
}

// An answer that cannot be written is no success.
TEST(Host, AnAnswerThatCannotBeWrittenFails) {
    for (const char* arg : {"--help", "--version"}) {
        progtest::ShellResult r = progtest::Shell(Quote(QUILLANE_BIN) + " " + arg + " > /dev/full");
        EXPECT_EQ(1, r.exitCode) << arg;
        EXPECT_EQ("quillane: cannot write to standard output\n", r.err) << arg;
    }
}

// Any other command line reaches the program: Quillane shows its setup screen in script
// mode, the installer looks for its target.
TEST(Host, OnlyTheExactWholeAndOnlyArgumentIsAnswered) {
    const std::vector<std::vector<std::string>> lines = {
        {"--help", "x"}, {"--version", "--help"},
        {"--HELP"},      {"-h", "x"},
        {"-H"},          {"--help "},
        {"help"},        {"-version"},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        progtest::ShellResult q = RunPlain(QUILLANE_BIN, args, "DOS_KEYS=/dev/null");
        EXPECT_EQ(125, q.exitCode) << q.err;
        EXPECT_TRUE(Has(q.out, "Drives to be Searched")) << q.out;
        EXPECT_FALSE(Has(q.out, "usage:"));
        progtest::ShellResult i = RunPlain(INSTALLER_BIN, args, "DOS_KEYS=/dev/null");
        EXPECT_EQ(1, i.exitCode) << i.err;
        EXPECT_TRUE(Has(i.out, "Executable file Q.EXE not found")) << i.out;
    }
}

TEST(Host, NoTerminalAndNoKeyScriptIsRefusedWithOneLine) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        progtest::ShellResult r = RunPlain(p.path, {});
        EXPECT_EQ(2, r.exitCode);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_TRUE(
            r.err.starts_with(std::string(p.name) + ": standard input or output is not a terminal"))
            << r.err;
        EXPECT_TRUE(Has(r.err, "DOS_KEYS")) << r.err;
        // Closed standard descriptors are no terminal either.
        progtest::ShellResult closed =
            progtest::Shell("env -u DOS_CONSOLE -u DOS_KEYS " + Quote(p.path) + " <&- >&-");
        EXPECT_EQ(2, closed.exitCode);
        EXPECT_EQ(r.err, closed.err);

        // A key script, or script mode asked for, runs as before.
        progtest::ShellResult keys = RunPlain(p.path, {}, "DOS_KEYS=/dev/null");
        EXPECT_NE(2, keys.exitCode) << keys.err;
        EXPECT_TRUE(keys.out.starts_with("=== screen exit ")) << keys.out;
        progtest::ShellResult script = RunPlain(p.path, {}, "DOS_CONSOLE=script");
        EXPECT_EQ(keys.exitCode, script.exitCode) << script.err;
        EXPECT_EQ(keys.out, script.out);
    }
}

// `quillane > file` typed at a terminal: the keyboard is there, the screen is not.
TEST(Host, OutputThatIsNoTerminalIsRefusedAtATerminalToo) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir dir;
    const std::string d = Quote(dir.Path().string());
    tmuxpane::Pane pane("host");
    ASSERT_TRUE(pane.Start({{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}},
                           "cd " + d + "; env -u DOS_CONSOLE -u DOS_KEYS " + Quote(QUILLANE_BIN) +
                               " > out 2> err; echo $? > rc.tmp; mv rc.tmp rc; exec sleep 600"));
    ASSERT_TRUE(tmuxpane::WaitFor([&] { return std::filesystem::exists(dir.Path() / "rc"); }));
    EXPECT_EQ("2\n", dir.Read("rc"));
    EXPECT_EQ("", dir.Read("out"));
    EXPECT_TRUE(dir.Read("err").starts_with("quillane: standard input or output is not a terminal"))
        << dir.Read("err");
}

// The usual 80 x 24 terminal hides row 25: the notice in its place says how to get it.
TEST(Host, ATerminalOfTwentyFourRowsIsToldHowToGetTwentyFive) {
    if (!tmuxpane::Available()) GTEST_SKIP() << "tmux is not installed";
    progtest::TempDir dir;
    tmuxpane::Pane pane("host24");
    ASSERT_TRUE(pane.Start(
        {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"DOS_DRIVES", "C=" + dir.Path().string()}},
        "cd " + Quote(dir.Path().string()) + "; " + Quote(QUILLANE_BIN) + "; exec sleep 600", 80, 24));
    ASSERT_TRUE(pane.Shows("Drives to be Searched"));
    EXPECT_TRUE(tmuxpane::WaitFor([&] {
        return pane.Row(24) == "Enlarge the terminal to 80 x 25 (now 80 x 24), e.g. resize -s 25 80";
    })) << pane.Screen();
    pane.Keys("Escape");
}

}  // namespace
