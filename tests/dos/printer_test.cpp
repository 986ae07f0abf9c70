// The printer device LPT1 (file, pipe and switched-off sinks) and text files on drives.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "dosfixture.h"
#include "printer.h"
#include "runtime.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using platform::PrinterKind;

// The lines the layer keeps for the end of the run, each with its line feed.
std::string LinesForEnd() {
    std::string text;
    for (const std::string& line : platform::TakeEndLines()) text += line + "\n";
    return text;
}

class Printer : public DosFsTest {
protected:
    void TearDown() override {
        platform::ClosePrinter();
        platform::TakeEndLines();
        DosFsTest::TearDown();
    }
    void Open(const char* name = "LPT1") {
        dos::AssignText(lpt, name);
        dos::Rewrite(lpt);
        ASSERT_EQ(0, dos::IoResult());
    }
    dos::TextFile lpt;
};

TEST_F(Printer, FileSinkGetsExactBytesAndAppearsAtTheFirstByte) {
    fs::path out = tmp.Path() / "printed.txt";
    fs::path stale = tmp.File("printed.txt", "old contents");
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::File, out.string());
    Open("lpt1");
    EXPECT_EQ("old contents", progtest::ReadFile(out));  // nothing written yet
    dos::WriteText(lpt, "Head\xB3");
    EXPECT_EQ(0, dos::IoResult());
    dos::WriteLnText(lpt, " line");
    dos::WriteLnText(lpt);
    dos::WriteText(lpt, "\f");
    EXPECT_EQ(0, dos::IoResult());
    // A second Rewrite of the device takes no paper back.
    dos::TextFile again;
    dos::AssignText(again, "PRN");
    dos::Rewrite(again);
    dos::WriteText(again, "more");
    EXPECT_EQ("Head\xB3 line\r\n\r\n\fmore", progtest::ReadFile(out));
    EXPECT_EQ(0, criticalLog.calls);
}

TEST_F(Printer, SinkThatCannotBeCreatedIsAWriteFault) {
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::File,
        (tmp.Path() / "no/such/dir/out").string());
    Open();
    dos::WriteText(lpt, "x");
    EXPECT_EQ(dos::kWriteFault, dos::IoResult());
    EXPECT_EQ(1, criticalLog.calls);
    EXPECT_EQ(dos::kCritWriteFault, criticalLog.lastCode);
    criticalLog.answer = dos::kAnswerIgnore;
    dos::WriteLnText(lpt, "y");
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(2, criticalLog.calls);
}

// The default file is never followed through a link: printing there is a write fault and
// the file the link leads to keeps its bytes.  A file named in DOS_LPT1 is opened as named.
TEST_F(Printer, DefaultFileIsNeverALink) {
    fs::path victim = tmp.File("victim.txt", "keep");
    fs::path link = tmp.Path() / "LPT1.TXT";
    fs::create_symlink(victim, link);
    for (bool named : {false, true}) {
        Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::File, link.string(), named);
        Open();
        dos::WriteText(lpt, "page");
        EXPECT_EQ(named ? 0 : dos::kWriteFault, dos::IoResult()) << named;
        platform::ClosePrinter();
        EXPECT_EQ(named ? ""
                        : "LPT1: " + link.string() +
                              ": a symbolic link, which the printer does not follow\n",
                  LinesForEnd());
        EXPECT_EQ(named ? "page" : "keep", progtest::ReadFile(victim)) << named;
    }
    EXPECT_EQ(1, criticalLog.calls);
    EXPECT_EQ(dos::kCritWriteFault, criticalLog.lastCode);
}

TEST_F(Printer, SwitchedOffPrinterIsNotReady) {
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::Off, "-");
    Open();
    dos::WriteText(lpt, "");  // no byte, no error
    EXPECT_EQ(0, dos::IoResult());
    for (int i = 0; i < 2; ++i) {
        dos::WriteLnText(lpt, "x");
        EXPECT_EQ(dos::kCriticalBase + 2, dos::IoResult());
    }
    EXPECT_EQ(2, criticalLog.calls);
    EXPECT_EQ(dos::kCritNotReady, criticalLog.lastCode);
}

TEST_F(Printer, PipeSinkFeedsTheCommand) {
    fs::path out = tmp.Path() / "piped.txt";
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::Pipe, "cat > '" + out.string() + "'");
    Open();
    dos::WriteLnText(lpt, "page 1");
    dos::WriteText(lpt, "\f");
    EXPECT_EQ(0, dos::IoResult());
    platform::ClosePrinter();  // the command gets its end of input and finishes
    EXPECT_EQ("page 1\r\n\f", progtest::ReadFile(out));
}

TEST_F(Printer, PipeWhoseCommandEndsIsAWriteFaultNotASignal) {
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::Pipe, "exit 0");
    Open();
    // The first bytes may still go into the pipe before the command is gone.
    int result = 0;
    for (int i = 0; i < 500 && result == 0; ++i) {
        dos::WriteText(lpt, "some text to print");
        result = dos::IoResult();
        if (result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(dos::kWriteFault, result);
    EXPECT_GE(criticalLog.calls, 1);
    EXPECT_EQ(dos::kCritWriteFault, criticalLog.lastCode);
}

// A command that ends before it read every byte, with a non-zero status or by a signal
// fails the print: a write after it stopped reading is a write fault, and the end of the
// run is told which command failed and how.  One that is only slow only delays.
TEST_F(Printer, CommandThatFailsIsAWriteFaultAndIsReported) {
    fs::path out = tmp.Path() / "piped.txt";
    struct Case {
        std::string command;
        bool stopsReading;  // while the program still prints
        std::string said;   // how the kept line begins; empty: the command did not fail
    };
    const Case cases[] = {
        {"exit 1", true, "printer command \"exit 1\" failed: it exited with status 1"},
        {"true", true, "printer command \"true\" failed: it did not read "},
        {"exec 0<&-; sleep 0.3", true,
         "printer command \"exec 0<&-; sleep 0.3\" failed: it did not read "},
        {"kill -9 $$", true,
         "printer command \"kill -9 $$\" failed: it was ended by signal 9 (Killed)"},
        // Every byte read, then a failure: the whole line.
        {"cat >/dev/null; exit 3", false,
         "printer command \"cat >/dev/null; exit 3\" failed: it exited with status 3\n"},
        {"cat >/dev/null", false, ""},
        {"sleep 1; cat > '" + out.string() + "'", false, ""},
    };
    const std::string line = "some text to print\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::Pipe, c.command);
        criticalLog = CriticalLog{};
        Open();
        dos::WriteText(lpt, line);
        int result = dos::IoResult();
        for (int i = 0; c.stopsReading && i < 500 && result == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            dos::WriteText(lpt, line);
            result = dos::IoResult();
        }
        EXPECT_EQ(c.stopsReading ? dos::kWriteFault : 0, result);
        EXPECT_EQ(c.stopsReading ? dos::kCritWriteFault : 0xFFFF, criticalLog.lastCode);
        EXPECT_EQ(c.said.empty(), platform::ClosePrinter());
        std::string said = LinesForEnd();
        if (c.said.empty() || c.said.back() == '\n') EXPECT_EQ(c.said, said);
        else EXPECT_EQ(0u, said.find(c.said)) << said;
    }
    EXPECT_EQ(line, progtest::ReadFile(out));
}

// A parent that left SIGCHLD ignored would have the command's status thrown away.
TEST_F(Printer, CommandStatusIsSeenWhenTheParentIgnoredChildren) {
    signal(SIGCHLD, SIG_IGN);
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::Pipe, "cat >/dev/null; exit 3");
    Open();
    dos::WriteText(lpt, "page");
    EXPECT_FALSE(platform::ClosePrinter());
    EXPECT_EQ("printer command \"cat >/dev/null; exit 3\" failed: it exited with status 3\n",
              LinesForEnd());
    signal(SIGCHLD, SIG_DFL);
}

// What the command writes on its standard error never reaches ours (the terminal, while
// the program runs); its last lines are kept for the end of the run.  A command that reports much
// before it reads its input must not hold the program either.
TEST_F(Printer, CommandReportIsKeptOffTheScreen) {
    fs::path out = tmp.Path() / "piped.txt";
    std::string lastLines;
    for (int n = 99981; n <= 100000; ++n) lastLines += "printer command: " + std::to_string(n) + "\n";
    const std::string page(300 * 1024, 'x');  // more than a pipe holds
    struct Case {
        std::string command;
        std::string report;  // what is kept, or (for the shell's own words) a part of it
        bool printed;        // the page reached `out`
    };
    const Case cases[] = {
        {"echo printer jammed >&2; cat >/dev/null", "printer command: printer jammed\n", false},
        {"nosuchcmd", "nosuchcmd", false},
        {"seq 1 100000 >&2; cat > '" + out.string() + "'", lastLines, true},
    };
    fs::path caught = tmp.Path() / "stderr.txt";
    for (const Case& c : cases) {
        Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::Pipe, c.command);
        Open();
        int saved = dup(2);
        int fd = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
        dos::WriteText(lpt, page);
        int result = dos::IoResult();
        platform::ClosePrinter();
        dup2(saved, 2);
        close(saved);
        EXPECT_EQ("", progtest::ReadFile(caught)) << c.command;
        std::string report = LinesForEnd();
        if (c.command == "nosuchcmd") {
            EXPECT_NE(std::string::npos, report.find(c.report)) << report;
        } else {
            EXPECT_EQ(c.report, report) << c.command;
        }
        if (c.printed) {
            EXPECT_EQ(0, result) << c.command;
            EXPECT_EQ(page.size(), fs::file_size(out)) << c.command;
        }
    }
}

// A FIFO as the printer: with no reader the first byte is a write fault at once, never a
// wait; a reader that is only slow delays the print.
TEST_F(Printer, FifoSinkNeverHoldsTheProgram) {
    fs::path fifo = tmp.Path() / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::File, fifo.string());
    Open();
    // Should the print wait for a reader, one comes after two seconds and lets it succeed:
    // the test then fails instead of hanging.
    std::atomic<bool> printed{false};
    std::thread rescue([&] {
        for (int i = 0; i < 200 && !printed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (printed) return;
        int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        while (!printed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(fd);
    });
    dos::WriteText(lpt, "x");
    int result = dos::IoResult();
    printed = true;
    rescue.join();
    EXPECT_EQ(dos::kWriteFault, result);
    EXPECT_EQ(1, criticalLog.calls);
    EXPECT_EQ(dos::kCritWriteFault, criticalLog.lastCode);

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    std::string got;
    std::thread slow([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        char buf[4096];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<std::size_t>(n));
    });
    const std::string page(256 * 1024, 'y');
    dos::WriteText(lpt, page);
    EXPECT_EQ(0, dos::IoResult());
    platform::ClosePrinter();
    slow.join();
    close(reader);
    EXPECT_EQ(page.size(), got.size());
    EXPECT_EQ(1, criticalLog.calls);
}

// The fault-seam build's shorter stall limit, for as long as a test needs it.
struct ShortStall {
    explicit ShortStall(int ms) { setenv("QUILLANE_FAULT_STALL_MS", std::to_string(ms).c_str(), 1); }
    ~ShortStall() { unsetenv("QUILLANE_FAULT_STALL_MS"); }
};

// A sink that takes no byte for the stall limit while the printer waits is a printer that
// is not ready: a command that never reads, a FIFO whose reader stopped.  A slow one that
// keeps taking bytes is waited for, however long the whole page takes.  A stalled command
// does not outlive the run: it is stopped at the end, with all it started.
TEST_F(Printer, SinkThatTakesNoByteIsNotReady) {
    if (!progtest::kFaultSeam) GTEST_SKIP() << "only the fault seam shortens the 15 s stall";
    constexpr int kStallMs = 800;
    ShortStall stall(kStallMs);
    const fs::path pid = tmp.Path() / "pid", fifo = tmp.Path() / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    int idleReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never reads
    ASSERT_GE(idleReader, 0);
    const std::string page(300 * 1024, 'x');  // more than a pipe holds
    struct Case {
        PrinterKind kind;
        std::string target;
        int result;
        std::string said;  // the lines kept for the end
        bool failed;       // the command failed the print
    };
    const Case cases[] = {
        {PrinterKind::Pipe, "sleep 600 & echo $! >'" + pid.string() + "'; wait", 152,
         "LPT1: |sleep 600 & echo $! >'" + pid.string() +
             "'; wait: took no byte for 800 ms\n"
             "printer command \"sleep 600 & echo $! >'" +
             pid.string() +
             "'; wait\" failed: it was still running at the end and was stopped; it did not "
             "read 307200 of the 307200 bytes printed\n",
         true},
        {PrinterKind::File, fifo.string(), 152,
         "LPT1: " + fifo.string() + ": took no byte for 800 ms\n", false},
        // 16 KiB every 100 ms: the page takes about two seconds.
        {PrinterKind::Pipe,
         "i=0; while [ $i -lt 19 ]; do dd bs=16384 count=1 of=/dev/null 2>/dev/null; sleep 0.1; "
         "i=$((i+1)); done; cat >/dev/null",
         0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Map({{'C', tmp.Path().string()}}, 'E', c.kind, c.target, true);
        criticalLog = CriticalLog{};
        Open();
        const auto start = std::chrono::steady_clock::now();
        dos::WriteText(lpt, page);
        EXPECT_EQ(c.result, dos::IoResult());
        if (c.result != 0) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kStallMs));
            EXPECT_EQ(dos::kCritNotReady, criticalLog.lastCode);
        }
        EXPECT_EQ(!c.failed, platform::ClosePrinter());
        EXPECT_EQ(c.said, LinesForEnd());
        EXPECT_FALSE(progtest::StillRuns(pid)) << "the command was left running";
    }
    close(idleReader);
}

TEST_F(Printer, WritesBeforeRewriteAndToNul) {
    Map({{'C', tmp.Path().string()}});
    dos::AssignText(lpt, "LPT1");
    dos::WriteText(lpt, "x");
    EXPECT_EQ(103, dos::IoResult());
    Open("NUL");
    dos::WriteLnText(lpt, "nothing");
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_FALSE(fs::exists(tmp.Path() / "lpt1.out"));
}

TEST_F(Printer, TextFilesOnADrive) {
    tmp.File("OLD.TXT", "old contents");
    tmp.File("RO.TXT", "keep");
    fs::permissions(tmp.Path() / "RO.TXT", fs::perms::owner_read);
    MapC();
    Open("C:\\new.txt");
    dos::WriteLnText(lpt, "fresh");
    EXPECT_EQ("fresh\r\n", tmp.Read("NEW.TXT"));
    Open("C:\\OLD.TXT");
    dos::WriteText(lpt, "x");
    EXPECT_EQ("x", tmp.Read("OLD.TXT"));
    struct Case {
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"C:\\RO.TXT", dos::kAccessDenied},
        {"C:\\NODIR\\A.TXT", dos::kPathNotFound},
        {"C:\\long name.txt", dos::kPathNotFound},
        {"C:\\*.TXT", dos::kPathNotFound},
    };
    for (const Case& c : cases) {
        dos::TextFile f;
        dos::AssignText(f, c.name);
        dos::Rewrite(f);
        EXPECT_EQ(c.result, dos::IoResult()) << c.name;
        EXPECT_FALSE(f.Open) << c.name;
    }
    EXPECT_EQ("keep", tmp.Read("RO.TXT"));
}

// A text file is created beneath the drive's root, never by a host path that a directory
// swapped for a link could lead outside: while another thread swaps C:\A for a link to
// `outside` and back, files created in C:\A all land in the drive.
TEST_F(Printer, TextFilesAreCreatedBeneathTheRoot) {
    progtest::TempDir outside;
    const std::string a = (tmp.Path() / "A").string(), old = (tmp.Path() / "A.OLD").string();
    tmp.Dir("A");
    MapC();
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            std::rename(a.c_str(), old.c_str());
            symlink(outside.Path().c_str(), a.c_str());
            unlink(a.c_str());
            std::rename(old.c_str(), a.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(20));  // a directory again for a while
        }
    });
    int created = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; created < 1000 && std::chrono::steady_clock::now() < until; ++i) {
        dos::TextFile f;
        dos::AssignText(f, "C:\\A\\F" + std::to_string(i) + ".TXT");
        dos::Rewrite(f);
        int result = dos::IoResult();
        EXPECT_TRUE(result == 0 || result == dos::kPathNotFound || result == dos::kAccessDenied)
            << result;
        if (result == 0) ++created;
        if (f.Handle >= 0) close(f.Handle);
    }
    stop = true;
    swapper.join();
    EXPECT_GT(created, 0);
    EXPECT_TRUE(fs::is_empty(outside.Path())) << "a file was created outside the drive";
}

}  // namespace
}  // namespace dosfs_test
