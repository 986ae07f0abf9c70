// The terminal's bytes on their way to the keyboard buffer: a key's sequence split across
// reads is joined, a lone Esc waits for the Esc delay, and a sequence longer than any key is
// dropped across reads.
#include "keyinput.h"

#include <gtest/gtest.h>

#include <vector>

#include "termlimits.h"

namespace {

constexpr std::uint64_t kMs = 1000;
constexpr std::uint16_t kEsc = 0x011B, kUp = 0x4800;

// Bytes that arrive at `ms`; no bytes: a look at the clock, where a started sequence may be
// decided.
struct Step {
    std::uint64_t ms;
    std::string bytes;
};

std::vector<std::uint16_t> Words(const keyinput::Input& in) {
    std::vector<std::uint16_t> words;
    for (const typeahead::Typed& t : in.Typed.Items) words.push_back(t.Word);
    return words;
}

TEST(KeyInput, SequencesJoinAcrossReadsUntilTheEscDelay) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::uint16_t> words;
    } const cases[] = {
        {"an arrow's bytes apart within the delay", {{0, "\x1b"}, {10, "[A"}, {30, ""}}, {kUp}},
        {"Esc still waiting", {{0, "\x1b"}, {20, ""}}, {}},
        {"Esc decided, then keys of their own",
         {{0, "\x1b"}, {25, ""}, {40, "[A"}, {70, ""}},
         {kEsc, 0x1A5B, 0x1E41}},
        {"Esc and a letter is Alt with it", {{0, "\x1b"}, {5, "x"}}, {0x2D00}},
        {"overlong, across reads", {{0, "\x1b[" + std::string(40, '1')}, {5, "11~a"}}, {0x1E61}},
        {"overlong, cut by a pause",
         {{0, "\x1b[" + std::string(40, '1')}, {30, ""}, {40, "2"}},
         {0x0332}},
    };
    for (const Case& c : cases) {
        keyinput::Input in;
        in.EscDelayUs = 25 * kMs;
        for (const Step& s : c.steps) {
            if (s.bytes.empty()) keyinput::Decide(in, s.ms * kMs);
            else keyinput::Arrived(in, s.bytes, s.ms * kMs);
        }
        EXPECT_EQ(Words(in), c.words) << c.what;
    }
}

// The wait for more input ends when a started sequence is due to be decided.
TEST(KeyInput, WaitEndsWhenTheEscDelayHasPassed) {
    keyinput::Input in;
    in.EscDelayUs = 25 * kMs;
    EXPECT_EQ(keyinput::WaitMs(in, 0, 100), 100);
    EXPECT_EQ(keyinput::WaitMs(in, 0, -1), -1);
    keyinput::Arrived(in, "\x1b", 1000 * kMs);
    EXPECT_EQ(keyinput::WaitMs(in, 1010 * kMs, 100), 15);
    EXPECT_EQ(keyinput::WaitMs(in, 1010 * kMs, -1), 15);
    EXPECT_EQ(keyinput::WaitMs(in, 1010 * kMs, 8), 8);
    EXPECT_EQ(keyinput::WaitMs(in, 1010 * kMs + 1, -1), 15);  // rounded up, never early
    EXPECT_EQ(keyinput::WaitMs(in, 1030 * kMs, -1), 0);
    keyinput::Decide(in, 1030 * kMs);
    EXPECT_EQ(keyinput::WaitMs(in, 1030 * kMs, -1), -1);
}

// However long the Esc delay (ncurses' own default is a second, and up to ten are taken),
// a lone Esc is the Esc key once it has passed, and then waits for room in the keyboard
// buffer as long as any key typed ahead: from when it was told, not from when it came.
TEST(KeyInput, ALoneEscIsKeptAfterAnyDelay) {
    for (std::uint64_t delayMs : {0, 25, 999, 1000, 1500, 10000}) {
        keyinput::Input in;
        in.EscDelayUs = delayMs * kMs;
        keyinput::Arrived(in, "\x1b", 5 * kMs);
        std::uint64_t due = (5 + delayMs) * kMs;
        if (delayMs > 0) {
            keyinput::Decide(in, due - 1);
            EXPECT_EQ(Words(in), std::vector<std::uint16_t>{}) << delayMs;
        }
        keyinput::Decide(in, due);
        EXPECT_EQ(Words(in), std::vector<std::uint16_t>{kEsc}) << delayMs;
        typeahead::Queue later = in.Typed;
        typeahead::Typed t;
        ASSERT_TRUE(typeahead::Take(in.Typed, due + termlimits::kKeyDropUs, true, true, t)) << delayMs;
        EXPECT_EQ(t.Word, kEsc) << delayMs;
        // Not read within the second after that, it goes as any key typed ahead does.
        EXPECT_FALSE(typeahead::Take(later, due + termlimits::kKeyDropUs + 1, true, true, t))
            << delayMs;
    }
}

}  // namespace
