// The golden-file helper: when it passes, when it fails, and when it rewrites the file.
#include "golden.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "progrun.h"

namespace {

// Sets the update variable (or removes it) for one scope, and puts the old value back.
class UpdateVariable {
public:
    explicit UpdateVariable(const char* value) {
        if (const char* old = std::getenv(golden::kUpdateVariable)) old_ = old;
        if (value)
            setenv(golden::kUpdateVariable, value, 1);
        else
            unsetenv(golden::kUpdateVariable);
    }
    ~UpdateVariable() {
        if (old_)
            setenv(golden::kUpdateVariable, old_->c_str(), 1);
        else
            unsetenv(golden::kUpdateVariable);
    }
    UpdateVariable(const UpdateVariable&) = delete;
    UpdateVariable& operator=(const UpdateVariable&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(GoldenTest, OnlyTheValueOneRewritesAndARewriteStillFails) {
    struct Case {
        const char* value;                // the update variable; null: not set
        std::optional<std::string> file;  // the golden file before; none: missing
        const char* failure;              // part of the failure message; null: passes
        std::optional<std::string> after;
    };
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
        SCOPED_TRACE(std::string("variable ") + (c.value ? "\"" + std::string(c.value) + "\"" : "unset") +
                     ", file " + (c.file ? "\"" + *c.file + "\"" : "missing"));
        progtest::TempDir dir;
        const std::filesystem::path path = dir.Path() / "screen.txt";
        if (c.file) dir.File("screen.txt", *c.file);

        testing::TestPartResultArray results;
        {
            UpdateVariable update(c.value);
            testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            golden::Expect("new screen", path);
        }
        if (c.failure) {
            ASSERT_EQ(results.size(), 1);
            EXPECT_TRUE(results.GetTestPartResult(0).nonfatally_failed());
            EXPECT_NE(std::string(results.GetTestPartResult(0).message()).find(c.failure), std::string::npos)
                << results.GetTestPartResult(0).message();
        } else {
            EXPECT_EQ(results.size(), 0);
        }
        EXPECT_EQ(std::filesystem::exists(path), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(progtest::ReadFile(path), *c.after);
        }
    }
}

}  // namespace
