// Program tests of Quillane's list for scripts and pipes: the results pages' matches in
// their order as host paths, exit codes, NUL-ended paths, a terminal that gets no terminal
// bytes, and a reader that fails or goes away.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ptyrun.h"
#include "quillane_run.h"

namespace {

using namespace qtest;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `quillane --list ARGS` with the drive map `drives`, standard input from /dev/null and
// output into files: no terminal, no key script, no console setting but those `settings`
// give.  `before` comes before the command (a cd) and `after` after it (a redirection, a
// pipe).
struct ListRun {
    V args;
    std::string settings = {}, before = {}, after = {};
};
progtest::ShellResult List(const std::string& drives, const ListRun& l) {
    std::string command = l.before + " env -u DOS_CONSOLE -u DOS_KEYS -u DOS_SCREEN TZ=UTC " +
                          l.settings + " DOS_DRIVES=" + Quote(drives) + " " + Quote(QUILLANE_BIN) +
                          " --list";
    for (const std::string& a : l.args) command += " " + Quote(a);
    return progtest::Shell(command + " </dev/null " + l.after);
}

V Split(const std::string& text, char end) {
    V parts;
    for (std::size_t at = 0, next; (next = text.find(end, at)) != std::string::npos; at = next + 1)
        parts.push_back(text.substr(at, next - at));
    return parts;
}

std::string Join(const V& parts, char end) {
    std::string text;
    for (const std::string& p : parts) text += p + end;
    return text;
}

// Every pause dumped before a key goes on, up to three pages.
const char* kEveryPage =
    "<until \"Any Other Key\"> <dump> \" \" <until \"Any Other Key\"> <dump> \" \" "
    "<until \"Any Other Key\"> <dump> \" \"";

// Drive C with names 8.3 cannot hold (aliases), a hidden directory and one with an
// extension (listed, never entered), and host byte order ("Zebra" before "a"); drive D
// with one file.  Each entry with the DOS path the results pages show it by.
struct TwoDrives {
    TempDir c, d;
    std::map<std::string, fs::path> byDosPath;
    TwoDrives() {
        const std::pair<const char*, const char*> cEntries[] = {
            {"Zebra.TXT", "C:\\ZEBRA.TXT"},
            {"a.txt", "C:\\A.TXT"},
            {"long name.text", "C:\\LONGNA~1.TEX"},
            {".hid/in.txt", nullptr},
            {"old.dir/in.txt", nullptr},
            {"sub/My File.c", "C:\\SUB\\MYFILE~1.C"},
            {"sub/b.txt", "C:\\SUB\\B.TXT"},
            {"sub/deep/c.dat", "C:\\SUB\\DEEP\\C.DAT"},
        };
        for (auto [host, dos] : cEntries) {
            c.File(host, "x", Stamp());
            if (dos) byDosPath[dos] = fs::canonical(c.Path()) / host;
        }
        for (auto [host, dos] : {std::pair{".hid", "C:\\HID~1"},
                                 {"old.dir", "C:\\OLD.DIR"},
                                 {"sub", "C:\\SUB"},
                                 {"sub/deep", "C:\\SUB\\DEEP"}})
            byDosPath[dos] = fs::canonical(c.Path()) / host;
        d.File("x.txt", "x", Stamp());
        byDosPath["D:\\X.TXT"] = fs::canonical(d.Path()) / "x.txt";
    }
    // B has no disk, E is not mapped.
    std::string Map() const { return "B=;C=" + c.Path().string() + ";D=" + d.Path().string(); }

    // The host paths of the results pages' lines, "." and ".." left out.
    V HostPathsOf(const V& resultLines) {
        V paths;
        for (const std::string& line : resultLines) {
            V f = Split(line + "|", '|');
            if (f[0] == "." || f[0] == "..") continue;
            std::string dos = f[1] + (f[1].back() == '\\' ? "" : "\\") + f[0];
            if (!byDosPath.count(dos)) ADD_FAILURE() << "not in the fixture: " << dos;
            paths.push_back(byDosPath[dos].string());
        }
        return paths;
    }
};

TEST(ListTest, TheResultsPagesMatchesInTheirOrderAsHostPaths) {
    TwoDrives t;
    const V args = {"/D=D,B,C,E", "/M=*.TXT,*.*"};
    RunResult pages = Quillane(t.c, {args, kEveryPage, {{"DOS_DRIVES", t.Map()}}});
    ASSERT_EQ(pages.exitCode, 0) << pages.err;
    const V lines = AllResults(pages);
    ASSERT_EQ(lines.size(), 19u) << "two pages: the list must follow the walk past a pause";

    progtest::ShellResult list = List(t.Map(), {args});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, Join(t.HostPathsOf(lines), '\n'));
    // The drives the pages skip or find empty, told on standard error; the search goes on.
    EXPECT_EQ(list.err,
              "quillane: drive B: is not ready; skipped\n"
              "quillane: drive E: is not mapped; skipped\n");
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    for (const std::string& path : Split(list.out, '\n'))
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
}

// Without /D= and /M= the list searches as the program would: the current drive (the one
// whose root holds the current directory), every entry of it.
TEST(ListTest, DrivesAndMasksDefaultAsTheProgramsOwn) {
    TwoDrives t;
    const std::string map = "C=" + t.c.Path().string() + ";D=" + t.d.Path().string();
    progtest::ShellResult fromD = List(map, {{}, "", "cd " + Quote(t.d.Path().string()) + " &&"});
    EXPECT_EQ(fromD.exitCode, 0) << fromD.err;
    EXPECT_EQ(fromD.out, t.byDosPath["D:\\X.TXT"].string() + "\n");
    progtest::ShellResult fromC =
        List(map, {{}, "", "cd " + Quote((t.c.Path() / "sub").string()) + " &&"});
    EXPECT_EQ(fromC.out, List(map, {{"/D=C", "/M=*.*"}}).out);
    EXPECT_EQ(Split(fromC.out, '\n').size(), 10u) << fromC.out;
}

TEST(ListTest, ExitCodes) {
    TempDir c;
    c.File("a.txt", "a", Stamp());
    const std::string map = "A=;C=" + c.Path().string();
    struct Case {
        V args;
        std::string settings;
        int code;
        std::string out, err;  // what standard error begins with
    };
    const std::string found = fs::canonical(c.Path()).string() + "/a.txt\n";
    const Case cases[] = {
        {{"/D=C", "/M=*.TXT"}, "", 0, found, ""},
        {{"/d=c", "/m=*.txt", "/BW"}, "", 0, found, ""},  // the program's options as it reads them
        {{"/D=C", "/M=*.ZZZ"}, "", 1, "", ""},
        {{"/D=AC", "/M=*.TXT"}, "", 0, found, "quillane: drive A: is not ready; skipped\n"},
        {{"/D=E", "/M=*.TXT"}, "", 1, "", "quillane: drive E: is not mapped; skipped\n"},
        {{"/D=C", "--print"}, "", 2, "", "quillane: --list: unknown argument \"--print\""},
        {{"/D="}, "", 2, "", "quillane: --list: unknown argument \"/D=\""},
        {{"/D=C", "--list"}, "", 2, "", "quillane: --list: unknown argument \"--list\""},
        {{"/D=C"}, "DOS_VIDEO=9", 2, "", "quillane: DOS_VIDEO: unknown mode"},
        {{"/D=C"}, "DOS_CONSOLE=tty", 2, "", "quillane: DOS_CONSOLE: unknown console"},
        {{"/D=C"}, "DOS_CONSOLE=terminal DOS_KEYS=/nonexistent", 0, found, ""},  // unused
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(Join(k.args, ' ') + k.settings);
        progtest::ShellResult r = List(map, {k.args, k.settings});
        EXPECT_EQ(r.exitCode, k.code) << r.err;
        EXPECT_EQ(r.out, k.out);
        EXPECT_TRUE(r.err.starts_with(k.err)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), k.err.empty() ? 0 : 1) << r.err;
    }
}

// Host names as they are, whatever bytes they hold: with --print0 each path is whole, also
// one with a line end in its name, and another program takes them through xargs -0.
TEST(ListTest, NulEndedPathsGoWholeThroughXargs) {
    TempDir c;
    const V names = {"caf\xe9.txt", "two\nlines.txt", "with blank.txt"};  // \xe9: no UTF-8
    for (const std::string& n : names) c.File(n, "<" + n + ">", Stamp());
    const std::string root = fs::canonical(c.Path()).string() + "/";
    V paths;
    for (const std::string& n : names) paths.push_back(root + n);
    std::sort(paths.begin(), paths.end());
    const std::string map = "C=" + c.Path().string();

    progtest::ShellResult nul = List(map, {{"--print0", "/M=*.TXT"}});
    EXPECT_EQ(nul.exitCode, 0) << nul.err;
    EXPECT_EQ(nul.out, Join(paths, '\0'));
    progtest::ShellResult lines = List(map, {{"/M=*.TXT"}});
    EXPECT_EQ(lines.out, Join(paths, '\n'));

    progtest::ShellResult piped = List(map, {{"/M=*.TXT", "--print0"}, "", "", "| xargs -0 cat"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    std::string contents;
    for (const std::string& p : paths) contents += "<" + p.substr(root.size()) + ">";
    EXPECT_EQ(piped.out, contents);
}

// At a terminal, with the terminal back end asked for: the paths come as lines and nothing
// else, no sequence that would switch screens, hide the cursor or colour anything.
TEST(ListTest, ATerminalGetsThePathsAndNoTerminalBytes) {
    TempDir c, cwd;
    c.File("a.txt", "a", Stamp());
    c.File("sub/b.txt", "b", Stamp());
    const std::string root = fs::canonical(c.Path()).string();
    ptyrun::PtyRun run(QUILLANE_BIN, {"--list", "/M=*.TXT"},
                       {{"DOS_DRIVES", "C=" + c.Path().string()}}, cwd.Path());
    ASSERT_TRUE(run.Started());
    int status = run.WaitForEnd(10000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.Output(), root + "/a.txt\r\n" + root + "/sub/b.txt\r\n");
    EXPECT_TRUE(run.SettingsAsBefore());
}

// Enough paths to fill a pipe several times over.
void ManyFiles(TempDir& c) {
    for (int i = 0; i < 4000; ++i)
        c.File("a-file-with-a-long-name-to-fill-the-pipe-" + std::to_string(i) + ".txt");
}

TEST(ListTest, AReaderThatGoesAwayEndsTheListAsSigpipeWould) {
    TempDir c;
    ManyFiles(c);
    progtest::ShellResult r =
        List("C=" + c.Path().string(), {{}, "", "(", "; echo $? >&2) | head -c 1 >/dev/null"});
    EXPECT_EQ(r.err, "141\n") << "128 + SIGPIPE, with nothing said";
}

TEST(ListTest, OutputThatCannotBeWrittenEndsWithItsReason) {
    TempDir c;
    ManyFiles(c);
    progtest::ShellResult r = List("C=" + c.Path().string(), {{}, "", "", "> /dev/full"});
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_EQ(r.err,
              "quillane: standard output: No space left on device\n"
              "quillane: Runtime error 101\n");
}

}  // namespace
