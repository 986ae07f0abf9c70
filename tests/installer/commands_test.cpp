// The command table: names, display order, unpacking and packing of the key lists, snapshot.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands.h"

namespace {

// A list built from entries given as raw bytes (length byte included), cut at 300 bytes;
// the rest is `tail`.
KeyList ListOf(const std::vector<std::string>& entries, std::uint8_t tail = 0) {
    KeyList list;
    list.fill(tail);
    std::size_t at = 0;
    for (const std::string& e : entries)
        for (char c : e)
            if (at < list.size()) list[at++] = static_cast<std::uint8_t>(c);
    return list;
}

std::string Entry(const std::string& bytes) { return static_cast<char>(bytes.size()) + bytes; }
const std::string kNoKey = "\x01\xFF";

std::vector<std::string> Repeat(const std::string& entry, int n) {
    return std::vector<std::string>(static_cast<std::size_t>(n), entry);
}

class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override { InitCommandTable(); }
};

TEST_F(CommandTableTest, SlotsAreNamedAndPlaced) {
    EXPECT_EQ("New line", CommandTable[0].Name.Str());
    EXPECT_EQ("Previous cursor position", CommandTable[23].Name.Str());
    EXPECT_EQ("Insert control char", CommandTable[62].Name.Str());
    for (int slot : {17, 18, 19, 20, 48, 54, 55, 56, 57, 63})
        EXPECT_TRUE(CommandTable[slot].Name.Empty()) << "slot " << slot;
    for (const CommandSlot& s : CommandTable) {
        EXPECT_EQ(31, s.Primary.FirstColumn);
        EXPECT_EQ(52, s.Primary.LastColumn);
        EXPECT_EQ(57, s.Secondary.FirstColumn);
        EXPECT_EQ(79, s.Secondary.LastColumn);
    }
}

TEST_F(CommandTableTest, DisplayOrderShowsEveryCommandOnce) {
    std::multiset<int> shown;
    int separators = 0;
    for (int position = 1; position <= kDisplayPositions; ++position) {
        int slot = DisplaySlot(position);
        if (slot == kSeparator) {
            ++separators;
            continue;
        }
        EXPECT_FALSE(CommandTable[slot].Name.Empty()) << "position " << position;
        shown.insert(slot);
    }
    EXPECT_EQ(7, separators);
    EXPECT_EQ(54u, shown.size());
    EXPECT_EQ(54u, std::set<int>(shown.begin(), shown.end()).size());
    EXPECT_EQ(1, DisplaySlot(1));
    EXPECT_EQ(0, DisplaySlot(22));
    EXPECT_EQ(62, DisplaySlot(61));
}

TEST_F(CommandTableTest, EmptyListsRoundTrip) {
    KeyList s = ListOf(Repeat(kNoKey, 63)), p = ListOf(Repeat(kNoKey, 63));
    UnpackKeyLists(s, p);
    for (int slot = 0; slot < kListedSlots; ++slot) {
        EXPECT_TRUE(CommandTable[slot].Primary.Sequence.Empty());
        EXPECT_TRUE(CommandTable[slot].Secondary.Sequence.Empty());
    }
    KeyList outS, outP;
    std::int16_t size = 0;
    PackKeyLists(outS, outP, size);
    EXPECT_EQ(127, size);
    EXPECT_EQ(s, outS);
    EXPECT_EQ(p, outP);
}

TEST_F(CommandTableTest, RoundTripNormalisesWhatTheInstallerWouldNotWrite) {
    std::vector<std::string> sec = Repeat(kNoKey, 63), pri = Repeat(kNoKey, 63);
    sec[0] = Entry(
        "\x0B"
        "b");                                   // Ctrl-K b
    sec[17] = Entry(std::string("\0\x3B", 2));  // a slot without a command keeps its key
    sec[62] = Entry("123456");
    pri[1] = std::string(1, '\0');  // length 0: read as no key
    pri[2] = Entry("\xFF");         // the single byte 255 is the no-key entry
    pri[3] = Entry("\x1B");
    KeyList s = ListOf(sec, 0xEE), p = ListOf(pri, 0xEE);  // garbage after the last entry
    UnpackKeyLists(s, p);
    EXPECT_EQ(
        "\x0B"
        "b",
        CommandTable[0].Secondary.Sequence.Str());
    EXPECT_EQ(std::string("\0\x3B", 2), CommandTable[17].Secondary.Sequence.Str());
    EXPECT_EQ("123456", CommandTable[62].Secondary.Sequence.Str());
    EXPECT_TRUE(CommandTable[1].Primary.Sequence.Empty());
    EXPECT_TRUE(CommandTable[2].Primary.Sequence.Empty());
    EXPECT_EQ("\x1B", CommandTable[3].Primary.Sequence.Str());
    EXPECT_EQ(0, CommandTable[0].Secondary.Changed);
    EXPECT_EQ(0, CommandTable[0].Secondary.Conflict);

    KeyList outS, outP;
    std::int16_t size = 0;
    PackKeyLists(outS, outP, size);
    pri[1] = kNoKey;  // the length-0 entry comes back one byte longer
    EXPECT_EQ(ListOf(sec), outS);
    EXPECT_EQ(ListOf(pri), outP);
}

// Secondary sequences of slots 0 to 62 that need `totalBytes` as a packed list.
void SetSecondaries(std::size_t totalBytes) {
    std::size_t extra = totalBytes - 126;  // 63 no-key entries need 126
    for (int slot = 0; slot < kListedSlots; ++slot) {
        std::size_t add = std::min<std::size_t>(extra, 5);  // a 6-byte sequence adds 5
        CommandTable[slot].Secondary.Sequence = std::string(1 + add, 'k');
        extra -= add;
    }
    ASSERT_EQ(0u, extra);
}

TEST_F(CommandTableTest, ListOf299BytesFitsAnd300DoesNot) {
    KeyList s, p;
    std::int16_t size = 0;
    SetSecondaries(299);
    PackKeyLists(s, p, size);
    EXPECT_EQ(300, size);
    EXPECT_EQ(0, s[299]);
    EXPECT_NE(0, s[298]);

    SetSecondaries(300);
    PackKeyLists(s, p, size);
    EXPECT_EQ(301, size);
}

TEST_F(CommandTableTest, PrimaryOverflowingAloneSetsTheSize) {
    for (int slot = 0; slot < kListedSlots; ++slot) {
        CommandTable[slot].Primary.Sequence = std::string(6, static_cast<char>('0' + slot % 10));
        CommandTable[slot].Secondary.Sequence = "s";
    }
    KeyList s, p;
    std::int16_t size = 0;
    PackKeyLists(s, p, size);
    EXPECT_EQ(1 + 63 * 7, size);
    // The secondary list is complete; the primary holds the first 42 entries without a gap.
    EXPECT_EQ(ListOf(Repeat(Entry("s"), 63)), s);
    std::vector<std::string> fitting;
    for (int slot = 0; slot < 42; ++slot)
        fitting.push_back(Entry(std::string(6, static_cast<char>('0' + slot % 10))));
    EXPECT_EQ(ListOf(fitting), p);
    // Packing leaves the table as it was.
    EXPECT_EQ(std::string(6, '2'), CommandTable[62].Primary.Sequence.Str());
}

TEST_F(CommandTableTest, MalformedListsAreReadWithinTheirBytes) {
    // Heap blocks of exactly 300 bytes, so that the sanitizer sees any read past a list.
    auto s = std::make_unique<KeyList>(ListOf(Repeat(kNoKey, 63)));
    std::vector<std::string> pri = Repeat(kNoKey, 63);
    pri[0] = Entry("ABCDEFGHIJ");  // 10 bytes: the first 6 are kept, the next entry stays aligned
    pri[1] = Entry("\x0B");
    auto p = std::make_unique<KeyList>(ListOf(pri));
    UnpackKeyLists(*s, *p);
    EXPECT_EQ("ABCDEF", CommandTable[0].Primary.Sequence.Str());
    EXPECT_EQ("\x0B", CommandTable[1].Primary.Sequence.Str());

    // Entries that run past the 300 bytes: the one cut by the end keeps what is there, the
    // ones after it are empty.
    std::vector<std::string> longEntries = Repeat(Entry("123456"), 42);  // 294 bytes
    longEntries.push_back(Entry("abcdef"));                              // bytes 294-300
    *p = ListOf(longEntries);
    UnpackKeyLists(*s, *p);
    EXPECT_EQ("123456", CommandTable[41].Primary.Sequence.Str());
    EXPECT_EQ("abcde", CommandTable[42].Primary.Sequence.Str());
    for (int slot = 43; slot < kListedSlots; ++slot)
        EXPECT_TRUE(CommandTable[slot].Primary.Sequence.Empty()) << "slot " << slot;

    // The last entry's length byte is the list's very last byte: nothing follows it.
    std::vector<std::string> edge = Repeat(Entry("123456"), 35);  // 245 bytes
    for (int n = 0; n < 27; ++n) edge.push_back(kNoKey);          // 299 bytes
    edge.push_back(std::string(1, '\x05'));
    *p = ListOf(edge);
    UnpackKeyLists(*s, *p);
    EXPECT_EQ("123456", CommandTable[34].Primary.Sequence.Str());
    EXPECT_TRUE(CommandTable[61].Primary.Sequence.Empty());
    EXPECT_TRUE(CommandTable[62].Primary.Sequence.Empty());

    // An entry cut by the end to the lone byte 255 is the no-key mark, not a key 255 that
    // packing would turn into the mark anyway (found by the key-list fuzzer).
    std::vector<std::string> cut = Repeat(Entry("123456"), 42);  // 294 bytes
    cut.push_back(Entry("abc"));                                 // bytes 295-298
    cut.push_back(std::string("\x05\xFF", 2));                   // length at 299, 255 at 300
    *p = ListOf(cut);
    UnpackKeyLists(*s, *p);
    EXPECT_EQ("abc", CommandTable[42].Primary.Sequence.Str());
    EXPECT_TRUE(CommandTable[43].Primary.Sequence.Empty());
}

TEST_F(CommandTableTest, RestoreSnapshotBringsBackKeysAndClearsFlags) {
    std::vector<std::string> pri = Repeat(kNoKey, 63);
    pri[5] = Entry("\x05");
    KeyList s = ListOf(Repeat(kNoKey, 63)), p = ListOf(pri);
    UnpackKeyLists(s, p);
    TakeSnapshot();
    CommandTable[5].Primary.Sequence = "zz";
    CommandTable[5].Primary.Changed = 1;
    CommandTable[9].Secondary.Conflict = 1;
    CommandTable[9].Secondary.Sequence = "q";
    RestoreSnapshot();
    EXPECT_EQ("\x05", CommandTable[5].Primary.Sequence.Str());
    EXPECT_EQ(0, CommandTable[5].Primary.Changed);
    EXPECT_EQ(0, CommandTable[9].Secondary.Conflict);
    EXPECT_TRUE(CommandTable[9].Secondary.Sequence.Empty());
    EXPECT_EQ("Line up", CommandTable[5].Name.Str());
}

}  // namespace
