// The descriptors the DOS view keeps: within a budget set from the process's limit, given
// up oldest first when the host has none left, and a directory that still cannot be opened
// for want of one ends the run through the run-time's hook (run-time error 4) or, without
// one, fails with error 4: never as a directory that is not there.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "descriptors.h"
#include "dosfixture.h"
#include "dosview.h"
#include "viewcheck.h"
#include "viewlimits.h"

namespace dosfs_test {
namespace {

using progtest::Utc;

constexpr std::uint8_t kAll = dos::kAnyFile;

int endings = 0;
void CountEnding() { ++endings; }

class Descriptors : public DosFsTest {
protected:
    // D0 to D9, each with S/F.TXT, all old so that their listings are trusted.
    void SetUp() override {
        DosFsTest::SetUp();
        ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
        for (int i = 0; i < 10; ++i) tmp.File(Dir(i) + "/S/F.TXT", "f", Utc(2003, 1, 4));
        for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.Path()))
            if (e.is_directory()) progtest::SetMtime(e.path(), Utc(2001, 1, 1));
        progtest::SetMtime(tmp.Path(), Utc(2001, 1, 1));
        endings = 0;
    }
    void TearDown() override {
        for (int fd : taken) close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
        platform::OnNoDescriptorLeft(nullptr);
        platform::ResetListings();
        DosFsTest::TearDown();
    }
    static std::string Dir(int i) { return "D" + std::to_string(i); }
    static std::string Pattern(int i) { return "C:\\" + Dir(i) + "\\S\\*.*"; }

    // The process's soft limit, and drive C started under it.
    void StartUnder(rlim_t soft) {
        struct rlimit limit = saved;
        limit.rlim_cur = soft;
        ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
        MapC();
    }
    // Takes every descriptor the process has left, as other files of the program would.
    void TakeEveryDescriptor() {
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
        ASSERT_TRUE(errno == EMFILE) << errno;
    }

    struct rlimit saved {};
    std::vector<int> taken;
};

TEST_F(Descriptors, AWalkKeepsNoMoreThanTheBudgetAndGivesAllBack) {
    StartUnder(26);
    const std::size_t budget = (26 - platform::kReservedDescriptors) / 2;
    EXPECT_EQ(budget, platform::DescriptorBudget());
    std::size_t most = 0;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ((std::vector<std::string>{".", "..", "F.TXT"}), NamesOf(FindAll(Pattern(i), kAll)))
            << i;
        most = std::max(most, platform::HeldDescriptors());
    }
    EXPECT_EQ(budget, most);
    platform::ResetListings();
    EXPECT_EQ(0u, platform::HeldDescriptors());
}

TEST_F(Descriptors, WhenTheHostHasNoneLeftTheViewGivesUpItsOwnAndGoesOn) {
    StartUnder(64);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(3u, FindAll(Pattern(i), kAll).size()) << i;
    const std::size_t held = platform::HeldDescriptors();
    ASSERT_GE(held, 6u);
    TakeEveryDescriptor();
    for (int i = 6; i < 10; ++i) {
        int end = 0;
        EXPECT_EQ((std::vector<std::string>{".", "..", "F.TXT"}), NamesOf(FindAll(Pattern(i), kAll, &end)))
            << i;
        EXPECT_EQ(dos::kNoMoreFiles, end) << i;
    }
    EXPECT_EQ(held, platform::HeldDescriptors());  // one given up for each one kept
    EXPECT_EQ(0, endings);
}

// The view keeps only the root's listing, and opening a directory below needs the root and
// the directory: giving the one up gains nothing.
TEST_F(Descriptors, ADirectoryThatStillCannotBeOpenedEndsTheRunOrIsErrorFour) {
    StartUnder(64);
    ASSERT_EQ(10u, FindAll("C:\\*.*", kAll).size());
    ASSERT_EQ(1u, platform::HeldDescriptors());
    TakeEveryDescriptor();
    int end = 0;
    EXPECT_TRUE(FindAll(Pattern(1), kAll, &end).empty());  // no hook: the error alone
    EXPECT_EQ(dos::kTooManyOpenFiles, end);
    dos::ChangeDir("C:\\" + Dir(2));
    EXPECT_EQ(dos::kTooManyOpenFiles, dos::IoResult());
    platform::OnNoDescriptorLeft(CountEnding);
    EXPECT_TRUE(FindAll(Pattern(3), kAll, &end).empty());
    EXPECT_EQ(dos::kTooManyOpenFiles, end);
    EXPECT_GE(endings, 1);
    // With a descriptor to spare again, the walk goes on where it was.
    close(taken.back());
    taken.pop_back();
    EXPECT_EQ(3u, FindAll(Pattern(4), kAll).size());
}

// What the view counts of its listings, their entries and its descriptors stays what it
// counts through a walk whose directories go away and whose opens find no descriptor.
TEST_F(Descriptors, TheViewsCountsBalanceAfterAWalkWithFaults) {
    auto balanced = [](const char* when) {
        const platform::ViewTally t = platform::TallyView();
        EXPECT_EQ(t.BuiltListings, t.BuiltSlots) << when;
        EXPECT_EQ(t.CachedEntries, t.SlotEntries) << when;
        EXPECT_EQ(t.HeldDescriptors, t.OpenDescriptors) << when;
    };
    StartUnder(26);  // a budget of 8: listings give theirs up on the way
    for (int i = 0; i < 6; ++i) ASSERT_EQ(3u, FindAll(Pattern(i), kAll).size()) << i;
    balanced("walked");
    ASSERT_GT(platform::CachedListings(), 8u);
    std::filesystem::remove_all(tmp.Path() / Dir(2));  // listed, then gone
    EXPECT_TRUE(FindAll(Pattern(2), kAll).empty());
    balanced("gone");
    TakeEveryDescriptor();
    for (int i = 6; i < 10; ++i) FindAll(Pattern(i), kAll);
    EXPECT_EQ(9u, FindAll("C:\\*.*", kAll).size());
    balanced("out of descriptors");
    for (int fd : taken) close(fd);
    taken.clear();
    EXPECT_EQ(3u, FindAll(Pattern(9), kAll).size());
    balanced("again");
    platform::CheckViewBalance();
    platform::ResetListings();
    balanced("reset");
    EXPECT_EQ(0u, platform::HeldDescriptors());
}

}  // namespace
}  // namespace dosfs_test
