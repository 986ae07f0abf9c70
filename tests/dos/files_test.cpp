// The file of bytes: open for reading and writing, seek, short reads, writes that reach
// the disk, and what DOS refuses to open (read-only files, directories, FIFOs, links out).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dosfixture.h"
#include "runtime.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;

class Files : public DosFsTest {
protected:
    int Open(dos::File& f, const std::string& name) {
        dos::Assign(f, name);
        dos::Reset(f);
        return dos::IoResult();
    }
};

TEST_F(Files, ReadSeekWriteAndClose) {
    tmp.File("DATA/Q.EXE", "0123456789");
    MapC();
    dos::ChangeDir("C:\\DATA");
    dos::File f;
    ASSERT_EQ(0, Open(f, "q.exe"));
    char buf[16] = {};
    std::uint16_t moved = 0;
    dos::Seek(f, 4);
    EXPECT_EQ(0, dos::IoResult());
    dos::BlockRead(f, buf, 3, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ("456", std::string(buf, moved));
    // A short read at the end of the file is no error.
    dos::BlockRead(f, buf, sizeof buf, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ("789", std::string(buf, moved));
    dos::BlockRead(f, buf, sizeof buf, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(0, moved);
    dos::Seek(f, 2);
    dos::BlockWrite(f, "AB", 2, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(2, moved);
    dos::Close(f);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ("01AB456789", tmp.Read("DATA/Q.EXE"));
}

// Another process changing the file while the program has it open, as a host descriptor of
// its own does here.
void WriteAside(const fs::path& host, off_t at, const std::string& bytes) {
    int fd = open(host.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), at));
    close(fd);
}

std::string Read(dos::File& f, std::uint16_t count) {
    std::string buf(count, '\0');
    std::uint16_t moved = 0;
    dos::BlockRead(f, buf.data(), count, moved);
    EXPECT_EQ(0, dos::IoResult());
    return buf.substr(0, moved);
}

TEST_F(Files, AReadAfterASeekOrAWriteSeesTheHostFile) {
    std::string bytes;
    for (int i = 0; i < 10; ++i) bytes += "0123456789";
    fs::path host = tmp.File("Q.EXE", bytes);
    MapC();
    dos::File f;
    ASSERT_EQ(0, Open(f, "C:\\Q.EXE"));
    EXPECT_EQ("0123", Read(f, 4));
    // A seek to where the program already stands reads the file as it is now.
    WriteAside(host, 4, "wxyz");
    dos::Seek(f, 4);
    EXPECT_EQ("wxyz", Read(f, 4));
    // A write lands at the program's position, and the read after it sees the host file.
    WriteAside(host, 10, "PQ");
    std::uint16_t moved = 0;
    dos::BlockWrite(f, "AB", 2, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(2, moved);
    EXPECT_EQ("PQ", Read(f, 2));
    dos::Seek(f, 8);
    EXPECT_EQ("ABPQ", Read(f, 4));
    dos::Close(f);
    EXPECT_EQ("0123wxyzABPQ" + bytes.substr(12), tmp.Read("Q.EXE"));
}

TEST_F(Files, RefusedOpens) {
    progtest::TempDir outside;
    outside.File("SECRET.TXT", "outside");
    tmp.File("RO.EXE", "x");
    fs::permissions(tmp.Path() / "RO.EXE", fs::perms::owner_read | fs::perms::group_read);
    tmp.Dir("ADIR");
    ASSERT_EQ(0, mkfifo((tmp.Path() / "FIFO.EXE").c_str(), 0666));
    fs::create_symlink(outside.Path() / "SECRET.TXT", tmp.Path() / "AWAY.TXT");
    tmp.File("SUB/X.TXT");
    MapC();
    // Each refusal also leaves the host's reason, for the user after the end.
    struct Case {
        const char* name;
        int result;
        const char* reason;
    };
    const Case cases[] = {
        // DOS refuses a read-only file, also to root
        {"C:\\RO.EXE", dos::kAccessDenied, "Permission denied"},
        {"C:\\ADIR", dos::kAccessDenied, "Is a directory"},
        {"C:\\FIFO.EXE", dos::kAccessDenied, "not a regular file"},  // and never blocks on a FIFO
        {"C:\\AWAY.TXT", dos::kAccessDenied, "not a regular file"},  // a link leading out of the drive
        {"C:\\NONE.EXE", dos::kFileNotFound, "No such file or directory"},
        {"C:\\*.EXE", dos::kFileNotFound, "No such file or directory"},
        {"C:\\SUB\\", dos::kFileNotFound, "No such file or directory"},
        {"C:\\NODIR\\X.TXT", dos::kPathNotFound, "No such file or directory"},
        {"D:\\X.TXT", dos::kInvalidDrive, "no such drive"},
    };
    for (const Case& c : cases) {
        dos::File f;
        EXPECT_EQ(c.result, Open(f, c.name)) << c.name;
        EXPECT_EQ(-1, f.Handle) << c.name;
        dos::ReportWhyNotOpened(f);
        std::vector<std::string> lines = platform::TakeEndLines();
        ASSERT_EQ(1u, lines.size()) << c.name;
        EXPECT_EQ(std::string(c.name) + ": " + c.reason, lines[0]);
    }
    // A file that opened has nothing to tell.
    tmp.File("GOOD.EXE", "x");
    dos::File good;
    ASSERT_EQ(0, Open(good, "C:\\GOOD.EXE"));
    dos::ReportWhyNotOpened(good);
    EXPECT_TRUE(platform::TakeEndLines().empty());
    dos::Close(good);
}

// Whether the file open is still the one its name names, after another program changed
// the directory: only a file that is still there under its name is.
TEST_F(Files, StillNamedOnlyWhileTheNameHoldsTheOpenFile) {
    struct Case {
        const char* what;
        bool link;            // Q.EXE is a link to R.EXE
        const char* command;  // run in the drive's root
        bool still;
    };
    const Case cases[] = {
        {"left alone", false, "true", true},
        {"rewritten in place", false, "printf new > Q.EXE", true},
        {"renamed away and back", false, "mv Q.EXE X && mv X Q.EXE", true},
        {"removed", false, "rm Q.EXE", false},
        {"a copy renamed over it", false, "cp Q.EXE N && mv N Q.EXE", false},
        {"removed, another name kept", false, "ln Q.EXE KEPT && rm Q.EXE", false},
        {"a directory in its place", false, "rm Q.EXE && mkdir Q.EXE", false},
        {"a link left alone", true, "true", true},
        {"a link with a copy renamed over it", true, "cp Q.EXE N && mv N Q.EXE", false},
        {"a link whose file is renamed over", true, "cp R.EXE N && mv N R.EXE", false},
    };
    MapC();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        for (const char* name : {"Q.EXE", "R.EXE", "KEPT", "N", "X"})
            fs::remove_all(tmp.Path() / name, ec);
        tmp.File(c.link ? "R.EXE" : "Q.EXE", "old");
        if (c.link) fs::create_symlink("R.EXE", tmp.Path() / "Q.EXE");
        dos::File f;
        ASSERT_EQ(0, Open(f, "C:\\Q.EXE"));
        ASSERT_TRUE(dos::StillNamed(f));
        const std::string command = "cd '" + tmp.Path().string() + "' && " + c.command;
        ASSERT_EQ(0, std::system(command.c_str()));
        EXPECT_EQ(c.still, dos::StillNamed(f));
        dos::Close(f);
    }
}

TEST_F(Files, LinkInsideTheDriveOpensItsFile) {
    tmp.File("REAL.BIN", "abc");
    fs::create_symlink("REAL.BIN", tmp.Path() / "LINK.BIN");
    MapC();
    dos::File f;
    ASSERT_EQ(0, Open(f, "C:\\LINK.BIN"));
    std::uint16_t moved = 0;
    dos::BlockWrite(f, "xyz", 3, moved);
    EXPECT_EQ(3, moved);
    dos::Close(f);
    EXPECT_EQ("xyz", tmp.Read("REAL.BIN"));
}

TEST_F(Files, NotReadyDriveAndUnopenedFiles) {
    Map({{'A', ""}, {'C', tmp.Path().string()}});
    dos::File f;
    EXPECT_EQ(dos::kCriticalBase + 2, Open(f, "A:\\Q.EXE"));
    EXPECT_EQ(1, criticalLog.calls);
    criticalLog.answer = dos::kAnswerIgnore;
    EXPECT_EQ(dos::kFileNotFound, Open(f, "A:\\Q.EXE"));
    // Every call on a file that is not open reports it.
    std::uint16_t moved = 7;
    char buf[4];
    dos::BlockRead(f, buf, 4, moved);
    EXPECT_EQ(103, dos::IoResult());
    EXPECT_EQ(0, moved);
    dos::BlockWrite(f, buf, 4, moved);
    EXPECT_EQ(103, dos::IoResult());
    dos::Seek(f, 0);
    EXPECT_EQ(103, dos::IoResult());
    dos::Close(f);
    EXPECT_EQ(103, dos::IoResult());
}

TEST_F(Files, ShortWriteReportsTheCount) {
    // A file size limit stands in for a full disk: the host moves fewer bytes.
    tmp.File("Q.EXE", "");
    MapC();
    dos::File f;
    ASSERT_EQ(0, Open(f, "C:\\Q.EXE"));
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 16;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    std::uint16_t moved = 0;
    dos::BlockWrite(f, "0123456789abcdefghij", 20, moved);
    int result = dos::IoResult();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(16, moved);
    EXPECT_EQ(0, result);
    dos::Close(f);
    EXPECT_EQ("0123456789abcdef", tmp.Read("Q.EXE"));
}

TEST_F(Files, PositionsStopBelow4GiB) {
    // A sparse file past 4 GiB: a DOS position reaches offsets 0 to 2^32 - 2 only.
    constexpr off_t k4G = off_t{1} << 32;
    fs::path host = tmp.File("BIG.EXE");
    int fd = open(host.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    bool made = ftruncate(fd, k4G + 16) == 0 && pwrite(fd, "abcdefgh", 8, k4G - 4) == 8;
    close(fd);
    if (!made) GTEST_SKIP() << "no files past 4 GiB on this file system";
    MapC();
    dos::File f;
    ASSERT_EQ(0, Open(f, "C:\\BIG.EXE"));
    char buf[8] = {};
    std::uint16_t moved = 0;
    dos::Seek(f, 0xFFFFFFFC);
    dos::BlockRead(f, buf, 8, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ("abc", std::string(buf, moved));
    dos::BlockRead(f, buf, 8, moved);  // the end of the file as DOS sees it
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(0, moved);
    dos::Seek(f, 0xFFFFFFFF);
    EXPECT_EQ(0, dos::IoResult());
    dos::BlockRead(f, buf, 8, moved);
    EXPECT_EQ(0, moved);
    dos::BlockWrite(f, "Z", 1, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(0, moved);
    // A write stops where the file must end, as on a full disk.
    dos::Seek(f, 0xFFFFFFFD);
    dos::BlockWrite(f, "XYZ", 3, moved);
    EXPECT_EQ(0, dos::IoResult());
    EXPECT_EQ(2, moved);
    dos::Close(f);
    fd = open(host.c_str(), O_RDONLY);
    ASSERT_EQ(8, pread(fd, buf, 8, k4G - 4));
    close(fd);
    EXPECT_EQ("aXYdefgh", std::string(buf, 8));
    EXPECT_EQ(static_cast<std::uintmax_t>(k4G + 16), fs::file_size(host));
}

}  // namespace
}  // namespace dosfs_test
