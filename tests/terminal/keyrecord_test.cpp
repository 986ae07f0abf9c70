// Key recording: every key word the terminal can feed is written so that the key-script
// parser reads back the same word, and a recorded session reads back as the same events.
#include "keyrecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "keycodes.h"
#include "keysteps.h"
#include "progrun.h"

namespace {

// The key words a terminal can feed: every named key, every character code with the scan
// code its key gives, and every extended key.
std::vector<std::uint16_t> FedWords() {
    std::vector<std::uint16_t> words;
    for (const keycodes::NamedKey& key : keycodes::kNamedKeys) words.push_back(key.Word);
    for (int code = 1; code <= 255; ++code)
        words.push_back(keycodes::CharKey(static_cast<std::uint8_t>(code)));
    for (int scan = 1; scan <= 255; ++scan) words.push_back(static_cast<std::uint16_t>(scan << 8));
    return words;
}

TEST(KeyRecord, EveryKeyWordReadsBackAsItself) {
    for (std::uint16_t word : FedWords()) {
        const std::string token = keyrecord::Token(word);
        std::vector<keysteps::Step> actions;
        std::string error;
        ASSERT_TRUE(keysteps::Parse(token, actions, error)) << token << ": " << error;
        ASSERT_EQ(1u, actions.size()) << token;
        EXPECT_EQ(keyscript::ActionKind::Key, actions[0].Kind) << token;
        EXPECT_EQ(word, actions[0].Word) << std::hex << word << " written " << token;
    }
    // Names come from the key-name table; typed characters stay characters.
    EXPECT_EQ("<Enter>", keyrecord::Token(0x1C0D));
    EXPECT_EQ("<Ctrl-M>", keyrecord::Token(0x320D));
    EXPECT_EQ("<Alt-X>", keyrecord::Token(0x2D00));
    EXPECT_EQ("\"a\"", keyrecord::Token(keycodes::CharKey('a')));
    EXPECT_EQ("\"\\\"\"", keyrecord::Token(keycodes::CharKey('"')));
    EXPECT_EQ("<key 130>", keyrecord::Token(keycodes::CharKey(130)));
    EXPECT_EQ("<ext 133>", keyrecord::Token(0x8500));  // F11, which no key script names
}

struct Event {
    bool scrollLock;
    std::uint16_t word;
    std::uint64_t waitMs;
};

TEST(KeyRecord, ASessionIsAppendedAndReadsBackAsTheSameEvents) {
    progtest::TempDir dir;
    const std::string path = (dir.Path() / "keys.rec").string();
    dir.File("keys.rec", "<dump>\n");  // what an earlier session left stays
    const std::vector<Event> session = {
        {false, keycodes::CharKey('C'), 0},
        {false, keycodes::CharKey(','), 0},
        {false, keycodes::CharKey('"'), 0},
        {false, keycodes::CharKey('\\'), 0},
        {false, 0x1C0D, 0},
        {false, keycodes::CharKey('x'), 2500},
        {true, 0, 40},
        {false, 0x011B, 0},
        {true, 0, 0},
        {false, 0x3B00, 7},
        {false, keycodes::CharKey(' '), 0},
    };
    std::string error;
    ASSERT_TRUE(keyrecord::Open(path, error)) << error;
    for (const Event& e : session) {
        if (e.scrollLock) keyrecord::ScrollLock(e.waitMs);
        else keyrecord::Key(e.word, e.waitMs);
    }
    keyrecord::Close();
    keyrecord::Key('z', 0);  // after the end nothing is written

    const std::string text = dir.Read("keys.rec");
    ASSERT_TRUE(text.starts_with("<dump>\n# keys recorded ")) << text;
    EXPECT_NE(std::string::npos,
              text.find("\"C,\\\"\\\\\" <Enter>\n<wait 2500> \"x\" <wait 40> <ScrollLock>"))
        << text;
    std::vector<keysteps::Step> actions;
    ASSERT_TRUE(keysteps::Parse(text, actions, error)) << error << "\n" << text;
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(keyscript::ActionKind::Dump, actions[0].Kind);
    std::vector<Event> back;
    std::uint64_t wait = 0;
    for (std::size_t i = 1; i < actions.size(); ++i) {
        const keysteps::Step& a = actions[i];
        if (a.Kind == keyscript::ActionKind::Wait) {
            wait = a.Ms;
            continue;
        }
        back.push_back({a.Kind == keyscript::ActionKind::ScrollLock, a.Word, wait});
        wait = 0;
    }
    ASSERT_EQ(session.size(), back.size()) << text;
    for (std::size_t i = 0; i < session.size(); ++i) {
        EXPECT_EQ(session[i].scrollLock, back[i].scrollLock) << i;
        EXPECT_EQ(session[i].word, back[i].word) << i;
        EXPECT_EQ(session[i].waitMs, back[i].waitMs) << i;
    }
}

TEST(KeyRecord, AFileThatCannotBeOpenedIsASettingsFault) {
    std::string error;
    EXPECT_FALSE(keyrecord::Open("/nonexistent-dir/keys.rec", error));
    EXPECT_EQ(0u, error.rfind("DOS_RECORD: cannot open /nonexistent-dir/keys.rec: ", 0)) << error;
    EXPECT_FALSE(keyrecord::Recording());
}

// A FIFO is recorded to only while something reads it: with no reader it is refused at
// once, where a plain open would wait for one for good.
TEST(KeyRecord, AFifoWithNoReaderIsRefusedAtOnce) {
    progtest::TempDir dir;
    const std::string fifo = (dir.Path() / "keys.fifo").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::atomic<bool> returned{false};
    bool opened = true;
    std::string error;
    std::thread opener([&] {
        opened = keyrecord::Open(fifo, error);
        returned = true;
    });
    for (int i = 0; i < 5000 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool atOnce = returned;
    // An open still waiting is let go by a reader, so that the test ends either way.
    int rescue = atOnce ? -1 : open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    opener.join();
    if (rescue >= 0) close(rescue);
    EXPECT_TRUE(atOnce) << "the open waited for a reader";
    EXPECT_FALSE(opened);
    EXPECT_EQ("DOS_RECORD: cannot open " + fifo + ": a FIFO with no reader", error);
    keyrecord::Close();

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(keyrecord::Open(fifo, error)) << error;
    keyrecord::Key(0x1C0D, 0);
    EXPECT_EQ("", keyrecord::Close());
    std::string recorded(4096, '\0');
    ssize_t n = read(reader, recorded.data(), recorded.size());
    close(reader);
    recorded.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_NE(std::string::npos, recorded.find("<Enter>")) << recorded;
}

}  // namespace
