// Runs of a real program on the layer in the script back end: key timing, <until>, idle
// and busy programs, dumps, settings faults, the exit chain, run-time errors, signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "progrun.h"

namespace {

using progtest::RunOptions;
using progtest::RunResult;

// Every line the layer writes on standard error begins with the program's name.
const std::string kName = "platform_probe: ";

// The first of `args` is the word ProgramMain picks a mode by, the second its `how`, the third the
// signal number. A word that ProgramMain or the mode does not know matches no branch, so the probe
// simply returns with code 0.
RunResult Probe(std::vector<std::string> args, const std::string& keys = {},
                std::map<std::string, std::string> env = {}) {
    RunOptions o;
    o.program = PROBE_PATH;
    o.args = std::move(args);
    o.keys = keys;
    o.env = std::move(env);
    return progtest::Run(o);
}

// The program's screen lines from row 1 on, trailing blanks cut, up to the first blank row.
std::vector<std::string> Lines(const RunResult& r) {
    progtest::Snapshot s = progtest::Final(r);
    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row) {
        std::string text = s.Text(row);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
        // is erased and the row counts as empty.
        text.erase(text.find_last_not_of(' ') + 1);
        // Text below a blank row is never returned, so a test that needs it must read the snapshot
        // itself.
        if (text.empty()) break;
        lines.push_back(text);
    }
    return lines;
}

using Lines_ = std::vector<std::string>;

// An extended key is one token in the script but two reads for the program: <F1> arrives as 0 then
// 59, <Alt-X> as 0 then 45. The clock stands still because the script has no <wait> and the probe
// blocks instead of polling.
TEST(ScriptRun, KeysArriveInOrderAndTheUsedUpScriptFailsAtWaitKey) {
    RunResult r = Probe({"keys"}, "\"a\" <Enter> <F1> <key 200>\n<Alt-X> <ext 133>");
    EXPECT_EQ(r.exitCode, 125);
    EXPECT_EQ(Lines(r), (Lines_{"97@12:00:00.00", "13@12:00:00.00", "0@12:00:00.00", "59@12:00:00.00",
                                "200@12:00:00.00", "0@12:00:00.00", "45@12:00:00.00", "0@12:00:00.00",
                                "133@12:00:00.00"}));
    EXPECT_EQ(progtest::Final(r).label, "exit 125");
    EXPECT_EQ(r.err,
              kName + "key script: the key script is used up while the program waits for a key\n");
    // A script without <dump> leaves the final snapshot alone.
    EXPECT_EQ(progtest::ParseSnapshots(r.screen).size(), 1u);
}

// The probe sits in WaitKey and makes no polls, so the clock can only move by the waits
// themselves: 09:30:00.00 + 2500 ms is 02.50, and 100 ms more is 02.60.
TEST(ScriptRun, WaitJumpsTheClockWhenTheProgramBlocks) {
    RunResult r = Probe({"keys"}, "<wait 2500> \"a\" <wait 100> \"b\"", {{"DOS_TIME", "09:30:00.00"}});
    EXPECT_EQ(Lines(r), (Lines_{"97@09:30:02.50", "98@09:30:02.60"}));
}

// Here the probe spins on KeyWaiting, and the waits are used up by its polls: 500 of them bring
// "a" at 00.50, 1000 more bring "b" at 01.50. No wait stands before "c", so it carries the same
// time as "b".
TEST(ScriptRun, WaitPassesOneMillisecondPerIdlePoll) {
    RunResult r = Probe({"poll"}, "<wait 500> \"a\" <wait 1000> \"b\" \"c\"");
    EXPECT_EQ(Lines(r), (Lines_{"97@12:00:00.50", "98@12:00:01.50", "99@12:00:01.50"}));
}

TEST(ScriptRun, UntilHoldsTheNextKeyUntilTheScreenShowsTheText) {
    RunResult held = Probe({"late"}, "<until \"Ready\"> \"x\"");
    EXPECT_EQ(held.exitCode, 0);
    // Late polls 300 times between its two lines at one millisecond a poll, hence the key at
    // 00.30; an earlier key would have added "early" lines.
    EXPECT_EQ(Lines(held), (Lines_{"Loading", "Ready", "120@12:00:00.30"}));
    RunResult early = Probe({"late"}, "\"x\"");
    // The unread key is seen by each of the 300 polls, and that many lines scroll "Loading" away,
    // so only the second row is checked.
    EXPECT_EQ(Lines(early)[1], "early");
}

// A program blocked in WaitKey cannot change its screen any more, so an <until> not met by then
// can never be met; the run has to fail instead of hanging. The "b" behind it is never delivered.
TEST(ScriptRun, UnmetUntilFailsWhenTheProgramBlocks) {
    RunResult r = Probe({"keys"}, "\"a\" <until \"Never\"> \"b\"");
    EXPECT_EQ(r.exitCode, 125);
    EXPECT_EQ(Lines(r), (Lines_{"97@12:00:00.00"}));
    EXPECT_EQ(r.err, kName +
                         "key script: the screen never showed \"Never\" (<until> of the key script) "
                         "while the "
                         "program waits for a key\n");
}

TEST(ScriptRun, DumpsAreNumberedAndTheFinalSnapshotComesLast) {
    RunResult r = Probe({"keys"}, "\"a\" <dump> \"b\" <dump>");
    std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(r.screen);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].label, "dump 1");
    // The dump shows the line for "a" already written and row 2 still blank: it is taken after the
    // program has handled the key before it and before the next key arrives.
    EXPECT_EQ(shots[0].Text(1, 1, 14), "97@12:00:00.00");
    EXPECT_EQ(shots[0].Text(2, 1, 2), "  ");
    EXPECT_EQ(shots[1].label, "dump 2");
    EXPECT_EQ(shots[1].Text(2, 1, 2), "98");
    EXPECT_EQ(shots[2].label, "exit 125");
    // The cursor is given as column, then row: after one WriteLn it stands at column 1 of row 2.
    EXPECT_EQ(shots[0].header, "mode 3 cursor 1,2 underline");
}

// Shift reads the flag before it calls WaitKey, so "98 scroll" requires the toggle to take effect
// before "b" is asked for. The toggle gives no key code of its own, and the state holds over "b"
// and "c" until the second <ScrollLock>.
TEST(ScriptRun, ScrollLockTogglesTheShiftFlag) {
    RunResult r = Probe({"shift"}, "\"a\" <ScrollLock> \"b\" \"c\" <ScrollLock> \"d\"");
    EXPECT_EQ(Lines(r), (Lines_{"97 -", "98 scroll", "99 scroll", "100 -"}));
}

TEST(ScriptRun, ProgramSpinningIdleFailsAfterSixtySecondsOfClock) {
    // "pauses" adds PauseMs to the polls, and "clock" keeps setting the hundredths back to 0,
    // which holds the DOS clock within one second. The limit must therefore be counted apart from
    // the time the program can set.
    for (const char* how : {"plain", "pauses", "clock"}) {
        RunResult r = Probe({"idle", how});
        EXPECT_EQ(r.exitCode, 125) << how;
        EXPECT_EQ(r.err,
                  kName +
                      "key script: the key script is used up and the program has waited idle for 60 "
                      "seconds\n")
            << how;
        progtest::Snapshot s = progtest::Final(r);
        EXPECT_EQ(s.label, "exit 125") << how;
        EXPECT_EQ(s.Text(1, 1, 8), "spinning") << how;
    }
}

// Idle ignores what KeyWaiting returns, so "a" stays pending and the script never gets to "b". The
// message differs from the one for a used-up script, since keys are still left.
TEST(ScriptRun, ProgramThatPollsButNeverReadsTheKeyFails) {
    RunResult r = Probe({"idle", "plain"}, "\"a\" <wait 10> \"b\"");
    EXPECT_EQ(r.exitCode, 125);
    EXPECT_EQ(r.err,
              kName +
                  "key script: the program does not read the key typed and the program has waited "
                  "idle for 60 seconds\n");
}

TEST(ScriptRun, BusyProgramBetweenPollsIsNotIdle) {
    RunResult r = Probe({"busy"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 100000 polls of one millisecond are 100 seconds, well past the 60-second idle limit. The
    // GetCurrentDrive call between polls is what keeps the run from counting as idle.
    EXPECT_EQ(Lines(r), (Lines_{"done at 12:01:40.00"}));
    EXPECT_EQ(r.err, "");
}

TEST(ScriptRun, TimedWaitClosesAfterTwoSecondsOfClock) {
    RunResult r = Probe({"timedwait"}, "", {{"DOS_TIME", "12:00:59.50"}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The probe sets the clock back to 59.00 and pauses to 59.07. The change from second 59 to 0
    // counts as 0 + 60 - 59 = 1, the change to 1 as the second one, so the wait closes at 01.00
    // sharp.
    EXPECT_EQ(Lines(r), (Lines_{"opened 12:00:59.50", "closed 12:01:01.00"}));
    RunResult key = Probe({"timedwait"}, "<wait 300> <Esc>", {{"DOS_TIME", "12:00:59.50"}});
    // The 300 ms of the script start after the pause: 59.00 + 0.07 + 0.30 = 59.37.
    EXPECT_EQ(Lines(key)[1], "closed 12:00:59.37");
}

// An empty DOS_SCREEN counts as none given, so the snapshot is looked for in `out` and not in
// `screen`.
TEST(ScriptRun, ScreenGoesToStandardOutputWithoutDosScreen) {
    RunOptions o;
    o.program = PROBE_PATH;
    o.args = {"args"};
    o.env = {{"DOS_SCREEN", ""}};
    RunResult r = progtest::Run(o);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(progtest::ParseSnapshots(r.out).size(), 1u);
}

TEST(ScriptRun, CommandTailIsSplitIntoCodePageWords) {
    RunResult r = Probe({"args", "a b", "\tc ", "über", "€"});
    EXPECT_EQ(r.exitCode, 0);
    // "a b" is one argument to the process but two words to the program, and a tab separates words
    // as a blank does. The code page has ü but no euro sign, which becomes "?". The mode word is
    // itself the first of the six.
    EXPECT_EQ(Lines(r), (Lines_{"6", "[args]", "[a]", "[b]", "[c]", "[über]", "[?]"}));
}

TEST(Startup, BadSettingEndsBeforeTheProgramWithOneLineAndCode2) {
    progtest::TempDir dir;
    dir.File("bad.keys", "<Enter>\n  <Bogus>\n");
    // Outside input that would retitle the window and clear the screen if it were echoed.
    dir.File("hostile.keys", "\x1b]0;PWNED\x07\x1b[2J");
    struct Case {
        std::map<std::string, std::string> env;
        std::string start;  // the line's beginning
    };
    const Case cases[] = {
        {{{"DOS_VIDEO", "9"}}, "DOS_VIDEO: unknown mode \"9\""},
        {{{"DOS_DRIVES", "nonsense"}}, "DOS_DRIVES: \"nonsense\" is not LETTER=PATH"},
        {{{"DOS_TIME", "noon"}}, "DOS_TIME: \"noon\" is not HH:MM:SS.hh"},
        {{{"DOS_KEYS", (dir.Path() / "missing.keys").string()}}, "DOS_KEYS: cannot read "},
        {{{"DOS_KEYS", (dir.Path() / "bad.keys").string()}},
         "DOS_KEYS: " + (dir.Path() / "bad.keys").string() + ": line 2: unknown token <Bogus>"},
        {{{"DOS_SCREEN", (dir.Path() / "no" / "such" / "dir").string()}}, "DOS_SCREEN: cannot open "},
        {{{"DOS_LASTDRIVE", "B"}, {"DOS_DRIVES", "C=/"}}, "DOS_DRIVES: "},
        // Quoted outside input is shown, never sent: the line stays one and draws nothing.
        {{{"DOS_VIDEO", "bad\nsecond line"}}, "DOS_VIDEO: unknown mode \"bad\\nsecond line\" "},
        {{{"DOS_KEYS", (dir.Path() / "hostile.keys").string()}},
         "DOS_KEYS: " + (dir.Path() / "hostile.keys").string() +
             ": line 1: unknown token \\e]0;PWNED\\x07\\e[2J\n"},
        // An endless input is refused at its first bad token, not read whole first.
        {{{"DOS_KEYS", "/dev/zero"}}, "DOS_KEYS: /dev/zero: line 1: unknown token \\x00\\x00"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.program = PROBE_PATH;
        o.args = {"args"};
        o.env = c.env;
        RunResult r = progtest::Run(o);
        EXPECT_EQ(r.exitCode, 2) << c.start;
        EXPECT_EQ(r.err.rfind(kName + c.start, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find_first_of("\x1b\x07\r"), std::string::npos) << r.err;
        EXPECT_EQ(r.screen.find("=== screen"), std::string::npos) << c.start;
    }
}

// DOS_SCREEN naming a FIFO: with no reader the run is refused at once as a bad setting,
// where an open would wait for a reader for good; with one, the snapshots go to it.
TEST(Startup, AScreenFifoNeedsItsReader) {
    progtest::TempDir dir;
    const std::string fifo = (dir.Path() / "screen.fifo").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    RunOptions o;
    o.program = PROBE_PATH;
    o.args = {"args"};
    o.env = {{"DOS_SCREEN", fifo}};
    o.timeoutSeconds = 20;  // a run that waits in the open ends all the same
    RunResult r = progtest::Run(o);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, kName + "DOS_SCREEN: cannot open " + fifo + ": a FIFO with no reader\n");

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int held = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // no end of file before the run has written
    ASSERT_GE(held, 0);
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::string shown;
    std::thread drain([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<std::size_t>(n));
    });
    r = progtest::Run(o);
    close(held);
    drain.join();
    close(reader);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(shown.find("=== screen exit 0"), std::string::npos) << shown;
}

// A key script is held in a few times its size, so that a large one runs where there is
// room for it; one too large for the memory there is is a bad setting, never an abort.
TEST(Startup, AKeyScriptTooLargeForMemoryIsABadSetting) {
    if (progtest::kShadowMemory)
        GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for an address-space limit";
    progtest::TempDir dir;
    // Whole pieces are added until the size is reached, so no token is cut in half and the file
    // may run over by less than one piece.
    auto script = [&](const char* name, const std::string& piece, std::size_t megabytes) {
        std::string text;
        while (text.size() < megabytes << 20) text += piece;
        return dir.File(name, text).string();
    };
    const std::string text = script("text.keys", "\"" + std::string(1 << 20, 'a') + "\"", 10);
    const std::string keys = script("keys.keys", "<Enter>\n", 10);
    const std::string huge = script("huge.keys", "\"" + std::string(1 << 20, 'a') + "\"", 64);
    // About seven million texts of three bytes each: the file is far smaller than the 64 MiB one,
    // and it is the cost of each text that exhausts the memory.
    const std::string texts = script("texts.keys", "\"a\"", 20);
    const std::string tooLarge = ": the key script is too large for memory\n";
    struct Case {
        const char* what;
        std::string keys;     // DOS_KEYS
        std::string command;  // for sh, "$0" being the probe
        int exitCode;
        std::string err;
    };
    const std::string limited = "ulimit -v 49152; ";  // 48 MiB of address space
    // "-" makes the probe read its script from standard input. The limit set in the shell passes
    // to whatever it starts, and a pipeline's exit code is that of its last command, here the
    // probe.
    const Case cases[] = {
        {"texts of 10 MiB", text, limited + "exec \"$0\" args", 0, ""},
        {"10 MiB of named keys", keys, limited + "exec \"$0\" args", 0, ""},
        {"a text of 64 MiB", huge, limited + "exec \"$0\" args", 2,
         kName + "DOS_KEYS: " + huge + tooLarge},
        {"through a pipe", "-", limited + "cat " + huge + " | \"$0\" args", 2,
         kName + "DOS_KEYS: standard input" + tooLarge},
        {"20 MiB of texts of one character", texts, limited + "exec \"$0\" args", 2,
         kName + "DOS_KEYS: " + texts + tooLarge},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.program = "/bin/sh";
        // With sh -c, the first argument after the command becomes "$0", which spares quoting the
        // probe's path inside the command.
        o.args = {"-c", c.command, PROBE_PATH};
        o.env = {{"DOS_KEYS", c.keys}};
        RunResult r = progtest::Run(o);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
}

TEST(ExitChain, RunsNewestFirstWithTheExitCode) {
    RunResult halt = Probe({"chain", "halt"});
    EXPECT_EQ(halt.exitCode, 7);
    // Each procedure puts back the one it displaced before reporting, so C, installed last, runs
    // first and leads to B, then A.
    EXPECT_EQ(halt.err, "C 7\nB 7\nA 7\n");
    EXPECT_EQ(progtest::Final(halt).label, "exit 7");
    EXPECT_EQ(progtest::Final(halt).Text(1, 1, 7), "chained");

    // "return" matches no branch in Chain, so ProgramMain returns normally; the chain still runs,
    // with code 0.
    RunResult done = Probe({"chain", "return"});
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.err, "C 0\nB 0\nA 0\n");
    EXPECT_EQ(progtest::Final(done).label, "exit 0");
}

TEST(ExitChain, HaltInsideAnExitProcedureRunsTheRestWithTheNewCode) {
    RunResult r = Probe({"chain", "halt-in-exit"});
    EXPECT_EQ(r.exitCode, 9);
    // ExitB has put ExitA back before it halts, so the second Halt carries on at A with code 9 and
    // does not enter B again. The single snapshot shows that the nested halt does not end the run
    // twice.
    EXPECT_EQ(r.err, "C 7\nB 7\nA 9\n");
    EXPECT_EQ(progtest::ParseSnapshots(r.screen).size(), 1u);
}

TEST(ExitChain, RunErrorReportsAfterTheExitProcedures) {
    RunResult r = Probe({"chain", "runerror"});
    EXPECT_EQ(r.exitCode, 204);
    EXPECT_EQ(r.err, "C 204\nB 204\nA 204\n" + kName + "Runtime error 204\n");
    EXPECT_EQ(progtest::Final(r).label, "exit 204");
}

// Lines left for the user (code page 437) come after the exit procedures, in the order they
// were left, and before the run-time error's report.
TEST(ExitChain, LinesLeftForTheEndComeAfterTheExitProcedures) {
    RunResult r = Probe({"report", "runerror"});
    EXPECT_EQ(r.exitCode, 204);
    // "A 204" is written straight to standard error while the chain runs; the other lines are held
    // until it is done. The byte 0x82 is é in code page 437 and comes out as UTF-8.
    EXPECT_EQ(r.err, "A 204\n" + kName + "left by the program: café\n" + kName +
                         "left by an exit procedure\n" + kName + "Runtime error 204\n");
    RunResult done = Probe({"report"});
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.err,
              "A 0\n" + kName + "left by the program: café\n" + kName + "left by an exit procedure\n");
}

// Heap never frees a block and fills each with 0xFF after checking it for zeros. A block not
// cleared would end the probe with code 1, so 203 also shows that every block handed out was
// zero-filled.
TEST(ExitChain, ExhaustedHeapIsRunTimeError203) {
    RunResult r = Probe({"heap"});
    EXPECT_EQ(r.exitCode, 203);
    EXPECT_EQ(r.err, "A 203\n" + kName + "Runtime error 203\n");
}

// Memory the host no longer gives ends the run as an exhausted heap does, after the exit
// procedures and with the final screen; one that runs out again on the way out still
// ends with the report and the code, never an abort.
TEST(ExitChain, MemoryRunningOutIsRunTimeError203) {
    if (progtest::kShadowMemory)
        GTEST_SKIP() << "a sanitizer's shadow memory leaves no room for an address-space limit";
    struct Case {
        const char* how;
        std::size_t snapshots;  // the final one, unless the end itself found no memory
    };
    for (const Case& c : {Case{"once", 1}, Case{"again", 0}}) {
        SCOPED_TRACE(c.how);
        RunOptions o;
        o.program = PROBE_PATH;
        o.args = {"memory", c.how};
        o.env = {{"LC_ALL", "C"}};
        o.addressSpace = 64u << 20;
        RunResult r = progtest::Run(o);
        EXPECT_EQ(r.exitCode, 203);
        EXPECT_EQ(r.err, "A 203\n" + kName + "Runtime error 203\n");
        const std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(r.screen);
        ASSERT_EQ(shots.size(), c.snapshots);
        if (c.snapshots > 0) {
            EXPECT_EQ(shots.back().label, "exit 203");
            EXPECT_EQ(shots.back().Text(1, 1, 8), "hoarding");
        }
    }
}

TEST(Signals, TerminationRunsTheExitChainThenTheSignalEndsTheProcess) {
    RunResult r = Probe({"signal", "services"});
    EXPECT_EQ(r.exitCode, 128 + 15);  // killed by SIGTERM
    // The exit procedure sees 128 + 15 as the exit code, the same number the final snapshot is
    // labelled with.
    EXPECT_EQ(r.err, "A 143\n");
    EXPECT_EQ(progtest::Final(r).label, "exit 143");
}

// The probe raising `sig`, started with the signal's disposition `inherited` (the test
// run itself may have been started with some ignored, as nohup does).
RunResult ProbeRaising(int sig, void (*inherited)(int) = SIG_DFL) {
    // The `struct` keyword is needed because a function of the same name hides the type. The empty
    // braces clear the mask and flags of both objects.
    struct sigaction set {
    }, old{};
    set.sa_handler = inherited;
    // The disposition is set in the test process because a child inherits it: an ignored signal
    // stays ignored across exec. Setting SIG_DFL explicitly also undoes whatever the test run was
    // started with.
    sigaction(sig, &set, &old);
    RunResult r = Probe({"signal", "services", std::to_string(sig)});
    // Put back only after the run has ended, so that later tests find the disposition they started
    // with.
    sigaction(sig, &old, nullptr);
    return r;
}

// Every signal whose default action ends the process ends the run as SIGTERM does: exit
// chain, final snapshot, then the signal itself.  The two that only the program's own
// writes raise are ignored, and so is one that the parent left ignored.
TEST(Signals, EveryEndingSignalRunsTheExitChainAndWriteSignalsAreIgnored) {
    // The real-time signals are sampled at both ends of their range and once inside it.
    const int ending[] = {SIGHUP,  SIGINT,    SIGQUIT,  SIGUSR1,      SIGUSR2,
                          SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,      SIGIO,
                          SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    for (int sig : ending) {
        RunResult r = ProbeRaising(sig);
        std::string code = std::to_string(128 + sig);
        EXPECT_EQ(r.exitCode, 128 + sig) << strsignal(sig);
        EXPECT_EQ(r.err, "A " + code + "\n") << strsignal(sig);
        EXPECT_EQ(progtest::Final(r).label, "exit " + code) << strsignal(sig);
    }
    struct Ignored {
        int sig;
        void (*inherited)(int);
    };
    // SIGHUP is in both lists: with the default disposition it ends the run, inherited as ignored
    // it does not. The probe then makes its 1000 polls, one second of clock and far from the idle
    // limit, and writes "went on" under "waiting".
    for (Ignored i : {Ignored{SIGPIPE, SIG_DFL}, Ignored{SIGXFSZ, SIG_DFL}, Ignored{SIGHUP, SIG_IGN}}) {
        RunResult r = ProbeRaising(i.sig, i.inherited);
        EXPECT_EQ(r.exitCode, 0) << strsignal(i.sig);
        EXPECT_EQ(r.err, "A 0\n") << strsignal(i.sig);
        EXPECT_EQ(progtest::Final(r).Text(2, 1, 7), "went on") << strsignal(i.sig);
    }
}

TEST(Signals, ProgramThatCallsNoServiceIsStillEnded) {
    RunResult r = Probe({"signal", "stuck"});
    EXPECT_EQ(r.exitCode, 128 + 15);
    // Nothing on standard error means that ExitA did not run: a program that never calls a service
    // is ended by the signal without its exit chain.
    EXPECT_EQ(r.err, "");
}

// A snapshot that cannot be written ends the run with one line and exit code 125, or
// with the program's own non-zero code.  The screen goes to a full device, to a pipe
// nobody reads, or to a file past the file-size limit.
TEST(LostSnapshots, EndTheRunAsAFailure) {
    progtest::TempDir dir;
    const std::string big = (dir.Path() / "screen.txt").string();
    int noReader[2];
    ASSERT_EQ(pipe(noReader), 0);
    // With the read end closed, a write to the pipe fails with "Broken pipe". The message can
    // appear only because SIGPIPE does not kill the probe first.
    close(noReader[0]);
    const std::string toNoReader = " >&" + std::to_string(noReader[1]);
    const std::string full = kName + "DOS_SCREEN: cannot write /dev/full: No space left on device\n";
    const std::string out = kName + "DOS_SCREEN: cannot write standard output: ";
    struct Case {
        const char* what;
        std::string script;  // for sh, "$0" being the probe
        std::string screen;  // DOS_SCREEN
        std::string keys;
        int exitCode;
        std::string err;
    };
    // A failed snapshot turns code 0 into 125 but leaves the 7 of "chain halt" alone, and its line
    // follows those of the exit procedures. In the dump case the expected text holds the line
    // once, so the final snapshot adds no second complaint.
    const Case cases[] = {
        {"the final snapshot", "exec \"$0\" args", "/dev/full", "", 125, full},
        {"a dump ends the run there", "exec \"$0\" keys", "/dev/full", "\"a\" <dump> \"b\"", 125, full},
        {"the program's own code stands", "exec \"$0\" chain halt", "/dev/full", "", 7,
         "C 7\nB 7\nA 7\n" + full},
        {"standard output full", "exec \"$0\" args >/dev/full", "", "", 125,
         out + "No space left on device\n"},
        {"standard output nobody reads", "exec \"$0\" args" + toNoReader, "", "", 125,
         out + "Broken pipe\n"},
        {"past the file-size limit", "ulimit -f 2; exec \"$0\" keys", big, "<dump>", 125,
         kName + "DOS_SCREEN: cannot write " + big + ": File too large\n"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.program = "/bin/sh";
        o.args = {"-c", c.script, PROBE_PATH};
        o.keys = c.keys;
        o.env = {{"DOS_SCREEN", c.screen}};
        RunResult r = progtest::Run(o);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    // The write end has to stay open until the last case has run, since the shell command refers
    // to it by number.
    close(noReader[1]);
}

}  // namespace
