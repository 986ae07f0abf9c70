// Golden screens compared, reported and, on request, rewritten.
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "progrun.h"
#include "snapdraw.h"

namespace golden {
namespace {

enum class Outcome { Same, Differs, Missing, Rewritten };

// "1" and nothing else: "0", "10" or "yes" must not turn every golden compare into a pass.
bool UpdateRequested() {
    const char* value = std::getenv(kUpdateVariable);
    return value && std::string_view(value) == "1";
}

bool Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// `expected` receives what the file held before any rewrite.
Outcome Compare(const std::string& actual, const std::filesystem::path& path, std::string& expected) {
    std::error_code ec;
    bool exists = std::filesystem::is_regular_file(path, ec);
    expected = exists ? progtest::ReadFile(path) : std::string();
    if (exists && expected == actual) return Outcome::Same;
    if (UpdateRequested()) {
        if (Write(path, actual)) return Outcome::Rewritten;
        ADD_FAILURE() << "golden file " << path << " could not be written";
    }
    return exists ? Outcome::Differs : Outcome::Missing;
}

// A golden text as a snapshot stream: golden files hold a whole snapshot or only its body
// (from the mode line to the last attribute row).
std::string AsSnapshot(const std::string& text) {
    std::string stream = text.starts_with("=== screen ") ? text : "=== screen golden\n" + text;
    if (!stream.ends_with("=== end\n")) stream += "=== end\n";
    return stream;
}

// Where the picture of one side of a compare ("expected" or "got") goes: the build
// directory, never beside the golden file, named for the test and the golden file.
std::filesystem::path PicturePath(const std::filesystem::path& golden, const char* which) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : "";
    name += golden.stem().string() + "." + which + ".svg";
    for (char& c : name)
        if (c == '/') c = '_';  // parameterised tests' names
    return std::filesystem::path(GOLDEN_PICTURE_DIR) / name;
}

// The picture of a screen the compare saw, for a person to look at; says where it is, or
// why there is none.
std::string Picture(const std::string& text, const std::filesystem::path& golden, const char* which) {
    std::istringstream in(AsSnapshot(text));
    snapdraw::Screen screen;
    std::string error;
    if (!snapdraw::ReadSnapshots(in, 1, screen, error))
        return std::string("no picture of what it ") + which + " (not a screen: " + error + ")";
    const std::filesystem::path file = PicturePath(golden, which);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!Write(file, snapdraw::Svg(screen, golden.filename().string() + ", " + which)))
        return "the picture " + file.string() + " could not be written";
    return "picture of what it " + std::string(which) + ": " + file.string();
}

// A compare that passes leaves no picture of an earlier failure behind.
void RemovePictures(const std::filesystem::path& golden) {
    std::error_code ec;
    for (const char* which : {"expected", "got"})
        std::filesystem::remove(PicturePath(golden, which), ec);
}

// Every failed compare is reported here, with what the test got and what the file held, and
// pictures of both where they are screens.
void Report(Outcome outcome, const std::string& actual, const std::string& expected,
            const std::filesystem::path& path) {
    switch (outcome) {
        case Outcome::Same: RemovePictures(path); return;
        case Outcome::Missing:
            ADD_FAILURE() << "no golden file " << path << " (" << kUpdateVariable << "=1 writes it)\n"
                          << Picture(actual, path, "got");
            return;
        case Outcome::Rewritten:
            ADD_FAILURE() << "golden file " << path << " was rewritten; check the change, then run "
                          << "again without " << kUpdateVariable << "=1";
            return;
        case Outcome::Differs:
            EXPECT_EQ(actual, expected) << "differs from golden file " << path << " ("
                                        << kUpdateVariable << "=1 rewrites it)\n"
                                        << Picture(expected, path, "expected") << "\n"
                                        << Picture(actual, path, "got");
            return;
    }
}

}  // namespace

void Expect(const std::string& actual, const std::filesystem::path& path) {
    std::string expected;
    Outcome outcome = Compare(actual, path, expected);
    Report(outcome, actual, expected, path);
}

}  // namespace golden
