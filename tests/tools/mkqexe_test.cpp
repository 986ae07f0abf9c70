// Program tests of mkqexe's command line: a line it cannot use is told on one line,
// followed by the usage as --help shows it.
#include <gtest/gtest.h>

#include <string>

#include "progrun.h"
#include "tmuxpane.h"

namespace {

using tmuxpane::Quote;

TEST(MkqexeCommandLine, AFaultIsOneLineThenTheUsage) {
    progtest::ShellResult help = progtest::Shell(Quote(MKQEXE_BIN) + " --help");
    ASSERT_EQ(0, help.exitCode);
    ASSERT_EQ(0u, help.out.rfind("usage: mkqexe [options] OUTPUT\n", 0)) << help.out;
    ASSERT_EQ('\n', help.out.back());
    struct Case {
        const char* args;
        std::string fault;
        bool usage;  // a value at fault is told alone
    };
    const Case cases[] = {
        {" --bogus Q.EXE", "mkqexe: unknown option --bogus\n", true},
        {"", "mkqexe: no output file\n", true},
        {" --at x Q.EXE", "mkqexe: bad value \"x\" for --at\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        progtest::ShellResult r = progtest::Shell(Quote(MKQEXE_BIN) + c.args);
        EXPECT_EQ(2, r.exitCode);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.fault + (c.usage ? help.out : ""), r.err);
    }
}

}  // namespace
