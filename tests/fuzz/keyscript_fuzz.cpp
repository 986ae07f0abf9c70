// Key-script parser: every fault names a line the script has, every action stands on one,
// and no wait is longer than the language allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "keyscript.h"
#include "scriptsteps.h"
#include "fuzzcheck.h"

namespace {

// The line number a "line N: ..." message names, or 0 when it names none.
int NamedLine(const std::string& error) {
    if (error.rfind("line ", 0) != 0) return 0;
    std::size_t at = 5, end = at;
    while (end < error.size() && error[end] >= '0' && error[end] <= '9') ++end;
    if (end == at || end > at + 9 || error.compare(end, 2, ": ") != 0) return 0;
    return std::stoi(error.substr(at, end - at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : script) lines += c == '\n';
    keyscript::Script parsed;
    std::string error;
    if (!keyscript::Parse(script, parsed, error)) {
        int line = NamedLine(error);
        FUZZ_CHECK(line >= 1 && line <= lines, "a fault names a line of the script");
        FUZZ_CHECK(error.size() > std::string("line : ").size() + 1, "a fault says what is wrong");
        return 0;
    }
    FUZZ_CHECK(error.empty(), "a script that parses has no fault");
    keyscript::Cursor at;
    for (keyscript::Step a; keyscript::Next(parsed, at, a);) {
        FUZZ_CHECK(a.Line >= 1 && a.Line <= lines, "an action stands on a line of the script");
        FUZZ_CHECK(a.Kind != keyscript::ActionKind::Text, "a text is typed as keys");
        if (a.Kind == keyscript::ActionKind::Wait)
            FUZZ_CHECK(a.Ms <= keyscript::kMaxWaitMs, "a wait within the language's limit");
        if (a.Kind == keyscript::ActionKind::Key)
            FUZZ_CHECK(a.Word != 0, "a typed key has a key word");
        if (a.Kind == keyscript::ActionKind::Until)
            FUZZ_CHECK(!keyscript::UntilText(a.Written).empty(), "an <until> has a text to look for");
    }
    return 0;
}
