// Listings read ahead of a walk on another core: the walk lists what it would list
// without them, and a directory changed or swapped after it was read ahead is seen as it
// is when the walk comes to it.
#include <ctime>
#include <filesystem>

#include "dosfixture.h"
#include "readahead.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using progtest::Utc;

constexpr std::uint8_t kAll = dos::kAnyFile;

class ReadAhead : public DosFsTest {
protected:
    void SetUp() override {
        DosFsTest::SetUp();
        startAfter = platform::ReadAheadAfter(0);  // these walks are small
        for (const char* dir : {"A", "B", "C"}) {
            for (const char* file : {"ONE.TXT", "TWO.TXT"}) tmp.File(std::string(dir) + "/" + file, "x", kOld);
            tmp.File(std::string(dir) + "/SUB/IN.TXT", "x", kOld);
        }
        for (const char* dir : {"A/SUB", "B/SUB", "C/SUB", "A", "B", "C", ""}) progtest::SetMtime(tmp.Path() / dir, kOld);
        outside.File("PASSWD", "o", kOld);
        MapC();
        root = fs::canonical(tmp.Path()).string();
    }

    // Lists a directory and goes into its subdirectories, as the locator's walk does:
    // every entry as "DIR NAME".
    void Walk(const std::string& dir, std::vector<std::string>& out) {
        for (const Found& f : FindAll(dir + "*.*", kAll)) out.push_back(dir + " " + f.name);
        for (const Found& f : FindAll(dir + "*.", dos::kDirectory))
            if (f.attr == dos::kDirectory && f.name != "." && f.name != "..") Walk(dir + f.name + "\\", out);
    }

    // Comes down into A, so that what follows in the walk is read ahead.
    void IntoA() {
        ASSERT_EQ(3u, FindAll("C:\\*.*", kAll).size());
        ASSERT_EQ(5u, FindAll("C:\\A\\*.*", kAll).size());
        ASSERT_TRUE(platform::AwaitReadAhead(root, root + "/B"));
    }

    void TearDown() override {
        platform::ReadAheadAfter(startAfter);
        platform::SetHostSecondsAhead(0);
        DosFsTest::TearDown();
    }

    static constexpr std::time_t kOld = 978307200;  // 2001-01-01
    std::size_t startAfter = 0;
    progtest::TempDir outside;
    std::string root;
};

TEST_F(ReadAhead, AWalkListsEveryDirectoryOnceInItsOrder) {
    std::vector<std::string> walked;
    Walk("C:\\", walked);
    std::vector<std::string> expected = {"C:\\ A", "C:\\ B", "C:\\ C"};
    for (const char* dir : {"A", "B", "C"}) {
        const std::string d = std::string("C:\\") + dir + "\\";
        for (const char* name : {".", "..", "ONE.TXT", "SUB", "TWO.TXT"}) expected.push_back(d + " " + name);
        for (const char* name : {".", "..", "IN.TXT"}) expected.push_back(d + "SUB\\ " + name);
    }
    std::sort(expected.begin() + 3, expected.end());  // host byte order within each directory
    std::vector<std::string> sorted(walked.begin(), walked.end());
    std::sort(sorted.begin() + 3, sorted.end());
    EXPECT_EQ(expected, sorted);
    EXPECT_EQ(expected.size(), walked.size());
    EXPECT_GT(platform::ListingsTakenAhead(), 0u);
}

TEST_F(ReadAhead, ADirectoryChangedAfterItWasReadAheadShowsWhatItHoldsNow) {
    IntoA();
    // Changed with its time set back, as an unpacked archive or a copy keeping times does.
    tmp.File("B/NEW.TXT", "x", kOld);
    progtest::SetMtime(tmp.Path() / "B", kOld);
    EXPECT_EQ((std::vector<std::string>{".", "..", "NEW.TXT", "ONE.TXT", "SUB", "TWO.TXT"}),
              NamesOf(FindAll("C:\\B\\*.*", kAll)));
}

// A directory read ahead just after it changed may have changed again within the same
// timestamp tick: its reading is not taken, however long the walk takes to come to it.
TEST_F(ReadAhead, ADirectoryReadJustAfterItChangedIsReadAgainWhenTheWalkComes) {
    progtest::SetMtime(tmp.Path() / "B", std::time(nullptr));
    IntoA();
    platform::SetHostSecondsAhead(3);  // the walk comes to it well after its tick
    const std::uint64_t taken = platform::ListingsTakenAhead();
    EXPECT_EQ(5u, FindAll("C:\\B\\*.*", kAll).size());
    EXPECT_EQ(taken, platform::ListingsTakenAhead());
}

TEST_F(ReadAhead, ADirectorySwappedForALinkAfterItWasReadAheadLeadsNowhere) {
    IntoA();
    fs::rename(tmp.Path() / "B", tmp.Path() / "B.OLD");
    fs::create_directory_symlink(outside.Path(), tmp.Path() / "B");
    int end = 0;
    EXPECT_TRUE(FindAll("C:\\B\\*.*", kAll, &end).empty());
    EXPECT_EQ(dos::kPathNotFound, end);
    EXPECT_TRUE(FindAll("C:\\B\\PASSWD", kAll).empty());
}

}  // namespace
}  // namespace dosfs_test
