// The soak: each program run many times with random key scripts (a fixed seed per run, so
// a failing run can be replayed), under the sanitizers in a sanitizer build.  Only the exit
// codes the programs name come back, no sanitizer speaks, Quillane's drive is as it was, and
// the installer's target is valid after every run: its bytes outside the area never change,
// and the area is the old one or a whole new one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "targetrun.h"
#include "progrun.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kKeys = {
    "<Enter>",
    "<Esc>",
    "<Tab>",
    "<Backspace>",
    "<Space>",
    "<Up>",
    "<Down>",
    "<Left>",
    "<Right>",
    "<PgUp>",
    "<PgDn>",
    "<Home>",
    "<End>",
    "<Ins>",
    "<Del>",
    "<F1>",
    "<F2>",
    "<F7>",
    "<F10>",
    "<Alt-X>",
    "<Ctrl-Y>",
    "<Ctrl-Left>",
    "<Shift-Tab>",
    "<ScrollLock>",
    "\"P\"",
    "\"W\"",
    "\"Q\"",
    "\"R\"",
    "\"C\"",
    "\"y\"",
    "\"*.*\"",
    "\"C,D\"",
    "\"ALL\"",
    "<wait 500>",
    "<wait 3000>",
    "<dump>",
    "<Ctrl-Backspace>",
    "<Alt-F1>",
    "<Ctrl-PgDn>",
};

// A script of 1 to 60 actions: named keys, texts, waits, and keys by number.
std::string RandomScript(std::mt19937& rng) {
    std::uniform_int_distribution<int> count(1, 60), pick(0, static_cast<int>(kKeys.size()) + 3);
    std::uniform_int_distribution<int> code(1, 255);
    std::string script;
    for (int i = count(rng); i > 0; --i) {
        int k = pick(rng);
        if (k < static_cast<int>(kKeys.size())) script += kKeys[static_cast<std::size_t>(k)];
        else if (k == static_cast<int>(kKeys.size()))
            script += "<key " + std::to_string(code(rng)) + ">";
        else if (k == static_cast<int>(kKeys.size()) + 1)
            script += "<ext " + std::to_string(code(rng)) + ">";
        else script += "\"" + std::string(1, static_cast<char>('A' + code(rng) % 26)) + "\"";
        script += ' ';
    }
    return script;
}

unsigned Seed(int run) {
    const char* base = std::getenv("QUILLANE_SOAK_SEED");
    return static_cast<unsigned>(run) * 2654435761u +
           (base ? static_cast<unsigned>(std::atoi(base)) : 0u);
}

// A run's environment: a sanitizer report has an exit code no program uses.
std::map<std::string, std::string> SanitizerEnv() {
    return {{"ASAN_OPTIONS", "exitcode=99:detect_leaks=1"},
            {"UBSAN_OPTIONS", "exitcode=98:print_stacktrace=1"}};
}

// How the runs ended, for the test's output: "0 x12, 125 x30".
std::string Tally(const std::map<int, int>& codes) {
    std::string s;
    for (const auto& [code, n] : codes)
        s += (s.empty() ? "" : ", ") + std::to_string(code) + " x" + std::to_string(n);
    return s;
}

void ExpectNoSanitizerReport(const progtest::RunResult& r, const std::string& what) {
    for (const char* word :
         {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehavior"})
        EXPECT_EQ(r.err.find(word), std::string::npos) << what << "\n" << r.err;
}

// Every path below `root` with its size and modification time, in order.
std::string TreeOf(const fs::path& root) {
    std::set<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::error_code ec;
        auto size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
        auto when = fs::last_write_time(e.path(), ec).time_since_epoch().count();
        lines.insert(e.path().string() + " " + std::to_string(size) + " " + std::to_string(when));
    }
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(Soak, QuillaneWithRandomKeys) {
    progtest::TempDir c;
    for (int i = 0; i < 45; ++i)
        c.File("DIR" + std::to_string(i % 4) + "/F" + std::to_string(i) + ".TXT", "x");
    c.File("A.BAK", "b");
    c.File(".hidden/H.TXT", "h");
    const std::vector<std::vector<std::string>> argSets = {
        {},       {"/D=C", "/M=*.*"}, {"/D=ALL", "/M=*.TXT"}, {"/BW"}, {"/D=C,D,X", "/M=F1*.*,*.BAK"},
        {"/D=C"}, {"/M=*.*"}};
    const std::string tree = TreeOf(c.Path());
    // The run-time errors Quillane ends with: a drive not ready, a printer write fault.
    const std::set<int> allowed = {0, 125, 152, 160};
    std::map<int, int> codes;
    for (int run = 0; run < SOAK_RUNS; ++run) {
        std::mt19937 rng(Seed(run));
        progtest::RunOptions o;
        o.program = QUILLANE_BIN;
        o.args = argSets[rng() % argSets.size()];
        o.keys = RandomScript(rng);
        o.env = SanitizerEnv();
        o.env["DOS_DRIVES"] = "A=;C=" + c.Path().string() + ";D=";
        o.env["DOS_VIDEO"] = rng() % 2 ? "3" : "7";
        if (rng() % 5 == 0) o.env["DOS_LPT1"] = "";  // a printer switched off
        progtest::RunResult r = progtest::Run(o);
        const std::string what =
            "run " + std::to_string(run) + " (seed " + std::to_string(Seed(run)) + "): keys " + o.keys;
        EXPECT_TRUE(allowed.count(r.exitCode)) << what << "\nexit " << r.exitCode << "\n" << r.err;
        ExpectNoSanitizerReport(r, what);
        EXPECT_FALSE(progtest::ParseSnapshots(r.screen).empty()) << what;
        codes[r.exitCode] += 1;
    }
    EXPECT_EQ(TreeOf(c.Path()), tree) << "Quillane only ever reads its drives";
    std::printf("%d runs, exit codes %s\n", SOAK_RUNS, Tally(codes).c_str());
}

// Checks the target against the one it started as: equal outside the area, and the area
// either the one it had before this run or a whole written one (size 300, both lists ending
// in a 0 byte, the 32 bytes between them untouched).
void ExpectValidTarget(const std::string& now, const std::string& original, const std::string& before,
                       const std::string& what) {
    const std::string marker = "DEREDO ZEVURU INSTALLATION AREA";
    std::size_t at = original.find(marker);
    ASSERT_NE(at, std::string::npos);
    std::size_t area = at + marker.size();
    ASSERT_EQ(now.size(), original.size()) << what;
    EXPECT_EQ(now.substr(0, area), original.substr(0, area)) << what;
    EXPECT_EQ(now.substr(area + 634), original.substr(area + 634)) << what;
    std::string a = now.substr(area, 634);
    if (a == before.substr(area, 634)) return;
    EXPECT_EQ(a.substr(0, 2), std::string("\x2c\x01", 2)) << what;
    EXPECT_EQ(a[2 + 299], '\0') << what << ": the secondary list ends in a 0 byte";
    EXPECT_EQ(a[334 + 299], '\0') << what << ": the primary list ends in a 0 byte";
    EXPECT_EQ(a.substr(302, 32), original.substr(area + 302, 32)) << what;
}

TEST(Soak, InstallerWithRandomKeys) {
    progtest::TempDir drive, scratch;
    const std::string original = targetrun::Make(scratch.Path(), {"--at", "70000"});
    const std::set<int> allowed = {0, 1, 125};
    std::map<int, int> codes;
    int written = 0;
    for (int run = 0; run < SOAK_RUNS; ++run) {
        std::mt19937 rng(Seed(run) ^ 0x5eed);
        std::string keys;
        // Half the runs begin by giving some command a new key, so that the area changes.
        if (rng() % 2) {
            for (int down = static_cast<int>(rng() % 40); down > 0; --down) keys += "<Down> ";
            keys += "<Enter> \"C\" <ext " + std::to_string(59 + rng() % 10) + "> <Enter> ";
            if (rng() % 2) keys += "<Esc> \"W\" ";
        }
        keys += RandomScript(rng);
        // Most runs end by answering the prompt, so that writes are common.
        if (rng() % 4 != 0) keys += rng() % 3 ? "<Esc> \"W\"" : "<Esc> \"Q\"";
        // Now and then the target starts afresh, before its keys all clash with each other.
        if (run % 8 == 0) std::ofstream(drive.Path() / "Q.EXE", std::ios::binary) << original;
        const std::string before = progtest::ReadFile(drive.Path() / "Q.EXE");
        progtest::RunResult r = targetrun::RunInstaller(drive.Path(), keys, SanitizerEnv());
        const std::string what = "run " + std::to_string(run) + " (seed " +
                                 std::to_string(Seed(run) ^ 0x5eed) + "): keys " + keys;
        EXPECT_TRUE(allowed.count(r.exitCode)) << what << "\nexit " << r.exitCode << "\n" << r.err;
        ExpectNoSanitizerReport(r, what);
        const std::string after = progtest::ReadFile(drive.Path() / "Q.EXE");
        ExpectValidTarget(after, original, before, what);
        if (::testing::Test::HasFailure()) break;
        codes[r.exitCode] += 1;
        written += after != before;
    }
    std::printf("%d runs, exit codes %s, %d changed the area\n", SOAK_RUNS, Tally(codes).c_str(),
                written);
}

}  // namespace
