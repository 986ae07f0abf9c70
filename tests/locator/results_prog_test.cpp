// Program tests of the results page: the page as drawn, the pauses and their keys, the
// pages printed on LPT1 three to a sheet, a printer that fails, and the farewell.
#include <csignal>
#include <sstream>

#include "quillane_run.h"

namespace {

using namespace qtest;

const std::string kHeading = "File Name     Drive and Subdirectory                   Date       Time";

// The number is padded to two digits so that name order is number order up to F99. That lets a
// test tell a page by its first file: F01 opens the first page, F19 the second.
std::string FileName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    return name;
}

// `n` files F01.TXT ... in the root, all with the fixture time.
struct Files {
    TempDir c;
    explicit Files(int n) {
        for (int i = 1; i <= n; ++i) c.File(FileName(i), "f", Stamp());
    }
};

TEST(ResultsPageTest, ThePageAsDrawn) {
    TempDir c;
    c.File("README.TXT", "r", Stamp());
    c.File("DOS/COMMAND.COM", "c", progtest::Utc(1991, 11, 11, 5, 0, 0));
    // DOS gets its time after the file inside it, since creating COMMAND.COM moves the directory's
    // own modification time.
    c.Dir("DOS", progtest::Utc(1991, 11, 11, 5, 0, 0));
    // The root comes last for the same reason. Its time is visible in the listing, as that of the
    // ".." entry in C:\DOS.
    progtest::SetMtime(c.Path(), progtest::Utc(2024, 2, 29, 23, 58, 0));
    RunResult r = Quillane(c, {{"/D=C", "/M=*.*"}, kToTheEnd});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectGolden(Dump(r, 1), "results.txt");
}

TEST(ResultsPageTest, NoResultsStillEndWithTheCompletedPause) {
    Files f(3);
    RunResult r = Quillane(f.c, {{"/D=C", "/M=*.BAK"}, kToTheEnd});
    Snapshot s = Dump(r, 1);
    for (int row = 5; row <= 22; ++row) EXPECT_EQ(Line(s, row, 2, 78), "") << row;
    // The label fills columns 59 to 73 and the count would stand in 74 to 77. With nothing found
    // those columns stay blank; no 0 is drawn.
    EXPECT_EQ(s.Text(23, 59, 21), " Files Located:     ═");
    EXPECT_EQ(s.Text(23, 31, 18), " Locate Completed ");
    // Attribute 30 is yellow on blue; adding 128 sets bit 7, the blink bit of a text-mode
    // attribute.
    EXPECT_EQ(s.Attr(23, 31), 30 + 128);
    EXPECT_EQ(Line(s, 25),
              "  P - Print Page" + std::string(32, ' ') + "Any Other Key - Exit Quillane");
    // Key names are red on grey (116) and the rest of the bar black on grey (112). "Any Other Key"
    // starts at column 49 (16 characters and 32 blanks before it), column 63 is the dash after it,
    // and column 80 shows that the bar's colour runs to the edge.
    EXPECT_EQ(s.Attr(25, 3), 116);
    EXPECT_EQ(s.Attr(25, 49), 116);
    EXPECT_EQ(s.Attr(25, 63), 112);
    EXPECT_EQ(s.Attr(25, 80), 112);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.printer.empty());
}

TEST(PauseKeyTest, PrintContinueOrEnd) {
    struct Case {
        const char* key;
        bool printed;
        bool aborted;
    };
    const Case cases[] = {
        {"\"P\"", true, false},     {"\"p\"", true, false},
        {"<Down>", true, false},     // second code 80, the code of "P"
        {"<ext 112>", true, false},  // second code 112 becomes 80
        {"\"x\"", false, false},    {"<F1>", false, false},
        {"<Enter>", false, false},  {"<Esc>", false, true},
        {"<ext 27>", false, true},
    };
    // Nineteen files are one full page of 18 and a single line on the next, so the "- Continue"
    // pause comes exactly once.
    Files f(19);
    for (const Case& c : cases) {
        // The dump shows what the key led to: the abort box after Esc, otherwise the second page
        // at the completed pause. The closing Enter dismisses either one, so every case reaches
        // the farewell with exit code 0.
        RunResult r =
            Quillane(f.c, {{"/D=C", "/M=*.TXT"},
                           "<until \"- Continue\"> " + std::string(c.key) + " <dump> <Enter>"});
        EXPECT_EQ(r.exitCode, 0) << c.key;
        EXPECT_EQ(!r.printer.empty(), c.printed) << c.key;
        Snapshot next = Dump(r, 1);
        if (c.aborted) {
            EXPECT_EQ(next.Text(11, 27, 26), "Quillaned Aborted by User.") << c.key;
            EXPECT_EQ(Line(next, 22, 3, 14), "F18.TXT") << c.key << ": the page stays under the box";
        } else {
            EXPECT_EQ(Line(next, 5, 3, 14), "F19.TXT") << c.key;
            EXPECT_EQ(next.Text(23, 31, 18), " Locate Completed ") << c.key;
        }
        EXPECT_EQ(Line(progtest::Final(r), 1), "Thanks for using Quillane by Pellomar") << c.key;
    }
}

TEST(PauseKeyTest, EscAtTheCompletedPauseShowsTheMessageFirst) {
    Files f(1);
    RunResult esc =
        Quillane(f.c, {{"/D=C", "/M=*.TXT"}, "<until \" Locate Completed \"> <Esc> <dump>"});
    EXPECT_EQ(Dump(esc, 1).Text(11, 27, 26), "Quillaned Aborted by User.");
    EXPECT_EQ(esc.exitCode, 0);
    RunResult other =
        Quillane(f.c, {{"/D=C", "/M=*.TXT"}, "<until \" Locate Completed \"> \"q\" <dump>"});
    // The script's dump is never reached, because the program has already ended when the key is
    // taken. After Esc the same script does get its dump, since the message box is still waiting.
    EXPECT_EQ(DumpCount(other), 0) << "any other key ends the run at once";
    EXPECT_EQ(Line(progtest::Final(other), 1), "Thanks for using Quillane by Pellomar");
    EXPECT_EQ(other.exitCode, 0);
}

// What the printer gets for one screen row: its 75 characters from column 3 on.
std::string Printed(const std::string& row) { return row + "\r\n"; }

// One printed page is the heading and then always 18 lines, with blanks for the rows after `last`.
// PrintedPage(55, 54) is therefore a heading over 18 blank lines, the page left on screen when 54
// files fill exactly three pages.
std::string PrintedPage(int first, int last) {
    std::string s = Printed(Pad(kHeading, 75));
    for (int i = first; i < first + 18; ++i)
        s += Printed(i <= last ? ResultText(FileName(i), "C:\\", "01/04/03", "09:05.08")
                               : std::string(75, ' '));
    return s;
}

const std::string kHeader = std::string(34, ' ') + "Quillane";
// The parentheses matter: with braces this would be a two-character string, 'K' (75) and '\xCD'.
// The byte is the double horizontal line of code page 437.
const std::string kTopFrame(75, '\xCD');

TEST(PrintTest, ThreePagesToASheet) {
    Files f(72);
    const std::string next = "<until \"- Continue\"> ";
    // 72 files fill four pages of 18, and the last full page pauses like the others. Each pause is
    // answered by a different key that prints, and the empty fifth page at the completed pause is
    // not printed.
    RunResult r = Quillane(f.c, {{"/D=C", "/M=*.TXT"},
                                 next + "\"P\" " + next + "\"p\" " + next + "<Down> " + next +
                                     "<ext 112> " + kToTheEnd});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expect;
    // The first sheet's head has a line of 75 blanks between two empty lines. Later sheets have a
    // single empty line there and start with a form feed on a line of its own.
    expect += Printed(kHeader) + Printed("") + Printed(std::string(75, ' ')) + Printed("") +
              Printed(kTopFrame);
    expect += PrintedPage(1, 72);
    expect += PrintedPage(19, 72);
    expect += PrintedPage(37, 72);
    // The fourth printed page opens a new sheet.
    expect += Printed("\f") + Printed(kHeader) + Printed("") + Printed(kTopFrame);
    expect += PrintedPage(55, 72);
    EXPECT_EQ(r.printer, expect);
}

TEST(PrintTest, PagesNotPrintedDoNotCount) {
    Files f(54);
    const std::string next = "<until \"- Continue\"> ";
    // Only the second pause and the completed pause get a P, so the printer receives files 19 to
    // 36 and then the empty page after file 54. No form feed comes between them, as only two pages
    // are on the sheet.
    RunResult r = Quillane(f.c, {{"/D=C", "/M=*.TXT"},
                                 next + "\" \" " + next + "\"P\" " + next + "\" \" " +
                                     "<until \" Locate Completed \"> \"P\""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expect = Printed(kHeader) + Printed("") + Printed(std::string(75, ' ')) +
                         Printed("") + Printed(kTopFrame) + PrintedPage(19, 54) + PrintedPage(55, 54);
    EXPECT_EQ(r.printer, expect) << "the second print is the second page of the sheet";
    EXPECT_EQ(Line(progtest::Final(r), 1), "Thanks for using Quillane by Pellomar")
        << "P at the completed pause prints, then the run ends";
}

TEST(PrintTest, APrinterSwitchedOffEndsTheRunWithItsError) {
    Files f(2);
    const std::string keys = "<until \" Locate Completed \"> \"P\"";
    const std::string off = "quillane: LPT1: the printer is switched off (DOS_LPT1 is empty)\n";
    RunResult r = Quillane(f.c, {{"/D=C", "/M=*.TXT"}, keys, {{"DOS_LPT1", ""}}});
    EXPECT_EQ(r.exitCode, 152) << "150 + drive not ready";
    EXPECT_EQ(r.err, off + "quillane: Runtime error 152\n");
    EXPECT_EQ(progtest::Final(r).label, "exit 152");

    // DOS before 3.0 cannot fail the call: the trap answers Ignore and the run goes on.  Every
    // line of the page fails, and the reason is told once.
    RunResult old =
        Quillane(f.c, {{"/D=C", "/M=*.TXT"}, keys, {{"DOS_LPT1", ""}, {"DOS_VERSION", "2.11"}}});
    EXPECT_EQ(old.exitCode, 0) << old.err;
    EXPECT_EQ(old.err, off);
    EXPECT_EQ(Line(progtest::Final(old), 1), "Thanks for using Quillane by Pellomar");
}

// A printer that cannot be opened, started or written ends the run with its run-time error,
// and after the end one line says the host's reason, with the sink as DOS_LPT1 names it.
TEST(PrintTest, APrinterFailureSaysWhyAfterTheEnd) {
    Files f(2);
    const std::string keys = "<until \" Locate Completed \"> \"P\"";
    struct Case {
        std::map<std::string, std::string> env;
        std::string err;
    };
    std::vector<Case> cases = {
        {{{"DOS_LPT1", "/nonexistent/x"}},
         "quillane: LPT1: /nonexistent/x: No such file or directory\n"},
        {{{"DOS_LPT1", "/dev/full"}}, "quillane: LPT1: /dev/full: No space left on device\n"},
    };
    // Its input pipe, its report's pipe, and the start itself, failed through the seam.
    for (const char* plan : {"spawn:1:EACCES", "spawn:2:EACCES", "spawn:3:EACCES"})
        if (progtest::kFaultSeam)
            cases.push_back(
                {{{"DOS_LPT1", "|cat >/dev/null"}, {"QUILLANE_FAULT", plan}},
                 "quillane: LPT1: |cat >/dev/null: cannot start the command: Permission denied\n"});
    for (const Case& c : cases) {
        RunResult r = Quillane(f.c, {{"/D=C", "/M=*.TXT"}, keys, c.env});
        EXPECT_EQ(r.exitCode, 160) << c.err;
        EXPECT_EQ(r.err, c.err + "quillane: Runtime error 160\n");
        EXPECT_EQ(r.screen.find("LPT1:"), std::string::npos) << "the screen is the program's own";
    }
}

// A printer command that fails ends the run with the write fault's code, found at a write
// (run-time error 160) or at the run's end, and standard error says which command it was
// and how it failed; an exit code of the program's own stands.  DOS before 3.0 cannot fail
// a call: the trap answers Ignore, so the run goes on to its end or to the script's.
TEST(PrintTest, APrinterCommandThatFailsEndsTheRunWithAWriteFault) {
    // Twenty files give one "- Continue" pause and then the completed pause, so a script can print
    // at either.
    Files f(20);
    const std::string completed = "<until \"- Continue\"> \" \" <until \" Locate Completed \"> \"P\"";
    const std::string continued = "<until \"- Continue\"> \"P\"";  // then the script is used up
    struct Case {
        const char* command;
        const char* version;
        // A reference to one of the two strings above, which must outlive the table.
        const std::string& keys;
        int exitCode;
    };
    // The commands fail in different ways: a bad exit status, success without reading any input,
    // input closed while the command still runs, and death by a signal. On DOS 2.11 the fault
    // still replaces an exit code of 0 with 160, but 125, from a script used up while the program
    // waits for a key, is kept.
    const Case cases[] = {
        {"exit 1", "6.22", completed, 160},
        {"true", "6.22", completed, 160},
        {"exec 0<&-; sleep 0.3", "6.22", completed, 160},
        {"kill -9 $$", "6.22", completed, 160},
        {"exit 1", "2.11", completed, 160},
        {"exit 1", "2.11", continued, 125},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.command) + " on DOS " + c.version;
        RunResult r =
            Quillane(f.c, {{"/D=C", "/M=*.TXT"},
                           c.keys,
                           {{"DOS_LPT1", std::string("|") + c.command}, {"DOS_VERSION", c.version}}});
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err;
        EXPECT_EQ(progtest::Final(r).label, "exit " + std::to_string(c.exitCode)) << what;
        // Only the common start of the message is compared, because the words after "it" depend on
        // how the command failed. It is expected even where the exit code is 125.
        EXPECT_NE(r.err.find("printer command \"" + std::string(c.command) + "\" failed: it "),
                  std::string::npos)
            << what << "\n"
            << r.err;
    }
}

// Page after page printed to a command that never reads, more than its pipe holds; the
// command's process id is left in the file `pid`, and `env` adds to the run's settings.
RunResult PrintToACommandThatNeverReads(const std::string& pid, std::map<std::string, std::string> env,
                                        unsigned timeoutSeconds) {
    Files f(1000);
    std::string keys;
    for (int page = 0; page < 60; ++page) keys += "<until \"- Print Page\"> \"P\" ";
    env["DOS_LPT1"] = "|echo $$ >'" + pid + "'; exec sleep 600";
    return Quillane(f.c, {.args = {"/D=C", "/M=*.TXT"},
                          .keys = keys,
                          .env = env,
                          .timeoutSeconds = timeoutSeconds});
}

// A printer command that never reads holds the run only for the stall limit once its pipe
// is full: the printer is not ready, the run ends with its run-time error, and the command
// is not left running.
TEST(PrintTest, APrinterThatNeverReadsEndsTheRunAsNotReady) {
    TempDir work;
    const std::string pid = (work.Path() / "pid").string();
    RunResult r = PrintToACommandThatNeverReads(pid, {{"QUILLANE_FAULT_STALL_MS", "500"}}, 60);
    EXPECT_EQ(r.exitCode, 152) << r.err;
    EXPECT_EQ(progtest::Final(r).label, "exit 152");
    EXPECT_NE(r.err.find("quillane: Runtime error 152\n"), std::string::npos) << r.err;
    EXPECT_FALSE(progtest::StillRuns(pid));
}

// A fatal signal while the printer waits for such a command ends the run in order, within
// the signal's grace: the command is stopped at once and the end says so.
TEST(PrintTest, ASignalWhileThePrinterWaitsEndsTheRunAndTheCommand) {
    TempDir work;
    const std::string pid = (work.Path() / "pid").string();
    // The run's time-out is SIGALRM, one of the signals that end a run in order.
    RunResult r = PrintToACommandThatNeverReads(pid, {}, 3);
    EXPECT_EQ(r.exitCode, 128 + SIGALRM) << r.err;
    EXPECT_NE(r.err.find("failed: it was still running at the end and was stopped"), std::string::npos)
        << r.err;
    EXPECT_FALSE(progtest::StillRuns(pid));
}

// A command that floods its standard error and never reads holds the end no longer than
// its grace, and what is kept of the flood is its last lines.
TEST(PrintTest, APrinterCommandThatFloodsItsReportHoldsTheEndOnlyForItsGrace) {
    Files f(2);
    RunResult r = Quillane(f.c, {.args = {"/D=C", "/M=*.TXT"},
                                 .keys = "<until \" Locate Completed \"> \"P\"",
                                 .env = {{"DOS_LPT1", "|yes >&2"}},
                                 .timeoutSeconds = 30});
    EXPECT_EQ(r.exitCode, 160) << r.err.substr(0, 1000);
    std::vector<std::string> lines;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("quillane: printer command \"yes >&2\" failed: it was still "
                                 "running at the end and was stopped",
                                 0),
              0u)
        << lines.back();
    lines.pop_back();
    EXPECT_EQ(lines.size(), 20u);
    for (const std::string& line : lines) EXPECT_EQ(line, "quillane: printer command: y");
}

// What the printer's command writes on its standard error comes after the end as error
// lines: each after the program's name and whose it is, and what would act on the terminal
// (a title, colours, a carriage return, a C1 control) shown, never sent.
TEST(PrintTest, ThePrinterCommandsLinesAreShownNotObeyed) {
    Files f(2);
    const std::string keys = "<until \" Locate Completed \"> \"P\"";
    const std::string command =
        "|printf '\\033]0;PWNED\\007\\033[31mred\\rCR\\n\\302\\2332J\\n' >&2; cat >/dev/null";
    RunResult r = Quillane(f.c, {{"/D=C", "/M=*.TXT"}, keys, {{"DOS_LPT1", command}}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "quillane: printer command: \\e]0;PWNED\\x07\\e[31mred\\x0dCR\n"
              "quillane: printer command: \\xc2\\x9b2J\n");
}

TEST(FarewellTest, TheLastScreen) {
    Files f(1);
    RunResult r = Quillane(f.c, {{"/D=C", "/M=*.TXT"}, kToTheEnd});
    EXPECT_EQ(r.exitCode, 0);
    Snapshot s = progtest::Final(r);
    EXPECT_EQ(s.label, "exit 0");
    EXPECT_EQ(Line(s, 1), "Thanks for using Quillane by Pellomar");
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(Line(s, row), "") << row;
    EXPECT_EQ(Cursor(s), "1,3");
    EXPECT_EQ(CursorShape(s), "underline");
    // The first and last cells stand for the whole screen: bright white on black, with none of the
    // page's colours left.
    EXPECT_EQ(s.Attr(1, 1), 0x0F);
    EXPECT_EQ(s.Attr(25, 80), 0x0F);
    EXPECT_EQ(s.header.substr(0, 6), "mode 3");
}

}  // namespace
