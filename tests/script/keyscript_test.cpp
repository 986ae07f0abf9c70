// The key-script language: every kind of token, the escapes, and the faults that stop a
// run before it starts.
#include "keyscript.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "keycodes.h"
#include "keysteps.h"

namespace {

using Action = keysteps::Step;
using keyscript::ActionKind;

std::vector<std::uint16_t> Words(const std::vector<Action>& actions) {
    std::vector<std::uint16_t> words;
    for (const Action& a : actions) words.push_back(a.Word);
    return words;
}

// One script and the words it must give, in order. A quoted text gives one word for each
// character, so "aZ 1" stands for four, the blank included.
struct KeyCase {
    const char* script;
    std::vector<std::uint16_t> words;
};

TEST(KeyScript, TokensGiveBiosKeyWords) {
    // A word has the scan code in its high byte and the character in its low byte: 0x1C0D is scan
    // code 0x1C with character 13. Keys without a character have a low byte of 0, so they are
    // written as a scan code shifted by 8. <key 65> finds the scan code of the key that types A
    // (0x1E41), <key 255> has none (0x00FF), and <ext 60> gives the same word as <F2>.
    const KeyCase cases[] = {
        {"<Enter> <Esc> <Tab> <Backspace> <Space>", {0x1C0D, 0x011B, 0x0F09, 0x0E08, 0x3920}},
        {"<Ctrl-A> <Ctrl-Z> <Ctrl-Backspace>", {0x1E01, 0x2C1A, 0x0E7F}},
        {"<F1> <F10> <Shift-F1> <Ctrl-F1> <Alt-F1> <Alt-F10>",
         {59 << 8, 68 << 8, 84 << 8, 94 << 8, 104 << 8, 113 << 8}},
        {"<Home> <Up> <PgUp> <Left> <Right> <End> <Down> <PgDn> <Ins> <Del>",
         {71 << 8, 72 << 8, 73 << 8, 75 << 8, 77 << 8, 79 << 8, 80 << 8, 81 << 8, 82 << 8, 83 << 8}},
        {"<Ctrl-Left> <Ctrl-Right> <Ctrl-End> <Ctrl-PgDn> <Ctrl-Home> <Ctrl-PgUp> <Shift-Tab>",
         {115 << 8, 116 << 8, 117 << 8, 118 << 8, 119 << 8, 132 << 8, 15 << 8}},
        {"<Alt-Q> <Alt-P> <Alt-A> <Alt-L> <Alt-Z> <Alt-M>",
         {16 << 8, 25 << 8, 30 << 8, 38 << 8, 44 << 8, 50 << 8}},
        {"<Alt-1> <Alt-9> <Alt-0>", {120 << 8, 128 << 8, 129 << 8}},
        {"<key 65> <key 255> <ext 60> <ext 1>", {0x1E41, 0x00FF, 60 << 8, 1 << 8}},
        {"\"aZ 1\"", {0x1E61, 0x2C5A, 0x3920, 0x0231}},
        {"<enter> <ALT-x> <f2>", {0x1C0D, 45 << 8, 60 << 8}},  // names in any case
        {"\"a\"<Enter>\"b\"", {0x1E61, 0x1C0D, 0x3062}},       // no blank needed between
    };
    for (const KeyCase& c : cases) {
        std::vector<Action> actions;
        std::string error;
        ASSERT_TRUE(keysteps::Parse(c.script, actions, error)) << c.script << ": " << error;
        // Words() takes the Word of a step of whatever kind, so the kind is checked apart from it.
        for (const Action& a : actions) EXPECT_EQ(a.Kind, ActionKind::Key) << c.script;
        EXPECT_EQ(Words(actions), c.words) << c.script;
    }
}

TEST(KeyScript, TextEscapesAndCodePage) {
    std::vector<Action> actions;
    std::string error;
    // The raw string hands the backslashes to the parser as they stand. The last two characters
    // take two and three bytes in UTF-8, yet each must come out as one step with its one-byte
    // code, 0x81 and 0xB0.
    ASSERT_TRUE(keysteps::Parse(R"("\"\\\e\t\r\n\x41\xff" "ü░")", actions, error)) << error;
    std::vector<std::uint8_t> codes;
    for (const Action& a : actions) codes.push_back(static_cast<std::uint8_t>(a.Word & 0xFF));
    EXPECT_EQ(codes, (std::vector<std::uint8_t>{'"', '\\', 27, 9, 13, 10, 'A', 0xFF, 0x81, 0xB0}));
    // The list above compares low bytes alone; these two steps also show that an escape gets the
    // scan code of its key.
    EXPECT_EQ(actions[2].Word, 0x011B);  // \e is the Esc key
    EXPECT_EQ(actions[4].Word, 0x1C0D);  // \r is Enter
}

TEST(KeyScript, ScriptActionsAndComments) {
    std::vector<Action> actions;
    std::string error;
    const char* script =
        "# a comment line\n"
        "<wait 250> <until \"Drive > C\"> <dump>  # after the tokens\n"
        "<ScrollLock> <wait 0>\n";
    ASSERT_TRUE(keysteps::Parse(script, actions, error)) << error;
    // Stops the test on a wrong count, since the indexes below reach up to 4.
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0].Kind, ActionKind::Wait);
    EXPECT_EQ(actions[0].Ms, 250u);
    EXPECT_EQ(actions[1].Kind, ActionKind::Until);
    EXPECT_EQ(actions[1].Text, "Drive > C");
    EXPECT_EQ(actions[1].Line, 2);
    EXPECT_EQ(actions[2].Kind, ActionKind::Dump);
    EXPECT_EQ(actions[3].Kind, ActionKind::ScrollLock);
    EXPECT_EQ(actions[3].Line, 3);
    EXPECT_EQ(actions[4].Ms, 0u);
}

TEST(KeyScript, EmptyScriptHasNoActions) {
    std::vector<Action> actions;
    std::string error;
    // A script of blanks and comments is no fault: the parse succeeds with nothing to do.
    EXPECT_TRUE(keysteps::Parse("  \n# nothing\n\n", actions, error));
    EXPECT_TRUE(actions.empty());
}

struct FaultCase {
    const char* script;
    const char* error;
};

TEST(KeyScript, FaultsNameTheLineAndToken) {
    const FaultCase cases[] = {
        {"<Enter>\n<Foo>", "line 2: unknown token <Foo>"},
        {"Enter", "line 1: unknown token Enter"},
        {"\"abc", "line 1: unterminated text"},
        {"\"ab\ncd\"", "line 1: unterminated text"},
        {"\"\\q\"", "line 1: unknown escape \\q"},
        {"\"\\x4\"", "line 1: \\x needs two hexadecimal digits"},
        {"\"\\x00\"", "line 1: a key of code 0 is written <ext N>"},
        {"\"€\"", "line 1: \"€\" is no code page 437 character"},
        {"<key 0>", "line 1: <key N> needs a number from 1 to 255"},
        {"<key 256>", "line 1: <key N> needs a number from 1 to 255"},
        {"<ext x>", "line 1: <ext N> needs a number from 1 to 255"},
        {"<wait -5>", "line 1: <wait N> needs a number from 0 to 86400000"},
        {"<wait 86400001>", "line 1: <wait N> needs a number from 0 to 86400000"},
        {"<wait 5", "line 1: <wait ...> is not closed with >"},
        {"<until Ready>", "line 1: <until> needs a quoted text"},
        {"<until \"\">", "line 1: <until> needs a text that is not empty"},
        {"<Enter", "line 1: unknown token <Enter"},
        {"<F11>", "line 1: unknown token <F11>"},
    };
    for (const FaultCase& c : cases) {
        std::vector<Action> actions;
        std::string error;
        EXPECT_FALSE(keysteps::Parse(c.script, actions, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
        // The first case has a good <Enter> before its fault, so this also shows that steps read
        // before a fault are not handed out.
        EXPECT_TRUE(actions.empty()) << c.script;
    }
}

// A script read from a pipe that a thread fills piece by piece, each piece once the reader
// has taken all before it, so that every read returns one piece.  With `keepOpen` the
// pipe stays open after the last piece until Read returns (or, for a reader that waits for
// the end, until 10 seconds have passed).
struct Fed {
    keyscript::ReadResult result = keyscript::ReadResult::HostError;
    std::string error;
    std::vector<Action> steps;
    // True if Read came back before the writer closed its end. It tells something about the reader
    // when the pipe was kept open after the last piece.
    bool returnedWhileOpen = false;
};

Fed ReadFed(const std::vector<std::string>& pieces, bool keepOpen) {
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    // Each flag is set by one thread and read by the other: the reading side sets returned, the
    // writer sets closedEarly.
    std::atomic<bool> returned{false}, closedEarly{false};
    std::thread writer([&] {
        for (const std::string& piece : pieces) {
            // Starting at 1 makes the loop ask the pipe at least once before a piece is written.
            // FIONREAD gives the bytes not yet read; a failing call counts as an empty pipe, so
            // the loop cannot hang on it.
            for (int queued = 1; queued > 0 && !returned;) {
                if (ioctl(fds[1], FIONREAD, &queued) != 0) queued = 0;
                if (queued > 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            if (returned) break;  // a reader that stopped early takes no more
            EXPECT_EQ(static_cast<ssize_t>(piece.size()), write(fds[1], piece.data(), piece.size()));
        }
        // Without a limit, a reader that waits for the end of the input would wait for the close
        // while the writer waits for the reader, and neither would finish.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (keepOpen && !returned && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must be noted before the close: closing gives the reader its end of input, and a Read
        // that returned because of that would look as if it had returned early.
        closedEarly = !returned;
        close(fds[1]);
    });
    Fed fed;
    keyscript::Script script;
    fed.result = keyscript::Read(fds[0], script, fed.error);
    // Releases the writer from either of its waits. The join then comes before the read end is
    // closed, because a write to a pipe with no reader raises SIGPIPE, and before closedEarly is
    // looked at, so that its value is final.
    returned = true;
    writer.join();
    close(fds[0]);
    fed.returnedWhileOpen = !closedEarly;
    fed.steps = keysteps::Steps(script);
    return fed;
}

// Tokens cut anywhere by the reads, a character of several bytes too, come out as the
// same steps and the same first fault as the script parsed whole.
TEST(KeyScriptRead, TokensCutByTheReadsParseAsWhole) {
    // Holds what a cut could spoil: a two-byte character, a \x escape with its digits, an escaped
    // quote, a > inside a text, and a last comment with no line end.
    const std::string good =
        "# keys\n<Enter> \"a\\x41\\\"é\" <wait 1234>\n<until \"Drive > C\"> <key 65><Ctrl-Left>\n"
        "  <ScrollLock> <ext 59> <dump> # done";
    // Good steps on two lines, then a <wait> on the third that is never closed.
    const std::string bad = "<Enter>\n\"ab\" <F2>\n<wait 5 \"c\"";
    for (const std::string& text : {good, bad}) {
        std::vector<Action> whole;
        std::string wholeError;
        bool parsed = keysteps::Parse(text, whole, wholeError);
        ASSERT_EQ(parsed, text == good) << wholeError;
        std::vector<std::vector<std::string>> splits;
        // Cuts from 1 to size - 1 leave neither piece empty.
        for (std::size_t at = 1; at < text.size(); ++at)
            splits.push_back({text.substr(0, at), text.substr(at)});
        std::vector<std::string> bytes;
        for (char c : text) bytes.emplace_back(1, c);
        splits.push_back(bytes);
        for (const auto& pieces : splits) {
            SCOPED_TRACE(pieces.size() == 2 ? "cut after " + std::to_string(pieces[0].size())
                                            : std::string("a byte a read"));
            Fed fed = ReadFed(pieces, false);
            EXPECT_EQ(fed.result, parsed ? keyscript::ReadResult::Read : keyscript::ReadResult::Fault);
            EXPECT_EQ(fed.error, wholeError);
            // The comparison takes in Line, so a cut must not upset the line count either. For the
            // bad script, whole is empty.
            EXPECT_TRUE(fed.steps == whole);
        }
    }
}

// The first bad token ends the reading: a source that never ends (an endless or binary
// input) is refused without waiting for more, and its message shows a bounded piece of it.
TEST(KeyScriptRead, TheFirstBadTokenEndsTheReading) {
    // A message shows 40 characters of a long token and then "...": here 40 zero bytes, below a <
    // with 39 letters. The count is given because a string made from a plain literal would end at
    // its first zero byte.
    const std::string nuls(40, '\0');
    struct Case {
        std::string what, source, error;
    };
    const Case cases[] = {
        {"an unknown word", "<Enter> \"ab\" <bogus> <Enter>", "line 1: unknown token <bogus>"},
        {"zero bytes", "<Enter>\n\n" + std::string(5000, '\0'), "line 3: unknown token " + nuls + "..."},
        {"a text of zero bytes", "\"a" + std::string(5000, '\0'),
         "line 1: a key of code 0 is written <ext N>"},
        {"an endless word", "<" + std::string(5000, 'a'),
         "line 1: unknown token <" + std::string(39, 'a') + "..."},
        {"an endless number", "<wait " + std::string(5000, '9'),
         "line 1: <wait N> needs a number from 0 to 86400000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One piece with the pipe kept open: a reader that wanted more input would sit out the 10
        // seconds and fail the next check.
        Fed fed = ReadFed({c.source}, true);
        EXPECT_TRUE(fed.returnedWhileOpen);
        EXPECT_EQ(fed.result, keyscript::ReadResult::Fault);
        EXPECT_EQ(fed.error, c.error);
        EXPECT_TRUE(fed.steps.empty());
    }
}

// A script costs a few times its size whatever it holds: a text is typed from the script
// as written, and each action takes eight bytes.
TEST(KeyScript, AScriptHoldsAFewTimesItsSize) {
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    struct Case {
        const char* what;
        std::string script;
        std::size_t keys;  // Key steps it gives
        double times;      // at most this many times its size
    };
    // The limits follow from the script's bytes plus eight for each action, where a whole text is
    // one action. "<Enter>" with its line end is 8 bytes, so (8 + 8) / 8 = 2.0, under 2.01; a text
    // of one character is 3 bytes, so (3 + 8) / 3 = 3.67, under 3.7; a wait is 10 bytes, so 18 /
    // 10 = 1.8, under 1.81.
    const Case cases[] = {
        {"one long text", "\"" + std::string(1 << 20, 'a') + "\"", 1u << 20, 1.01},
        {"texts with escapes", repeat("\"\\x41\\e\" ", 50000), 100000, 1.9},
        {"a named key a line", repeat("<Enter>\n", 100000), 100000, 2.01},
        {"texts of one character", repeat("\"a\"", 100000), 100000, 3.7},
        {"waits", repeat("<wait 10> ", 100000), 0, 1.81},
    };
    // The limits above rest on this size; a field that makes the action larger breaks them.
    EXPECT_EQ(sizeof(keyscript::Action), 8u);
    for (const Case& c : cases) {
        keyscript::Script script;
        std::string error;
        ASSERT_TRUE(keyscript::Parse(c.script, script, error)) << c.what << ": " << error;
        EXPECT_LE(static_cast<double>(keyscript::HeldBytes(script)),
                  c.times * static_cast<double>(c.script.size()))
            << c.what;
        keyscript::Cursor at;
        std::size_t keys = 0;
        // Next gives a text's characters one at a time, so the long text yields 1048576 steps from
        // its single action.
        for (keyscript::Step step; keyscript::Next(script, at, step);)
            keys += step.Kind == ActionKind::Key;
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

TEST(KeyNames, EveryNameIsUniqueAndFoundAgain) {
    for (const keycodes::NamedKey& k : keycodes::kNamedKeys) {
        std::uint16_t word = 0;
        ASSERT_TRUE(keycodes::KeyByName(k.Name, word)) << k.Name;
        EXPECT_EQ(word, k.Word) << k.Name;
        int same = 0;
        // The count includes the entry itself, hence 1. Two entries with the same name and the
        // same word would pass the lookup above, and are caught here.
        for (const keycodes::NamedKey& other : keycodes::kNamedKeys) same += other.Name == k.Name;
        EXPECT_EQ(same, 1) << k.Name;
    }
    std::uint16_t word = 0;
    EXPECT_FALSE(keycodes::KeyByName("Ctrl-", word));
    EXPECT_EQ(keycodes::CharKey(0x81), 0x0081);  // no US key types it
}

}  // namespace

namespace {

// Characters typed as the PC's keyboard gives them: the scan code of the key pressed.
TEST(KeyNames, CharactersCarryTheirKeysScanCodes) {
    struct Case {
        std::uint8_t code;
        std::uint16_t word;
    };
    const Case cases[] = {
        {'a', 0x1E61}, {'A', 0x1E41}, {'1', 0x0231}, {'!', 0x0221}, {13, 0x1C0D},
        {27, 0x011B},  {8, 0x0E08},   {9, 0x0F09},   {1, 0x1E01},   {26, 0x2C1A},
        {28, 0x2B1C},  {29, 0x1B1D},  {30, 0x071E},  {31, 0x0C1F},  {' ', 0x3920},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keycodes::CharKey(c.code), c.word) << "code " << int(c.code);
}

}  // namespace
