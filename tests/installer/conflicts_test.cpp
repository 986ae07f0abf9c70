// The conflict check: prefix clashes marked on both keys, only changed commands tested, a
// secondary equal to its primary dropped, and the progress line on row 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backend.h"
#include "commands.h"
#include "conflicts.h"
#include "display.h"
#include "pcinternal.h"
#include "video.h"

namespace {

const std::string kCtrlK = "\x0B";
const std::string kCtrlKb =
    "\x0B"
    "b";
const std::string kF1 = std::string("\0\x3B", 2);
const std::string kF1x = std::string("\0\x3Bx", 3);
const std::string kF2 = std::string("\0\x3C", 2);

class ConflictTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::Reset(3, pc::Adapter::Vga);
        DetectDisplay();
        BlankLine = ShortString<80>::Repeat(' ', 80);
        InitCommandTable();
        TakeSnapshot();
    }
    // Keys set before this count as read from the target.
    static void TargetRead() { TakeSnapshot(); }
    static void Set(KeyRecord& key, const std::string& sequence, bool changed = false) {
        key.Sequence = sequence;
        key.Changed = changed ? 1 : 0;
    }
    // Every marked key, as "P5" or "S17".
    static std::string Marks() {
        std::string marks;
        for (int slot = 0; slot < kListedSlots; ++slot) {
            if (CommandTable[slot].Primary.Conflict) marks += " P" + std::to_string(slot);
            if (CommandTable[slot].Secondary.Conflict) marks += " S" + std::to_string(slot);
        }
        return marks;
    }
};

TEST_F(ConflictTest, PrefixAndEqualSequencesAreMarkedOnBothKeys) {
    struct Case {
        const char* what;
        std::string changedKey;  // primary of slot 1, changed
        int otherSlot;
        bool otherPrimary;
        std::string otherKey;
        bool clash;
        const char* marks;
    } cases[] = {
        {"a prefix of another's secondary", kCtrlK, 2, false, kCtrlKb, true, " P1 S2"},
        {"begun by another's primary", kCtrlKb, 5, true, kCtrlK, true, " P1 P5"},
        {"equal sequences", kCtrlKb, 9, true, kCtrlKb, true, " P1 P9"},
        {"a slot without a command", kCtrlK, 17, true, kCtrlKb, true, " P1 P17"},
        {"an extended key and a longer one", kF1, 30, false, kF1x, true, " P1 S30"},
        {"another extended key", kF1, 30, false, kF2, false, ""},
        {"different first bytes", kCtrlK, 4, true, "b" + kCtrlK, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitCommandTable();
        CommandSlot& other = CommandTable[c.otherSlot];
        Set(c.otherPrimary ? other.Primary : other.Secondary, c.otherKey);
        TargetRead();
        Set(CommandTable[1].Primary, c.changedKey, true);
        EXPECT_EQ(!c.clash, CheckConflicts());
        EXPECT_EQ(c.marks, Marks());
    }
}

TEST_F(ConflictTest, OwnPrimaryAndSecondaryAreNeverAPair) {
    Set(CommandTable[3].Primary, kCtrlK, true);
    Set(CommandTable[3].Secondary, kCtrlKb, true);
    EXPECT_TRUE(CheckConflicts());
    EXPECT_EQ("", Marks());
}

TEST_F(ConflictTest, SecondaryEqualToItsPrimaryIsDropped) {
    Set(CommandTable[3].Primary, kCtrlK, true);
    Set(CommandTable[3].Secondary, kCtrlK, true);
    CommandTable[3].Secondary.Conflict = 1;
    Set(CommandTable[4].Secondary, "", true);  // both empty: also "equal"
    EXPECT_TRUE(CheckConflicts());
    EXPECT_TRUE(CommandTable[3].Secondary.Sequence.Empty());
    EXPECT_EQ(0, CommandTable[3].Secondary.Changed);
    EXPECT_EQ(0, CommandTable[3].Secondary.Conflict);
    EXPECT_EQ(kCtrlK, CommandTable[3].Primary.Sequence.Str());
    EXPECT_EQ(1, CommandTable[3].Primary.Changed);
    EXPECT_EQ(0, CommandTable[4].Secondary.Changed);
}

TEST_F(ConflictTest, LaterSlotMarkedBeforeItsSecondaryIsDropped) {
    // Slot 10's secondary still equals its primary when slot 2 is tested against it; the
    // drop at slot 10's own turn takes that mark with it.
    Set(CommandTable[10].Primary, kCtrlKb);
    Set(CommandTable[10].Secondary, kCtrlKb);
    TargetRead();
    Set(CommandTable[2].Primary, kCtrlK, true);
    EXPECT_FALSE(CheckConflicts());
    EXPECT_EQ(" P2 P10", Marks());
    EXPECT_TRUE(CommandTable[10].Secondary.Sequence.Empty());
}

TEST_F(ConflictTest, ClashesAmongUnchangedKeysAreLeftAlone) {
    Set(CommandTable[5].Primary, kCtrlK);
    Set(CommandTable[6].Primary, kCtrlKb);
    Set(CommandTable[7].Secondary, kCtrlK);
    // A secondary equal to its primary is dropped; the empty key left is no change.
    Set(CommandTable[8].Primary, kCtrlK + "q");
    Set(CommandTable[8].Secondary, kCtrlK + "q");
    TargetRead();
    CommandTable[6].Primary.Conflict = 1;  // marks of an earlier check are cleared first
    EXPECT_TRUE(CheckConflicts());
    EXPECT_EQ("", Marks());
    EXPECT_TRUE(CommandTable[8].Secondary.Sequence.Empty());
    // Another check finds nothing new either.
    EXPECT_TRUE(CheckConflicts());
}

TEST_F(ConflictTest, KeyChangedInThisRunIsTestedAfterALaterEditLeftItAlone) {
    Set(CommandTable[1].Primary, kF1);
    Set(CommandTable[2].Secondary, kCtrlKb);
    Set(CommandTable[5].Primary,
        "\x11"
        "a");
    Set(CommandTable[6].Primary,
        "\x11"
        "ab");  // a clash as read from the target
    TargetRead();
    // Slot 1 was changed by one edit and opened again without change: its flag is 0.
    Set(CommandTable[1].Primary, kCtrlK, false);
    // Slot 5 was changed and changed back: as read from the target, so not tested.
    Set(CommandTable[5].Primary,
        "\x11"
        "a",
        false);
    EXPECT_FALSE(CheckConflicts());
    EXPECT_EQ(" P1 S2", Marks());
}

TEST_F(ConflictTest, EveryClashOfAChangedKeyIsMarkedAtOnce) {
    Set(CommandTable[2].Primary, kCtrlKb);
    Set(CommandTable[40].Secondary, kCtrlK + "1");
    Set(CommandTable[62].Secondary, kCtrlK);
    TargetRead();
    Set(CommandTable[1].Primary, kCtrlK, true);
    EXPECT_FALSE(CheckConflicts());
    EXPECT_EQ(" P1 P2 S40 S62", Marks());
}

TEST_F(ConflictTest, RowOneIsBlankAfterTheCheck) {
    video::PutText("W to install keyboard, Q to quit: W", 1, 1, 0x0F);
    CheckConflicts();
    const std::uint8_t* m = pc::VideoMemory(video::VideoSegment);
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(' ', m[(col - 1) * 2]) << "column " << col;
        EXPECT_EQ(PlainAttr, m[(col - 1) * 2 + 1]) << "column " << col;
    }
}

// A back end that notes row 1 every time video memory is written.
std::vector<std::string> rowOneSeen;

void NoteRowOne() {
    const std::uint8_t* m = pc::VideoMemory(video::VideoSegment);
    std::string row;
    for (int col = 0; col < 80; ++col) row += static_cast<char>(m[col * 2]);
    if (rowOneSeen.empty() || rowOneSeen.back() != row) rowOneSeen.push_back(row);
}

const platform::Backend kWatchingBackend = {
    [](const platform::BackendOptions&, std::string&) { return true; },
    [](platform::InputKind) {},
    [](std::uint64_t) {},
    []() -> std::uint64_t { return 0; },
    [](unsigned) {},
    NoteRowOne,
    [](int) {},
    []() {},
};

TEST_F(ConflictTest, CounterRunsFrom1To63) {
    const platform::Backend& before = platform::CurrentBackend();
    platform::UseBackend(kWatchingBackend);
    rowOneSeen.clear();
    EXPECT_TRUE(CheckConflicts());  // no key changed: no pair tested, the counter runs all the same
    platform::UseBackend(before);
    std::vector<std::string> counters;
    for (const std::string& row : rowOneSeen) {
        if (row.rfind("Checking for conflicts....", 0) == 0 && row.substr(26, 1) == " " &&
            row.substr(27, 4) != "    ")
            counters.push_back(row.substr(27, 4));
    }
    ASSERT_EQ(63u, counters.size());
    for (int n = 1; n <= 63; ++n) {
        char want[8];
        std::snprintf(want, sizeof want, "%4d", n);
        EXPECT_EQ(want, counters[static_cast<std::size_t>(n - 1)]);
    }
    EXPECT_EQ(std::string(80, ' '), rowOneSeen.back());
}

}  // namespace
