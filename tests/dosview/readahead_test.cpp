// Listings read ahead of a walk on another core: the walk lists what it would list
// without them, and a directory changed or swapped after it was read ahead is seen as it
// is when the walk comes to it.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <new>
#include <set>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>

#include "dosfixture.h"
#include "mounts.h"
#include "readahead.h"
#include "viewclock.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using progtest::Utc;

constexpr std::uint8_t kAll = dos::kAnyFile;

// A name of `prefix` and two digits of `i`: directories that sort as they are numbered.
std::string TwoDigits(const std::string& prefix, int i) {
    return prefix + static_cast<char>('0' + i / 10 % 10) + static_cast<char>('0' + i % 10);
}

// Reading ahead from the first directory on: these walks are small.
class WithReadAhead : public DosFsTest {
protected:
    void SetUp() override {
        DosFsTest::SetUp();
        startAfter = platform::ReadAheadAfter(0);
    }
    void TearDown() override {
        platform::ReadAheadAfter(startAfter);
        platform::SetHostSecondsAhead(0);
        DosFsTest::TearDown();
    }
    // Drive C on the tree made so far, its directories made old, so that what is read of
    // them is taken as it is.
    void Start() {
        for (const auto& e : fs::recursive_directory_iterator(tmp.Path()))
            if (e.is_directory() && !e.is_symlink()) progtest::SetMtime(e.path(), kOld);
        progtest::SetMtime(tmp.Path(), kOld);
        MapC();
        root = fs::canonical(tmp.Path()).string();
    }

    // Lists a directory and goes into its subdirectories, as the locator's walk does:
    // every entry as "DIR NAME".
    void Walk(const std::string& dir, std::vector<std::string>& out) {
        for (const Found& f : FindAll(dir + "*.*", kAll)) out.push_back(dir + " " + f.name);
        for (const Found& f : FindAll(dir + "*.", dos::kDirectory))
            if (f.attr == dos::kDirectory && f.name != "." && f.name != "..")
                Walk(dir + f.name + "\\", out);
    }

    static constexpr std::time_t kOld = 978307200;  // 2001-01-01
    std::size_t startAfter = 0;
    std::string root;
};

class ReadAhead : public WithReadAhead {
protected:
    void SetUp() override {
        WithReadAhead::SetUp();
        for (const char* dir : {"A", "B", "C"}) {
            for (const char* file : {"ONE.TXT", "TWO.TXT"})
                tmp.File(std::string(dir) + "/" + file, "x", kOld);
            tmp.File(std::string(dir) + "/SUB/IN.TXT", "x", kOld);
        }
        outside.File("PASSWD", "o", kOld);
        Start();
    }

    // Comes down into A, so that what follows in the walk is read ahead.
    void IntoA() {
        ASSERT_EQ(3u, FindAll("C:\\*.*", kAll).size());
        ASSERT_EQ(5u, FindAll("C:\\A\\*.*", kAll).size());
        ASSERT_TRUE(platform::AwaitReadAhead(root, root + "/B"));
    }

    progtest::TempDir outside;
};

TEST_F(ReadAhead, AWalkListsEveryDirectoryOnceInItsOrder) {
    const std::uint64_t taken = platform::ListingsTakenAhead();  // counted for the process
    std::vector<std::string> walked;
    Walk("C:\\", walked);
    std::vector<std::string> expected = {"C:\\ A", "C:\\ B", "C:\\ C"};
    for (const char* dir : {"A", "B", "C"}) {
        const std::string d = std::string("C:\\") + dir + "\\";
        for (const char* name : {".", "..", "ONE.TXT", "SUB", "TWO.TXT"})
            expected.push_back(d + " " + name);
        for (const char* name : {".", "..", "IN.TXT"}) expected.push_back(d + "SUB\\ " + name);
    }
    std::sort(expected.begin() + 3, expected.end());  // host byte order within each directory
    std::vector<std::string> sorted(walked.begin(), walked.end());
    std::sort(sorted.begin() + 3, sorted.end());
    EXPECT_EQ(expected, sorted);
    EXPECT_EQ(expected.size(), walked.size());
    EXPECT_GT(platform::ListingsTakenAhead(), taken) << "the walk took nothing read ahead";
}

// What was read ahead serves the walk only until the program waits for the user: a
// directory changed while the user looked at a page is read as it is now; one changed a
// moment after it was read, with no key wait between, shows what it held then.
TEST_F(ReadAhead, ADirectoryChangedAfterItWasReadAheadShowsWhatItHeldUntilAKeyWait) {
    std::vector<std::string> held = {".", "..", "ONE.TXT", "SUB", "TWO.TXT"};
    for (bool keyWait : {false, true}) {
        SCOPED_TRACE(keyWait ? "a key wait between" : "no key wait between");
        platform::ResetListings();
        IntoA();
        if (keyWait) platform::KeyWaited();
        // Changed with its time set back, as an unpacked archive or a copy keeping times does.
        const std::string name = keyWait ? "NEWER.TXT" : "NEW.TXT";
        tmp.File("B/" + name, "x", kOld);
        progtest::SetMtime(tmp.Path() / "B", kOld);
        std::vector<std::string> now = held;
        now.insert(std::lower_bound(now.begin() + 2, now.end(), name), name);
        EXPECT_EQ(keyWait ? now : held, NamesOf(FindAll("C:\\B\\*.*", kAll)));
        held = now;
    }
}

// A listing taken from the store serves the walk's next search of the same directory as
// it is, until the program waits for the user: then that search looks at the directory.
TEST_F(ReadAhead, AListingTakenFromTheStoreIsLookedAtAgainAfterAKeyWait) {
    IntoA();
    ASSERT_EQ(5u, FindAll("C:\\B\\*.*", kAll).size());
    tmp.File("B/NEW.TXT", "x", kOld);
    progtest::SetMtime(tmp.Path() / "B", kOld);
    EXPECT_EQ(5u, FindAll("C:\\B\\*.*", kAll).size());
    platform::KeyWaited();
    EXPECT_EQ(6u, FindAll("C:\\B\\*.*", kAll).size());
}

// The readers ask the states of the entries the walk's searches return with the listing:
// the walk shows a file's date as it was when its directory was read ahead, until the
// program waits for the user.
TEST_F(ReadAhead, ADateAskedAheadIsAsOldAsItsListingUntilAKeyWait) {
    IntoA();
    progtest::SetMtime(tmp.Path() / "B" / "ONE.TXT", Utc(2005, 6, 1));
    auto yearOfOne = [] {
        for (const Found& f : FindAll("C:\\B\\*.*", kAll))
            if (f.name == "ONE.TXT") return static_cast<int>(dos::UnpackTime(f.time).Year);
        return 0;
    };
    EXPECT_EQ(2001, yearOfOne());
    platform::KeyWaited();
    EXPECT_EQ(2005, yearOfOne());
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

// Swapped for a link while the user looked at a page, it leads nowhere; swapped a moment
// after it was read, with no key wait between, it shows at most what it held: never what
// the link leads to.
TEST_F(ReadAhead, ADirectorySwappedForALinkAfterItWasReadAheadShowsNothingOutside) {
    IntoA();
    platform::KeyWaited();
    fs::rename(tmp.Path() / "B", tmp.Path() / "B.OLD");
    fs::create_directory_symlink(outside.Path(), tmp.Path() / "B");
    int end = 0;
    EXPECT_TRUE(FindAll("C:\\B\\*.*", kAll, &end).empty());
    EXPECT_EQ(dos::kPathNotFound, end);
    EXPECT_TRUE(FindAll("C:\\B\\PASSWD", kAll).empty());

    fs::remove(tmp.Path() / "B");
    fs::rename(tmp.Path() / "C", tmp.Path() / "B");
    progtest::SetMtime(tmp.Path(), kOld);
    platform::ResetListings();
    IntoA();  // B (once C) read ahead
    fs::rename(tmp.Path() / "B", tmp.Path() / "B.NEW");
    fs::create_directory_symlink(outside.Path(), tmp.Path() / "B");
    const std::set<std::string> own = {".", "..", "ONE.TXT", "SUB", "TWO.TXT"};
    for (const std::string& name : NamesOf(FindAll("C:\\B\\*.*", kAll)))
        EXPECT_TRUE(own.count(name)) << name;
    EXPECT_TRUE(FindAll("C:\\B\\PASSWD", kAll).empty());
    const std::set<std::string> sub = {".", "..", "IN.TXT"};
    for (const std::string& name : NamesOf(FindAll("C:\\B\\SUB\\*.*", kAll)))
        EXPECT_TRUE(sub.count(name)) << name;
}

// What a failed allocation does in the child below: the reading thread hands it on (it
// never comes back from that); the thread that comes here next ends the process, saying
// which it was.
constexpr int kWalkEnded = 42, kReaderEnded = 43;
pthread_t walking;
void EndOnTheThreadTold() {
    platform::ReaderOutOfMemory();
    std::_Exit(pthread_equal(pthread_self(), walking) ? kWalkEnded : kReaderEnded);
}

// Memory running out on the reading thread never ends the run there, nor leaves the walk
// waiting for what was being read: the walk coming to it is told, and ends the run as its
// own failed allocation would.
TEST_F(ReadAhead, MemoryRunningOutOnTheReaderIsLeftToTheWalkToEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts its own reader
    auto walk = [] {
        walking = pthread_self();
        std::set_new_handler(EndOnTheThreadTold);
        platform::RunReaderOutOfMemory();  // on A\SUB, the first it reads
        FindAll("C:\\*.*", kAll);
        FindAll("C:\\A\\*.*", kAll);
        FindAll("C:\\A\\SUB\\*.*", kAll);
        std::_Exit(0);
    };
    EXPECT_EXIT(walk(), ::testing::ExitedWithCode(kWalkEnded), "");
}

// A key wait drops what was read ahead.  Reading ahead starts again once the walk has come
// down into a few directories since (a walk pausing at nearly every one would wait for
// readers whose work the next pause drops), and the store then holds one more listing
// than the walk came to since the wait.
TEST_F(WithReadAhead, AfterAKeyWaitReadingAheadStartsAgainAfterAFewDirectories) {
    constexpr int kDirs = 40;
    auto name = [](int i) { return TwoDigits("D", i); };
    for (int i = 0; i < kDirs; ++i) tmp.File(name(i) + "/F.TXT", "x", kOld);
    Start();
    platform::ReadAheadAfter(1);
    ASSERT_EQ(static_cast<std::size_t>(kDirs), FindAll("C:\\*.*", kAll).size());
    ASSERT_EQ(3u, FindAll("C:\\D00\\*.*", kAll).size());
    ASSERT_TRUE(platform::AwaitReadAhead(root, root + "/D01"));
    platform::KeyWaited();
    const platform::AheadStore nothing = platform::AwaitStore();
    EXPECT_TRUE(nothing.Paths.empty() && nothing.Pending == 0);
    const int after = static_cast<int>(platform::kReadAheadAfterWait);
    for (int i = 1; i < after; ++i) ASSERT_EQ(3u, FindAll("C:\\" + name(i) + "\\*.*", kAll).size());
    EXPECT_TRUE(platform::AwaitStore().Paths.empty());
    ASSERT_EQ(3u, FindAll("C:\\" + name(after) + "\\*.*", kAll).size());
    std::vector<std::string> expected;
    for (int i = after + 1; i <= 2 * after + 1; ++i) expected.push_back(root + "/" + name(i));
    const platform::AheadStore store = platform::AwaitStore();
    EXPECT_EQ(expected, store.Paths);
    EXPECT_TRUE(store.Full);
}

// Names that share their start, one ending where another goes on with a byte below or
// above the slash, or with one of eight bits: the readers take them in the walk's order
// (the layer's checks hold the first still to read against the course at every change),
// the walk finds each read ahead and lists it in its place.
TEST_F(WithReadAhead, NamesSharingTheirStartAreReadAheadInTheWalksOrder) {
    constexpr int kDashed = 30;
    auto dashed = [](int i) { return TwoDigits("A-", i); };
    std::vector<std::string> dirs = {"A/SUB/IN", "A/SUB2", "A0/SUB", "A\xc3\xa9/SUB", "AB"};
    for (int i = 0; i < kDashed; ++i) dirs.push_back(dashed(i) + "/SUB");
    for (const std::string& dir : dirs) tmp.File(dir + "/F.TXT", "x", kOld);
    Start();
    const std::uint64_t taken = platform::ListingsTakenAhead();
    std::vector<std::string> walked;
    Walk("C:\\", walked);
    std::vector<std::string> order;
    for (const std::string& line : walked)
        if (order.empty() || order.back() != line.substr(0, line.find(' ')))
            order.push_back(line.substr(0, line.find(' ')));
    std::vector<std::string> expected = {"C:\\", "C:\\A\\", "C:\\A\\SUB\\", "C:\\A\\SUB\\IN\\",
                                         "C:\\A\\SUB2\\"};
    for (int i = 0; i < kDashed; ++i) {
        expected.push_back("C:\\" + dashed(i) + "\\");
        expected.push_back("C:\\" + dashed(i) + "\\SUB\\");
    }
    for (const char* last : {"A0\\", "A0\\SUB\\", "AB\\", "A_~1\\", "A_~1\\SUB\\"})
        expected.push_back(std::string("C:\\") + last);
    EXPECT_EQ(expected, order);
    EXPECT_GT(platform::ListingsTakenAhead(), taken + kDashed);
}

// The reader goes where the walk goes and nowhere else: not into a hidden directory, one
// whose DOS name has an extension, or a pseudo file system mounted three levels down; but
// into a directory whose trailing dot gives its DOS name none.
TEST_F(ReadAhead, TheReaderReadsWhatTheWalkEntersAndNothingElse) {
    if (!progtest::kPrivateMounts) GTEST_SKIP() << "no mount namespace of our own to mount in";
    for (const char* dir : {"B/.HID/IN", "B/E.XT/IN", "B/SUB/Z", "C/FOO./IN"}) tmp.Dir(dir);
    Start();
    progtest::Mounted proc("proc", tmp.Path() / "B/SUB/Z");
    ASSERT_TRUE(proc.Ok());
    IntoA();
    std::vector<std::string> expected;
    for (const char* dir : {"A/SUB", "B", "B/SUB", "C", "C/FOO.", "C/FOO./IN", "C/SUB"})
        expected.push_back(root + "/" + dir);
    EXPECT_EQ(expected, platform::AwaitStore().Paths);
    // The walk enters the same directories, and nothing below the mount.
    std::vector<std::string> walked;
    Walk("C:\\B\\", walked);
    Walk("C:\\C\\", walked);
    std::set<std::string> dirs;
    for (const std::string& line : walked) dirs.insert(line.substr(0, line.find(' ')));
    EXPECT_EQ((std::set<std::string>{"C:\\B\\", "C:\\B\\SUB\\", "C:\\C\\", "C:\\C\\FOO~1\\",
                                     "C:\\C\\FOO~1\\IN\\", "C:\\C\\SUB\\"}),
              dirs);
}

// Directories with many long names fill the store's bytes before its count.
void ManyLongNames(const fs::path& dir, int count) {
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%06d", i);
        const std::string name = prefix + std::string(250 - 6, 'n');
        int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
}

class AheadStoreBounds : public WithReadAhead {
protected:
    // D000, D001, ... after A: coming down into A, the walk's course is every one of them.
    void Course(int dirs, int namesEach) { Course(std::vector<int>(dirs, namesEach)); }
    // As many directories as `names` has counts, each of that many names.
    void Course(const std::vector<int>& names) {
        tmp.Dir("A");
        for (std::size_t i = 0; i < names.size(); ++i)
            ManyLongNames(tmp.Path() / Name(static_cast<int>(i)), names[i]);
        Start();
        ASSERT_EQ(names.size() + 1, FindAll("C:\\*.*", kAll).size());
        ASSERT_EQ(2u, FindAll("C:\\A\\*.*", kAll).size());
    }
    static std::string Name(int i) {
        char name[8];
        std::snprintf(name, sizeof name, "D%03d", i);
        return name;
    }
    std::vector<std::string> Paths(int from, int to) const {
        std::vector<std::string> paths;
        for (int i = from; i < to; ++i) paths.push_back(root + "/" + Name(i));
        return paths;
    }
    // The walk comes to the directories from `from` up to `to`, each taken from the store.
    void Take(int from, int to) {
        const std::uint64_t taken = platform::ListingsTakenAhead();
        for (int i = from; i < to; ++i) FindAll("C:\\" + Name(i) + "\\*.*", kAll);
        EXPECT_EQ(taken + static_cast<std::uint64_t>(to - from), platform::ListingsTakenAhead());
    }
};

TEST_F(AheadStoreBounds, AtMostItsCountOfListingsThenTheReaderWaitsUntilTheWalkTookHalf) {
    constexpr int kMost = static_cast<int>(platform::kAheadListings), kMore = 36;
    Course(kMost + kMore, 1);
    platform::AheadStore store = platform::AwaitStore();
    EXPECT_EQ(Paths(0, kMost), store.Paths);
    EXPECT_TRUE(store.Full);
    EXPECT_EQ(static_cast<std::size_t>(kMore), store.Pending);
    Take(0, kMost / 2 - 1);  // one more than half left: the reader still waits
    store = platform::AwaitStore();
    EXPECT_EQ(Paths(kMost / 2 - 1, kMost), store.Paths);
    EXPECT_TRUE(store.Full);
    EXPECT_EQ(static_cast<std::size_t>(kMore), store.Pending);
    Take(kMost / 2 - 1, kMost / 2);  // half of it free: the reader fills the store again
    store = platform::AwaitStore();
    const int refilled = std::min(kMost + kMore, kMost / 2 + kMost);
    EXPECT_EQ(Paths(kMost / 2, refilled), store.Paths);
    EXPECT_EQ(static_cast<std::size_t>(kMost + kMore - refilled), store.Pending);
    Take(kMost / 2, kMost + kMore);
}

TEST_F(AheadStoreBounds, AtMost4MiBOfNamesThenTheReaderWaitsUntilTheWalkTookHalf) {
    constexpr int kDirs = 14;
    Course(kDirs, 2000);  // about half a MiB of names each
    platform::AheadStore store = platform::AwaitStore();
    const int held = static_cast<int>(store.Paths.size());
    EXPECT_GE(store.Bytes, platform::kAheadBytes);
    // The one that crossed it, and those the other readers were reading then.
    ASSERT_GT(held, 0);
    EXPECT_LT(store.Bytes - platform::kAheadReaders * (store.Bytes / held), platform::kAheadBytes);
    EXPECT_TRUE(store.Full);
    ASSERT_LT(held, kDirs);
    EXPECT_EQ(Paths(0, held), store.Paths);
    EXPECT_EQ(static_cast<std::size_t>(kDirs - held), store.Pending);
    Take(0, 1);  // still more than half of the bytes: the reader waits
    store = platform::AwaitStore();
    EXPECT_EQ(Paths(1, held), store.Paths);
    EXPECT_TRUE(store.Full);
    Take(1, held);
    store = platform::AwaitStore();
    EXPECT_EQ(Paths(held, kDirs), store.Paths);
    EXPECT_EQ(0u, store.Pending);
    Take(held, kDirs);
}

// A directory whose names alone pass the bound fills the store with what came before it;
// once the walk has taken it the store is empty, and the reader goes on with the course.
TEST_F(AheadStoreBounds, ADirectoryBiggerThanTheWholeStoreHoldsItUntilTheWalkTakesIt) {
    Course({1, 20000, 1});  // about 5 MiB of names in the second
    // The last may have been read beside the big one, by another reader, before the big
    // one's bytes were known: what is held is the big one and what came before it, or all.
    auto startsWith = [](const std::vector<std::string>& held, const std::vector<std::string>& first) {
        return held.size() >= first.size() && std::equal(first.begin(), first.end(), held.begin());
    };
    platform::AheadStore store = platform::AwaitStore();
    EXPECT_TRUE(startsWith(store.Paths, Paths(0, 2))) << store.Paths.size();
    EXPECT_EQ(3u, store.Paths.size() + store.Pending);
    EXPECT_GT(store.Bytes, platform::kAheadBytes);
    EXPECT_TRUE(store.Full);
    Take(0, 1);  // the big one is more than half of it: the readers still wait
    store = platform::AwaitStore();
    EXPECT_TRUE(startsWith(store.Paths, Paths(1, 2))) << store.Paths.size();
    EXPECT_TRUE(store.Full);
    Take(1, 2);
    store = platform::AwaitStore();
    EXPECT_EQ(Paths(2, 3), store.Paths);
    EXPECT_FALSE(store.Full);
    EXPECT_EQ(0u, store.Pending);
    Take(2, 3);
}

// A directory slow to read (thousands of names, each one's state asked), its subdirectory
// first in the walk's order, while the other readers fill the store with its siblings:
// the subdirectory is read ahead all the same, in place of the furthest sibling, and the
// walk takes both from the store.
TEST_F(AheadStoreBounds, ASubdirectoryFoundAfterTheStoreFilledWithLaterOnesIsStillReadAhead) {
    constexpr int kSiblings = static_cast<int>(platform::kAheadListings) + 50, kNames = 20000;
    tmp.Dir("A");
    const fs::path slow = tmp.Dir("B/SUB");
    for (int i = 0; i < kNames; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05d.TXT", i);
        int fd = ::open((slow.parent_path() / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    for (int i = 0; i < kSiblings; ++i) tmp.File(Name(i) + "/ONE.TXT", "x", kOld);
    Start();
    ASSERT_EQ(static_cast<std::size_t>(kSiblings) + 2, FindAll("C:\\*.*", kAll).size());
    ASSERT_EQ(2u, FindAll("C:\\A\\*.*", kAll).size());
    const platform::AheadStore store = platform::AwaitStore();
    ASSERT_GE(store.Paths.size(), 2u);
    EXPECT_EQ(root + "/B", store.Paths[0]);
    EXPECT_EQ(root + "/B/SUB", store.Paths[1]);
    EXPECT_LE(store.Paths.size(), platform::kAheadListings);
    const std::uint64_t taken = platform::ListingsTakenAhead();
    EXPECT_EQ(static_cast<std::size_t>(kNames) + 3, FindAll("C:\\B\\*.*", kAll).size());
    EXPECT_EQ(2u, FindAll("C:\\B\\SUB\\*.*", kAll).size());
    EXPECT_EQ(taken + 2, platform::ListingsTakenAhead());
    Take(0, kSiblings);
}

// One directory whose names alone pass the store's bytes, after many small ones: it is held
// alone once the walk has taken what came before, and the walk takes it too.
TEST_F(AheadStoreBounds, OneListingLargerThanTheStoreIsHeldAloneAndTaken) {
    constexpr int kSmall = 70, kNames = 100000;
    tmp.Dir("A");
    for (int i = 0; i < kSmall; ++i) ManyLongNames(tmp.Path() / Name(i), 1);
    const fs::path big = tmp.Dir(Name(kSmall));
    for (int i = 0; i < kNames; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "file_with_a_rather_long_name_%08d.txt", i);
        int fd = ::open((big / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
    Start();
    ASSERT_EQ(static_cast<std::size_t>(kSmall) + 2, FindAll("C:\\*.*", kAll).size());
    ASSERT_EQ(2u, FindAll("C:\\A\\*.*", kAll).size());
    Take(0, kSmall);
    const platform::AheadStore store = platform::AwaitStore();
    EXPECT_EQ(Paths(kSmall, kSmall + 1), store.Paths);
    EXPECT_GT(store.Bytes, platform::kAheadBytes);
    const std::uint64_t taken = platform::ListingsTakenAhead();
    EXPECT_EQ(static_cast<std::size_t>(kNames) + 2,
              FindAll("C:\\" + Name(kSmall) + "\\*.*", kAll).size());
    EXPECT_EQ(taken + 1, platform::ListingsTakenAhead());
}

}  // namespace
}  // namespace dosfs_test
