// The golden-file helper: when it passes, when it fails, and when it rewrites the file.
#include "golden.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "progrun.h"

namespace {

// Sets the update variable (or removes it) for one scope, and puts the old value back.
class UpdateVariable {
public:
    // The old value is copied into a string before anything changes, because setenv and unsetenv
    // may invalidate the pointer getenv returned. Null removes the variable, while "" sets it to
    // nothing; the table below tests the two as separate cases.
    explicit UpdateVariable(const char* value) {
        if (const char* old = std::getenv(golden::kUpdateVariable)) old_ = old;
        if (value) setenv(golden::kUpdateVariable, value, 1);
        else unsetenv(golden::kUpdateVariable);
    }
    // An empty old_ means the variable was not set on entry, so it is removed again instead of
    // being left behind as an empty value.
    ~UpdateVariable() {
        if (old_) setenv(golden::kUpdateVariable, old_->c_str(), 1);
        else unsetenv(golden::kUpdateVariable);
    }
    // A copy would put the old value back a second time, at the end of the wrong scope.
    UpdateVariable(const UpdateVariable&) = delete;
    UpdateVariable& operator=(const UpdateVariable&) = delete;

private:
    std::optional<std::string> old_;
};

// Each case compares the same text, "new screen", with a golden file in a fresh directory, catches
// the failures that reports, then checks both the message and what is left on disk.
TEST(GoldenTest, OnlyTheValueOneRewritesAndARewriteStillFails) {
    struct Case {
        const char* value;                // the update variable; null: not set
        std::optional<std::string> file;  // the golden file before; none: missing
        const char* failure;              // part of the failure message; null: passes
        // The golden file afterwards; none: it must still be missing.
        std::optional<std::string> after;
    };
    // "10" catches a test of the first character alone, and "" one that asks only whether the
    // variable is set. The last two rows hold a file that already matches: it passes without a
    // report, even with "1".
    const Case cases[] = {
        {nullptr, "old screen", "differs from golden file", "old screen"},
        {"0", "old screen", "differs from golden file", "old screen"},
        {"10", "old screen", "differs from golden file", "old screen"},
        {"", "old screen", "differs from golden file", "old screen"},
        {"1", "old screen", "was rewritten", "new screen"},
        {"1", std::nullopt, "was rewritten", "new screen"},
        {"0", std::nullopt, "no golden file", std::nullopt},
        {nullptr, "new screen", nullptr, "new screen"},
        {"1", "new screen", nullptr, "new screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("variable ") +
                     (c.value ? "\"" + std::string(c.value) + "\"" : "unset") + ", file " +
                     (c.file ? "\"" + *c.file + "\"" : "missing"));
        progtest::TempDir dir;
        const std::filesystem::path path = dir.Path() / "screen.txt";
        // With no content given the file is not made at all, which is a different case from an
        // empty one.
        if (c.file) dir.File("screen.txt", *c.file);

        // Declared outside the inner scope because the results are read after the reporter that
        // fills them is gone.
        testing::TestPartResultArray results;
        {
            // The checks stand after this scope: while the reporter is in place, a failing EXPECT
            // on this thread would land in `results` and not fail the test.
            UpdateVariable update(c.value);
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            golden::Expect("new screen", path);
        }
        if (c.failure) {
            // The count is asserted first since the lines below index entry 0. A failure here
            // leaves the whole test, so the remaining cases do not run.
            ASSERT_EQ(results.size(), 1);
            EXPECT_TRUE(results.GetTestPartResult(0).nonfatally_failed());
            EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find(c.failure), std::string::npos)
                << results.GetTestPartResult(0).message();
        } else {
            EXPECT_EQ(results.size(), 0);
        }
        // Existence is checked apart from the content because ReadFile returns an empty string for
        // a missing file too.
        EXPECT_EQ(std::filesystem::exists(path), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(progtest::ReadFile(path), *c.after);
        }
    }
}

// A screen's snapshot with `text` on row 1: whole, as a run writes it, or only its body, as
// some golden files keep it.
std::string Screen(const std::string& text, bool whole) {
    std::string s = whole ? "=== screen dump 1\n" : "";
    // `text` must be at most 80 bytes of ASCII: the padding is an unsigned subtraction that would
    // wrap for a longer one. "Old Title" has 9 bytes and gets 71 blanks.
    s += "mode 3 cursor 1,1 hidden\n" + text + std::string(80 - text.size(), ' ') + "\n";
    for (int row = 2; row <= 25; ++row) s += std::string(80, ' ') + "\n";
    s += "=== attributes\n";
    for (int row = 1; row <= 25; ++row) {
        // Two hex digits per cell make 160 per row. In 1e the high digit is the background, 1 for
        // blue, which the picture test looks for as #0000aa.
        for (int col = 1; col <= 80; ++col) s += "1e";
        s += "\n";
    }
    return whole ? s + "=== end\n" : s;
}

// The failures one compare reports.
std::vector<std::string> Failures(const std::string& actual, const std::filesystem::path& path) {
    testing::TestPartResultArray results;
    {
        // Unset whatever the suite was started with, so that a mismatch here is reported and the
        // golden file stays as the test wrote it.
        UpdateVariable update(nullptr);
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        golden::Expect(actual, path);
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

// The file a failure message names after `label`, up to the end of its line.
std::filesystem::path Named(const std::string& message, const std::string& label) {
    std::size_t at = message.find(label);
    if (at == std::string::npos) return {};
    at += label.size();
    // For the label "got: " and a message with "got: /a/b" and a line break, this returns "/a/b".
    // Without a line break the count stays huge and substr stops at the end of the message. A
    // missing label gives an empty path, which the callers assert against.
    return message.substr(at, message.find('\n', at) - at);
}

// Runs once with whole snapshots and once with bodies alone, since golden files come in both forms
// and each must be recognised as a screen.
TEST(GoldenTest, AFailingScreenCompareDrawsBothScreensIntoTheBuildDirectory) {
    for (bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole snapshots" : "snapshot bodies");
        progtest::TempDir dir;
        const std::filesystem::path path = dir.Path() / "screen.txt";
        dir.File("screen.txt", Screen("Old Title", whole));

        std::vector<std::string> failures = Failures(Screen("New Title", whole), path);
        ASSERT_EQ(1u, failures.size());
        const std::filesystem::path expected = Named(failures[0], "picture of what it expected: ");
        const std::filesystem::path got = Named(failures[0], "picture of what it got: ");
        ASSERT_FALSE(expected.empty()) << failures[0];
        ASSERT_FALSE(got.empty()) << failures[0];
        for (const auto& picture : {expected, got}) {
            // GOLDEN_PICTURE_DIR must be defined by the build. Comparing the parent path shows
            // that the pictures lie directly in that directory.
            EXPECT_EQ(std::filesystem::path(GOLDEN_PICTURE_DIR), picture.parent_path());
            EXPECT_NE(std::string::npos, picture.filename().string().find("screen"));
        }
        EXPECT_NE(std::string::npos, progtest::ReadFile(expected).find(">Old Title</text>"));
        EXPECT_NE(std::string::npos, progtest::ReadFile(got).find(">New Title</text>"));
        EXPECT_NE(std::string::npos, progtest::ReadFile(got).find("fill=\"#0000aa\""));
        // Nothing but the golden file beside it.
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.Path()),
                                   std::filesystem::directory_iterator()));

        // Once the screens agree again, the pictures of the failure are gone.
        EXPECT_TRUE(Failures(Screen("Old Title", whole), path).empty());
        EXPECT_FALSE(std::filesystem::exists(expected));
        EXPECT_FALSE(std::filesystem::exists(got));
    }
}

TEST(GoldenTest, AMissingGoldenScreenDrawsWhatItGotAndATextIsNoPicture) {
    progtest::TempDir dir;
    std::vector<std::string> missing = Failures(Screen("Fresh", true), dir.Path() / "fresh.txt");
    ASSERT_EQ(1u, missing.size());
    const std::filesystem::path got = Named(missing[0], "picture of what it got: ");
    ASSERT_FALSE(got.empty()) << missing[0];
    EXPECT_NE(std::string::npos, progtest::ReadFile(got).find(">Fresh</text>"));
    // No passing compare of fresh.txt follows that would clear the picture away, and the temporary
    // directory's cleanup does not reach the picture directory.
    std::filesystem::remove(got);

    dir.File("plain.txt", "old bytes\n");
    std::vector<std::string> plain = Failures("new bytes\n", dir.Path() / "plain.txt");
    ASSERT_EQ(1u, plain.size());
    // A text that is not a screen still fails the compare; in place of a picture's path the
    // message gives the reason there is none.
    EXPECT_NE(std::string::npos, plain[0].find("no picture of what it got (not a screen: line 2"))
        << plain[0];
}

}  // namespace
