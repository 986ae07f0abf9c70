// Targets past 4 GiB, as sparse files of a few KiB on disk: a DOS file position has 32 bits,
// so the installer sees at most 2^32 - 1 bytes of the target and writes the area exactly
// where its marker was found or not at all.  Each run reads 4 GiB of holes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "targetrun.h"

namespace {

using namespace targetrun;

constexpr std::uint64_t k4G = std::uint64_t{1} << 32;
constexpr std::size_t kMarkerLength = 31;

// Bytes placed in an otherwise empty (sparse) file.
struct Piece {
    std::uint64_t at;
    std::string bytes;
};

void WriteSparse(const fs::path& path, std::uint64_t size, const std::vector<Piece>& pieces) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, static_cast<off_t>(size)));
    for (const Piece& p : pieces)
        ASSERT_EQ(static_cast<ssize_t>(p.bytes.size()),
                  pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.at)));
    close(fd);
}

// What the model says lies at [at, at + n): zeros but for the pieces.
std::string Expected(const std::vector<Piece>& pieces, std::uint64_t at, std::size_t n) {
    std::string out(n, '\0');
    for (const Piece& p : pieces) {
        std::uint64_t from = std::max(at, p.at);
        std::uint64_t to = std::min(at + n, p.at + p.bytes.size());
        for (std::uint64_t i = from; i < to; ++i) out[i - at] = p.bytes[i - p.at];
    }
    return out;
}

// Compares every data extent of the file with the model; a hole reads as zeros, which the
// model has there too.  Gives the number of bytes compared.
std::uint64_t ExpectFileIs(const fs::path& path, std::uint64_t size, const std::vector<Piece>& pieces) {
    EXPECT_EQ(size, fs::file_size(path));
    int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    std::uint64_t compared = 0;
    std::string chunk(1 << 16, '\0');
    off_t data = lseek(fd, 0, SEEK_DATA);
    while (data >= 0 && static_cast<std::uint64_t>(data) < size) {
        off_t hole = lseek(fd, data, SEEK_HOLE);
        for (off_t at = data; at < hole;) {
            auto n = static_cast<std::size_t>(std::min<off_t>(hole - at, chunk.size()));
            ssize_t got = pread(fd, chunk.data(), n, at);
            if (got <= 0) break;
            auto start = static_cast<std::uint64_t>(at);
            std::string want = Expected(pieces, start, static_cast<std::size_t>(got));
            if (chunk.compare(0, static_cast<std::size_t>(got), want) != 0) {
                auto diff = std::mismatch(want.begin(), want.end(), chunk.begin()).first;
                ADD_FAILURE() << "the target differs at offset " << start + (diff - want.begin());
                close(fd);
                return compared;
            }
            compared += static_cast<std::uint64_t>(got);
            at += got;
        }
        data = lseek(fd, hole, SEEK_DATA);
    }
    close(fd);
    return compared;
}

struct Case {
    const char* what;
    std::uint64_t marker;  // offset of the marker's first character
    const char* message;   // nullptr: the area is written and the run ends with exit code 0
};

const Case kCases[] = {
    // Once, the area went to offset 1031, among the first bytes of the file.
    {"marker past 4 GiB", k4G + 1000, "Unable to locate keyboard installation area"},
    // Its last character would lie at offset 2^32 - 1, where a DOS file ends.
    {"marker ending at 4 GiB", k4G - kMarkerLength, "Unable to locate keyboard installation area"},
    // Its last character is the last byte a DOS program can read: no byte of the area is.
    {"area starting at the last position", k4G - kMarkerLength - 1, "I/O error reading fromQ.EXE"},
    {"area ending before 4 GiB", k4G - 700, nullptr},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what << " at " << c.marker; }

class BigTarget : public ::testing::TestWithParam<Case> {};

TEST_P(BigTarget, AreaWrittenWhereItsMarkerLiesOrNotAtAll) {
    const Case& c = GetParam();
    progtest::TempDir drive, scratch;
    // The marker, the area and a trailer of 2 KiB that runs past 4 GiB in every case.
    std::string before = Make(scratch.Path(), {"--at", "0", "--tail-fill", kDirtyFill});
    std::string after = Make(scratch.Path(), {"--at", "0"});
    std::string head;
    while (head.size() < 4096) head += "HEAD";
    const std::vector<Piece> original = {{0, head}, {c.marker, before}};
    const std::uint64_t size = c.marker + before.size();
    fs::path target = drive.Path() / "Q.EXE";
    WriteSparse(target, size, original);
    struct stat st;
    ASSERT_EQ(0, stat(target.c_str(), &st));
    if (st.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "no sparse files on this file system";

    progtest::RunResult r = RunInstaller(drive.Path(), kWriteKeys);
    if (c.message) {
        EXPECT_EQ(1, r.exitCode) << r.err;
        EXPECT_EQ(c.message, FatalLine(r));
        EXPECT_GT(ExpectFileIs(target, size, original), 0u);
    } else {
        EXPECT_EQ(0, r.exitCode) << r.err << FatalLine(r);
        EXPECT_GT(ExpectFileIs(target, size, {{0, head}, {c.marker, after}}), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Markers, BigTarget, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name = param.param.what;
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); },
                                 '_');
                             return name;
                         });

}  // namespace
