// Nothing outside a drive's root is read, also when another process swaps a directory for
// a link between two finds: listings, the details of their entries and opened files all
// stay inside the root.  Every case runs with the kernel's one-call walk and step by step.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "dosfixture.h"
#include "dosview.h"

namespace dosfs_test {
namespace {

namespace fs = std::filesystem;
using progtest::Utc;

constexpr std::uint8_t kAll = dos::kAnyFile;

// Drive C holds A (five one-byte files and SUB); `outside` holds look-alikes of other sizes
// and dates, and ETC, which a walk of the outside would enter.
class InsideRoot : public DosFsTest {
protected:
    void TearDown() override {
        platform::OpenStepByStep(false);
        DosFsTest::TearDown();
    }
    // A fresh drive C for each way of opening.
    void MakeDrive(bool stepwise) {
        platform::OpenStepByStep(stepwise);
        root = (tmp.Path() / (stepwise ? "step" : "call")).string();
        const std::string c = root.substr(tmp.Path().string().size() + 1) + "/";
        for (const char* name : {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT", "F5.TXT"})
            tmp.File(c + "A/" + name, "a", Utc(2003, 1, 4));
        tmp.File(c + "A/SUB/IN.TXT", "a", Utc(2003, 1, 4));
        for (const char* dir : {"A/SUB", "A", ""})
            progtest::SetMtime(tmp.Path() / (c + dir), Utc(2001, 1, 1));
        Map({{'C', root}});
    }
    void SetUp() override {
        DosFsTest::SetUp();
        outside.File("F3.TXT", "outside", Utc(1995, 5, 5));
        outside.File("F5.TXT", "outside", Utc(1995, 5, 5));
        outside.File("SUB/IN.TXT", "outside", Utc(1995, 5, 5));
        outside.File("ETC/PASSWD", "outside", Utc(1995, 5, 5));
        for (const char* dir : {"SUB", "ETC", ""})
            progtest::SetMtime(outside.Path() / dir, Utc(1995, 5, 5));
    }
    // What another process does while a search waits: mv A A.OLD && ln -s OUTSIDE A.
    void Swap() {
        fs::rename(root + "/A", root + "/A.OLD");
        fs::create_directory_symlink(outside.Path(), root + "/A");
    }

    progtest::TempDir outside;
    std::string root;
};

const char* Way(bool stepwise) { return stepwise ? "step by step" : "in one call"; }

// Each entry a search returns as "NAME size year".
std::vector<std::string> Described(dos::SearchRec& rec, bool first) {
    std::vector<std::string> out;
    if (!first) dos::FindNext(rec);
    for (; dos::DosError() == 0; dos::FindNext(rec))
        out.push_back(rec.Name.Str() + " " + std::to_string(rec.Size) + " " +
                      std::to_string(dos::UnpackTime(rec.Time).Year));
    return out;
}

TEST_F(InsideRoot, ASearchUnderWayGoesOnInTheDirectoryItListed) {
    for (bool stepwise : {false, true}) {
        SCOPED_TRACE(Way(stepwise));
        MakeDrive(stepwise);
        dos::SearchRec rec;
        dos::FindFirst("C:\\A\\*.TXT", kAll, rec);
        ASSERT_EQ(0, dos::DosError());
        EXPECT_EQ("F1.TXT", rec.Name.Str());
        Swap();
        // The rest of the listing, with the sizes and dates of the files listed.
        EXPECT_EQ((std::vector<std::string>{"F2.TXT 1 2003", "F3.TXT 1 2003", "F4.TXT 1 2003",
                                            "F5.TXT 1 2003"}),
                  Described(rec, false));
    }
}

TEST_F(InsideRoot, PathsThroughTheSwappedDirectoryAreNotFound) {
    for (bool stepwise : {false, true}) {
        SCOPED_TRACE(Way(stepwise));
        MakeDrive(stepwise);
        // Listed and passed through before the swap, so that every listing is at hand.
        ASSERT_EQ(3u, FindAll("C:\\A\\SUB\\*.*", kAll).size());
        ASSERT_EQ(8u, FindAll("C:\\A\\*.*", kAll).size());
        Swap();
        for (const char* pattern :
             {"C:\\A\\*.*", "C:\\A\\SUB\\*.*", "C:\\A\\ETC\\*.*", "C:\\A\\F3.TXT"}) {
            int end = 0;
            EXPECT_TRUE(FindAll(pattern, kAll, &end).empty()) << pattern;
            EXPECT_EQ(dos::kPathNotFound, end) << pattern;
        }
        dos::ChangeDir("C:\\A\\SUB");
        EXPECT_EQ(dos::kPathNotFound, dos::IoResult());
        dos::File f;
        dos::Assign(f, "C:\\A\\F3.TXT");
        dos::Reset(f);
        EXPECT_NE(0, dos::IoResult());
        EXPECT_LT(f.Handle, 0);
        // The root, read again, shows the link as what it is now, and the directory moved.
        EXPECT_EQ((std::vector<std::string>{"A", "A.OLD"}), NamesOf(FindAll("C:\\*.*", kAll)));
        EXPECT_EQ(dos::kSysFile, FindAll("C:\\A", kAll).at(0).attr);
        EXPECT_EQ(5u, FindAll("C:\\A.OLD\\*.TXT", kAll).size());
    }
}

TEST_F(InsideRoot, DotDotOfASearchUnderWayIsItsListedParent) {
    MakeDrive(false);
    dos::SearchRec rec;
    dos::FindFirst("C:\\A\\SUB\\*.*", kAll, rec);
    ASSERT_EQ(".", rec.Name.Str());
    Swap();
    EXPECT_EQ((std::vector<std::string>{".. 0 2001", "IN.TXT 1 2003"}), Described(rec, false));
}

TEST_F(InsideRoot, OpensGoFromTheRootAndNeverThroughALink) {
    for (bool stepwise : {false, true}) {
        SCOPED_TRACE(Way(stepwise));
        MakeDrive(stepwise);
        fs::create_symlink(root + "/A/F1.TXT", root + "/TOFILE");
        struct Case {
            std::string path;
            bool opens;
        };
        const Case cases[] = {
            {root, true},
            {root + "/A/F1.TXT", true},
            {root + "//A/./F1.TXT", false},  // no "." or ".." on the way
            {root + "/A/../A/F1.TXT", false},
            {root + "/TOFILE", false},  // a link, even to a file inside
            {outside.Path().string() + "/F3.TXT", false},
            {root + "X/A/F1.TXT", false},  // beside the root, not below it
        };
        for (const Case& c : cases) {
            int fd = platform::OpenInsideRoot(root, c.path, O_RDONLY);
            EXPECT_EQ(c.opens, fd >= 0) << c.path;
            if (fd >= 0) close(fd);
        }
        Swap();
        for (const char* rel : {"/A/F3.TXT", "/A/SUB/IN.TXT", "/A"}) {
            errno = 0;
            int fd = platform::OpenInsideRoot(root, root + rel, O_RDONLY);
            EXPECT_LT(fd, 0) << rel;
            EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << rel << ": " << errno;
            if (fd >= 0) close(fd);
        }
        int fd = platform::OpenInsideRoot(root, root + "/A.OLD/F3.TXT", O_RDONLY);
        EXPECT_GE(fd, 0);
        if (fd >= 0) close(fd);
    }
}

// Twenty levels of 250-character names: the path of the bottom one is longer than the host's
// PATH_MAX, so it is opened in pieces, each beneath the one before.  A file there opens and
// is created; a level swapped for a link, even one to that very directory, is never passed:
// the 16th ends the first piece the kernel is given, the 17th starts the second.
TEST_F(InsideRoot, PathsLongerThanTheHostsLimitOpenInPiecesNeverThroughALink) {
    for (bool stepwise : {false, true}) {
        SCOPED_TRACE(Way(stepwise));
        MakeDrive(stepwise);
        const std::vector<std::string> names = progtest::LongNames(20);
        std::string bottom = root;
        for (const std::string& name : names) bottom += "/" + name;
        ASSERT_GT(bottom.size() - root.size(), static_cast<std::size_t>(PATH_MAX));
        int dir = progtest::OpenDown(root, names, true);
        progtest::WriteAt(dir, "F.TXT", "deep");
        close(dir);
        int fd = platform::OpenInsideRoot(root, bottom + "/F.TXT", O_RDONLY);
        char bytes[8] = {};
        EXPECT_EQ(4, fd < 0 ? -1 : read(fd, bytes, sizeof bytes));
        if (fd >= 0) close(fd);
        fd = platform::OpenInsideRoot(root, bottom + "/NEW.TXT", O_WRONLY | O_CREAT | O_EXCL, 0644);
        EXPECT_GE(fd, 0);
        if (fd >= 0) close(fd);
        for (std::size_t level : {16, 17, 20}) {
            SCOPED_TRACE(level);
            const char* name = names[level - 1].c_str();
            const int parent =
                progtest::OpenDown(root, std::vector<std::string>(names.begin(),
                                                                  names.begin() + (level - 1)));
            ASSERT_EQ(0, renameat(parent, name, parent, "MOVED"));
            ASSERT_EQ(0, symlinkat("MOVED", parent, name));
            errno = 0;
            fd = platform::OpenInsideRoot(root, bottom + "/F.TXT", O_RDONLY);
            EXPECT_LT(fd, 0);
            EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << errno;
            if (fd >= 0) close(fd);
            unlinkat(parent, name, 0);
            renameat(parent, "MOVED", parent, name);
            close(parent);
        }
    }
}

}  // namespace
}  // namespace dosfs_test
