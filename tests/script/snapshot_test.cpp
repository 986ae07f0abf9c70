// Snapshots of the screen, byte for byte against a golden text kept beside the test.
#include "snapshot.h"

#include <gtest/gtest.h>

#include "console.h"
#include "consolehost.h"
#include "golden.h"
#include "pcinternal.h"
#include "progrun.h"

namespace {

// A small screen: text in two colours, a frame, the graphic and blank codes (0, 1, 255),
// a blinking cell at the far corner.
void DrawFixture() {
    // The screen is shared by the tests in this program, so both resets come first; otherwise the
    // result would depend on which test ran before.
    pc::Reset(3, pc::Adapter::Vga);
    platform::ResetConsole();
    con::DirectWrite("Quillane", 1, 1, 0x1E);
    // The explicit length of 5 keeps the leading zero byte, which would otherwise end the string
    // at once.
    con::DirectWrite(std::string("\x00\x01\xFF\xB0\xDB", 5), 2, 1, 0x07);
    con::SelectFrameChars("\xB3\xC4\xD9\xBF\xC0\xDA");
    // The frame spans columns 1 to 6 and rows 3 to 5. Its title starts at column 3 and has its own
    // attribute, 0x4E, against 0x4F for the lines.
    con::FrameRect(1, 3, 6, 5, 0x4F, 0x4E, "ok");
    con::DirectWrite("\x84", 25, 80, 0x8C);
    con::CursorTo(12, 4);
    con::HiddenCursor();
}

TEST(Snapshot, MatchesTheGoldenTextByteForByte) {
    DrawFixture();
    golden::Expect(snapshot::Take("dump 1"), GOLDEN_DIR "/snapshot.txt");
}

TEST(Snapshot, ParsesBackIntoRowsAndAttributes) {
    DrawFixture();
    std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(snapshot::Take("exit 0"));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].label, "exit 0");
    EXPECT_EQ(shots[0].header, "mode 3 cursor 12,4 hidden");
    EXPECT_EQ(shots[0].Text(3, 1, 6), "┌─ok─┐");
    EXPECT_EQ(shots[0].Text(25, 80, 1), "ä");
    EXPECT_EQ(shots[0].Attr(25, 80), 0x8C);
    EXPECT_EQ(shots[0].Attr(3, 3), 0x4E);
}

TEST(Snapshot, ShapeNames) {
    EXPECT_EQ(snapshot::ShapeName(0x0607), "underline");
    EXPECT_EQ(snapshot::ShapeName(0x0007), "block");
    EXPECT_EQ(snapshot::ShapeName(0x2000), "hidden");
    // The 0x20 bit in the high byte hides the cursor whatever the other bits say.
    EXPECT_EQ(snapshot::ShapeName(0x2607), "hidden");
    EXPECT_EQ(snapshot::ShapeName(0x0B0C), "custom 0b0c");
}

TEST(Snapshot, ShowsTheMonochromeMemoryInMode7) {
    pc::Reset(7, pc::Adapter::Mda);
    // Different letters go into the two memories, so the text read back shows which one was used.
    pc::VideoMemory(pc::kMonoSegment)[0] = 'M';
    pc::VideoMemory(pc::kColourSegment)[0] = 'C';
    std::vector<progtest::Snapshot> shots = progtest::ParseSnapshots(snapshot::Take("dump 2"));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].header, "mode 7 cursor 1,1 underline");
    EXPECT_EQ(shots[0].Text(1, 1, 1), "M");
}

}  // namespace
