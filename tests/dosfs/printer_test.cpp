// The printer device LPT1 (file, pipe and switched-off sinks) and text files on drives.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/printer.h"
#include "tests/dosfs/fixture.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using platform::PrinterKind;

// Tests choose a sink with Map, write through lpt, then check up to three sides of the outcome:
// the I/O result, the calls recorded in criticalLog and the bytes on the host.
class Printer : public DosFsTest {
protected:
    // The sink belongs to the platform layer, not to lpt, so it is closed here before the base
    // class tears down. PipeSinkFeedsTheCommand has closed it already, so a second close must do
    // no harm.
    void TearDown() override {
        platform::ClosePrinter();
        DosFsTest::TearDown();
    }
    // Opening must succeed even when the sink is unusable, because the sink is first touched by
    // the first byte. A failed ASSERT leaves only this helper; the calling test runs on.
    void Open(const char* name = "LPT1") {
        dos::AssignText(lpt, name);
        dos::Rewrite(lpt);
        ASSERT_EQ(0, dos::IoResult());
    }
    dos::TextFile lpt;
};

TEST_F(Printer, FileSinkGetsExactBytesAndAppearsAtTheFirstByte) {
    fs::path out = tmp.Path() / "printed.txt";
    // Same path as out: the old text shows whether Rewrite or the first byte empties the file.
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
    // Read while the printer is still open, so every write must have reached the file by now. The
    // byte B3 arrives untranslated, and each line ends in CR LF.
    EXPECT_EQ("Head\xB3 line\r\n\r\n\fmore", progtest::ReadFile(out));
    EXPECT_EQ(0, criticalLog.calls);
}

TEST_F(Printer, SinkThatCannotBeCreatedIsAWriteFault) {
    Map({{'C', tmp.Path().string()}}, 'E', PrinterKind::File, (tmp.Path() / "no/such/dir/out").string());
    Open();
    dos::WriteText(lpt, "x");
    EXPECT_EQ(dos::kWriteFault, dos::IoResult());
    EXPECT_EQ(1, criticalLog.calls);
    EXPECT_EQ(dos::kCritWriteFault, criticalLog.lastCode);
    // With the answer Ignore the handler is still called, but the program sees no error.
    criticalLog.answer = dos::kAnswerIgnore;
    dos::WriteLnText(lpt, "y");
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(2, criticalLog.calls);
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
    // One call for each WriteLnText, though each sends both text and a line end.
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
    // At most 500 tries with 10 ms pauses, about five seconds, for the command to exit.
    for (int i = 0; i < 500 && result == 0; ++i) {
        dos::WriteText(lpt, "some text to print");
        result = dos::IoResult();
        if (result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(dos::kWriteFault, result);
    EXPECT_GE(criticalLog.calls, 1);
    EXPECT_EQ(dos::kCritWriteFault, criticalLog.lastCode);
}

TEST_F(Printer, WritesBeforeRewriteAndToNul) {
    Map({{'C', tmp.Path().string()}});
    dos::AssignText(lpt, "LPT1");
    // Assigned but never rewritten, so the write fails with 103 before any sink matters.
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
    // lpt is assigned anew without a close; the 12 old bytes must shrink to the single "x".
    Open("C:\\OLD.TXT");
    dos::WriteText(lpt, "x");
    EXPECT_EQ("x", tmp.Read("OLD.TXT"));
    struct Case {
        const char* name;
        int result;
    };
    // "long name" has nine characters and a space, so it is no 8.3 name; it and the wildcard give
    // path not found.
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
        EXPECT_FALSE(f.open) << c.name;
    }
    // The refused Rewrite must not have emptied the file first.
    EXPECT_EQ("keep", tmp.Read("RO.TXT"));
}

}  // namespace
}  // namespace dosfs_test
