// Golden screens compared, reported and, on request, rewritten.
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "progrun.h"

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

// Every failed compare is reported here, with what the test got and what the file held.
void Report(Outcome outcome, const std::string& actual, const std::string& expected,
            const std::filesystem::path& path) {
    switch (outcome) {
        case Outcome::Same:
            return;
        case Outcome::Missing:
            ADD_FAILURE() << "no golden file " << path << " (" << kUpdateVariable << "=1 writes it)";
            return;
        case Outcome::Rewritten:
            ADD_FAILURE() << "golden file " << path << " was rewritten; check the change, then run "
                          << "again without " << kUpdateVariable << "=1";
            return;
        case Outcome::Differs:
            EXPECT_EQ(actual, expected) << "differs from golden file " << path << " ("
                                        << kUpdateVariable << "=1 rewrites it)";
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
