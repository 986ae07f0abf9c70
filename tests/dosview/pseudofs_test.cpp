// Pseudo file systems mounted inside a drive: told from the directory itself when it is
// looked at, so a mount made while the program runs is left out as one made before it
// started.  Its entry is a system directory, and a find inside it gives path not found.
#include <filesystem>

#include "dosfixture.h"
#include "dosview.h"
#include "mounts.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using progtest::Utc;

constexpr std::uint8_t kAll = dos::kAnyFile;

// A kernel view, control files told by a number <linux/magic.h> does not name, a tmpfs that
// only its mount's name tells from storage, and storage.
struct MountCase {
    const char* type;
    bool leftOut;
};
constexpr MountCase kMounts[] = {{"proc", true}, {"mqueue", true}, {"devtmpfs", true}, {"tmpfs", false}};

class PseudoFs : public DosFsTest {
protected:
    // C holds A.TXT and a directory M0, M1, ... for each case, holding OLD.TXT, all listed
    // before anything is mounted.
    void SetUp() override {
        DosFsTest::SetUp();
        if (!progtest::kPrivateMounts) GTEST_SKIP() << "no mount namespace of our own to mount in";
        tmp.File("A.TXT", "a", Utc(2003, 1, 4));
        for (std::size_t i = 0; i < std::size(kMounts); ++i) {
            tmp.File(Dir(i) + "/OLD.TXT", "z", Utc(2003, 1, 4));
            progtest::SetMtime(tmp.Path() / Dir(i), Utc(2001, 1, 1));
        }
        progtest::SetMtime(tmp.Path(), Utc(2001, 1, 1));
        MapC();
        for (std::size_t i = 0; i < std::size(kMounts); ++i) {
            ASSERT_EQ(dos::kDirectory, AttrOf(i));
            ASSERT_EQ((std::vector<std::string>{".", "..", "OLD.TXT"}),
                      NamesOf(FindAll(Inside(i), kAll)));
        }
    }

    static std::string Dir(std::size_t i) { return "M" + std::to_string(i); }
    static std::string Inside(std::size_t i) { return "C:\\" + Dir(i) + "\\*.*"; }

    std::uint8_t AttrOf(std::size_t i) {
        auto found = FindAll("C:\\" + Dir(i), kAll);
        return found.size() == 1 ? found[0].attr : 0xFF;
    }

    // Checks the directory of case `i` as its mount shows now.
    void ExpectMount(std::size_t i, const std::string& when) {
        const MountCase& m = kMounts[i];
        const std::string what = std::string(m.type) + when;
        int end = 0;
        std::vector<std::string> inside = NamesOf(FindAll(Inside(i), kAll, &end));
        if (m.leftOut) {
            EXPECT_TRUE(inside.empty()) << what;
            EXPECT_EQ(dos::kPathNotFound, end) << what;
            EXPECT_EQ(dos::kDirectory | dos::kSysFile, AttrOf(i)) << what;
        } else {
            EXPECT_EQ((std::vector<std::string>{".", ".."}), inside) << what;
            EXPECT_EQ(dos::kNoMoreFiles, end) << what;
            EXPECT_EQ(dos::kDirectory, AttrOf(i)) << what;
        }
        dos::ChangeDir("C:\\" + Dir(i));
        EXPECT_EQ(m.leftOut ? dos::kPathNotFound : 0, dos::IoResult()) << what;
        dos::ChangeDir("C:\\");
    }
};

TEST_F(PseudoFs, AMountMadeWhileTheProgramRunsIsLeftOutAsOneMadeBeforeTheStart) {
    for (std::size_t i = 0; i < std::size(kMounts); ++i) {
        progtest::Mounted mounted(kMounts[i].type, tmp.Path() / Dir(i));
        ASSERT_TRUE(mounted.Ok()) << kMounts[i].type;
        ExpectMount(i, ", mounted after it was listed");
        MapC();  // the drive map started anew: as at a program's start with the mount there
        ExpectMount(i, ", mounted before the start");
    }
}

}  // namespace
}  // namespace dosfs_test
