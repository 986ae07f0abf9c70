// Golden screens: a test's text compared with a file kept beside the test, and the
// deliberate rewrite of that file when the screen changed on purpose.
#pragma once

#include <filesystem>
#include <string>

namespace golden {

// The variable that asks for golden files to be rewritten; only the value "1" does.
inline constexpr const char* kUpdateVariable = "QUILLANE_UPDATE_GOLDEN";

// Passes when the file at `path` holds exactly `actual`.  Otherwise the test fails; with
// the update variable exactly "1" the file is first rewritten with `actual`, and the test
// fails all the same, saying so, so that a rewrite is never mistaken for a pass.
void Expect(const std::string& actual, const std::filesystem::path& path);

}  // namespace golden
