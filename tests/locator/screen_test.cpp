// Screen buffers and boxes: centring, the exploding box's frames, shadows, and the images
// drawn into buffers.
#include <gtest/gtest.h>

#include <string>

#include "pcinternal.h"
#include "screen.h"

namespace {

TEST(CenteringTest, ColumnsOfTheScreenAndOfWindows) {
    struct Case {
        int left, right;
        std::size_t length;
        int column;
    };
    const Case cases[] = {
        {1, 80, 20, 30},  {1, 80, 5, 38},  {1, 80, 33, 24},  // the title line
        {15, 65, 17, 32},                                    // the help window's heading
        {1, 80, 0, 40},   {1, 80, 80, 0},  // too long a text starts left of the screen
        {10, 10, 1, 10},  {20, 10, 0, 15},  // right left of left: the 16-bit difference wraps, the byte stays
    };
    // Every case fits left + (right - left) / 2 - length / 2, with each half rounded down by
    // itself. The help heading gives 15 + 25 - 8 = 32; halving 50 - 17 in one step would give 31.
    // For 20 and 10 the difference wraps to 65526, its half is 32763, and 20 more is 32783, whose
    // low byte is 15.
    for (const Case& c : cases)
        EXPECT_EQ(CenteringColumn(c.left, c.right, c.length), c.column)
            << c.left << ".." << c.right << " length " << c.length;
}

// Collects the frames drawn before the full box. The full box is left out, except when the first
// frame already has that size: the body runs once before the test, so the list is never empty. The
// limit of 1000 ends the loop if the frames never arrive at the full size.
std::vector<BoxRect> Frames(const BoxRect& full) {
    std::vector<BoxRect> frames;
    BoxRect r = ExplodeFirstFrame(full);
    do {
        frames.push_back(r);
        r = ExplodeNextFrame(r, full);
    } while (!(r == full) && frames.size() < 1000);
    return frames;
}

TEST(ExplodeTest, ResultsWindowGrowsInThirtyEightFrames) {
    auto frames = Frames({1, 3, 80, 23});
    ASSERT_EQ(frames.size(), 38u);
    // Each step moves every side outward by one. The left side goes from 39 to 2 in 37 steps,
    // which makes 38 frames, and the next step would be the full window.
    EXPECT_EQ(frames.front(), (BoxRect{39, 12, 42, 15}));
    EXPECT_EQ(frames.back(), (BoxRect{2, 3, 79, 23}));
    EXPECT_EQ(frames[1], (BoxRect{38, 11, 43, 16}));
    // The rows stop growing at the window's edges while the columns go on.
    EXPECT_EQ(frames[20], (BoxRect{19, 3, 62, 23}));
}

TEST(ExplodeTest, NarrowBoxesGrowTwoColumnsAStep) {
    auto frames = Frames({30, 5, 50, 20});  // 2 x 16 rows is more than 21 columns
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[0], (BoxRect{39, 11, 42, 14}));
    EXPECT_EQ(frames[1], (BoxRect{37, 10, 44, 15}));
    // Two columns a step do not divide evenly into this box: from 39 the left side comes to 31 and
    // would then pass the edge at 30, so it has to be held there.
    for (const BoxRect& f : frames) {
        EXPECT_GE(f.Left, 30);
        EXPECT_LE(f.Right, 50);
        EXPECT_GE(f.Top, 5);
        EXPECT_LE(f.Bottom, 20);
    }
}

TEST(ExplodeTest, SmallBoxesDrawOneFrameAtFullSize) {
    const BoxRect boxes[] = {{10, 10, 12, 12}, {5, 5, 5, 5}, {1, 1, 3, 2}};
    for (const BoxRect& b : boxes) {
        auto frames = Frames(b);
        // A single frame also means that the step after a full-size frame gives the full size
        // again; otherwise Frames would go on collecting.
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], b);
    }
}

TEST(ExplodeTest, ABoxSmallInOneDirectionGrowsInTheOther) {
    auto frames = Frames({10, 8, 40, 9});
    ASSERT_GT(frames.size(), 1u);
    for (const BoxRect& f : frames) {
        EXPECT_EQ(f.Top, 8);
        EXPECT_EQ(f.Bottom, 9);
    }
    EXPECT_EQ(frames.size(), 14u);  // columns 24..27 out to 11..40, one column a side
    // Thirteen steps bring the right side from 27 to its edge at 40 but the left only from 24 to
    // 11, one column short of the full box.
    EXPECT_EQ(frames.back(), (BoxRect{11, 8, 40, 9}));
}

TEST(ShadowTest, FourPlacesAndNone) {
    const BoxRect box{10, 6, 70, 17};
    // The shadow is the box moved two columns sideways and one row up or down. Type 1 goes left
    // and down: 10 - 2 = 8 and 6 + 1 = 7. Other types give no shadow and return false.
    const std::pair<int, BoxRect> cases[] = {
        {1, {8, 7, 68, 18}},
        {2, {8, 5, 68, 16}},
        {3, {12, 7, 72, 18}},
        {4, {12, 5, 72, 16}},
    };
    for (auto [type, expect] : cases) {
        BoxRect s;
        ASSERT_TRUE(ShadowRect(box, type, s)) << type;
        EXPECT_EQ(s, expect) << type;
    }
    BoxRect s;
    for (int type : {0, 5, -1, 255}) EXPECT_FALSE(ShadowRect(box, type, s)) << type;
}

class BufferTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the buffers keep what earlier tests drew. A test that
    // depends on the background fills it first.
    static void SetUpTestSuite() {
        pc::Reset(3, pc::Adapter::Vga);
        InitScreenBuffers(2);
    }
    static int Char(int id, int col, int row) {
        // Columns and rows count from 1, and a cell is two bytes, character then attribute. Column
        // 80 of row 25 is at offset 3998, its attribute at 3999.
        return ScreenBuffers[id][((row - 1) * 80 + col - 1) * 2];
    }
    static int Attr(int id, int col, int row) {
        return ScreenBuffers[id][((row - 1) * 80 + col - 1) * 2 + 1];
    }
    static std::string Row(int id, int row, int col, int count) {
        std::string s;
        for (int c = col; c < col + count; ++c) s += static_cast<char>(Char(id, c, row));
        return s;
    }
};

// Buffer 2 is left alone by the other tests of the suite.
TEST_F(BufferTest, NewBuffersAreZeroAndOnlyTheAskedOnesExist) {
    // These must be assertions that stop the test, since the next line reads through the pointer.
    for (int id = 0; id <= 2; ++id) ASSERT_NE(ScreenBuffers[id], nullptr);
    for (int i = 0; i < kScreenBufferBytes; ++i) ASSERT_EQ(ScreenBuffers[2][i], 0) << i;
    for (int id = 3; id < kScreenBufferSlots; ++id) EXPECT_EQ(ScreenBuffers[id], nullptr);
    EXPECT_EQ(ScreenMode, 3);
}

TEST_F(BufferTest, TextRunsOnIntoTheNextRowAndStopsAtTheImagesEnd) {
    WriteToBuffer(0, "abc", 79, 1, 0x1F);
    EXPECT_EQ(Row(0, 1, 79, 2), "ab");
    EXPECT_EQ(Char(0, 1, 2), 'c');
    EXPECT_EQ(Attr(0, 1, 2), 0x1F);
    // The image is 80 x 25 x 2 = 4000 bytes. "x" and "y" go to offsets 3996 and 3998; "z" would go
    // to 4000, past the last cell, and is dropped.
    WriteToBuffer(0, "xyz", 79, 25, 0x2E);
    EXPECT_EQ(Row(0, 25, 79, 2), "xy");
    EXPECT_EQ(ScreenBuffers[0][4000], 0) << "the spare byte stays untouched";
}

TEST_F(BufferTest, FillsCoverExactlyTheirRectangle) {
    FillBufferArea(1, 1, 1, 80, 25, 0x0F, ' ');
    FillBufferArea(1, 5, 3, 7, 4, 0x03, kShadeChar);
    // The loops take in one cell beyond the rectangle on every side, so a fill one row or column
    // too large is caught as well.
    for (int row = 2; row <= 5; ++row)
        for (int col = 4; col <= 8; ++col) {
            bool inside = row >= 3 && row <= 4 && col >= 5 && col <= 7;
            EXPECT_EQ(Char(1, col, row), inside ? kShadeChar : ' ') << col << "," << row;
            EXPECT_EQ(Attr(1, col, row), inside ? 0x03 : 0x0F) << col << "," << row;
        }
    FillBufferArea(1, 10, 9, 10, 8, 0x70, 'X');  // bottom above top: nothing
    EXPECT_EQ(Char(1, 10, 8), ' ');
    FillBufferArea(1, 10, 8, 10, 8, 0x70, 'X');  // one cell
    EXPECT_EQ(Char(1, 10, 8), 'X');
    EXPECT_EQ(Char(1, 11, 8), ' ');
}

TEST_F(BufferTest, ShadowedBoxWithItsFrame) {
    FillBufferArea(1, 1, 1, 80, 25, 0x07, '.');
    // The shadow's rectangle is columns 8 to 68, rows 7 to 18, and lies mostly under the box. The
    // box has to win where they overlap, so only columns 8 and 9 and row 18 show shade.
    ShadowBufferBox(1, 10, 6, 70, 17, 0x1F, 2, 1);
    // Frame type 2 in the box attribute, cleared inside.
    EXPECT_EQ(Char(1, 10, 6), 201);
    EXPECT_EQ(Char(1, 70, 6), 187);
    EXPECT_EQ(Char(1, 10, 17), 200);
    EXPECT_EQ(Char(1, 70, 17), 188);
    EXPECT_EQ(Char(1, 40, 6), 205);
    EXPECT_EQ(Char(1, 10, 12), 186);
    EXPECT_EQ(Char(1, 40, 12), ' ');
    EXPECT_EQ(Attr(1, 40, 12), 0x1F);
    // Shadow type 1: two columns left and one row down, the box's background as colour.
    EXPECT_EQ(Char(1, 8, 7), kShadeChar);
    // The high half of 0x1F, the blue background, becomes the foreground on black.
    EXPECT_EQ(Attr(1, 8, 7), 0x01);
    EXPECT_EQ(Char(1, 9, 18), kShadeChar);
    EXPECT_EQ(Char(1, 68, 18), kShadeChar);
    EXPECT_EQ(Char(1, 69, 18), '.');
    EXPECT_EQ(Char(1, 8, 6), '.');
    EXPECT_EQ(Char(1, 71, 7), '.');
}

TEST_F(BufferTest, SolidFramesAndUnknownTypes) {
    FillBufferArea(0, 1, 1, 80, 25, 0x07, ' ');
    DrawBufferFrame(0, 2, 2, 6, 4, 0x4F, 5);
    EXPECT_EQ(Row(0, 2, 2, 5), std::string(5, '\xDB'));
    EXPECT_EQ(Row(0, 3, 2, 5), "\xDB   \xDB");
    EXPECT_EQ(Row(0, 4, 2, 5), std::string(5, '\xDB'));
    // Type 6 is not a frame type, and no frame character appears in its top row.
    DrawBufferFrame(0, 20, 2, 24, 4, 0x4F, 6);
    EXPECT_EQ(Row(0, 2, 20, 5), "     ");
}

TEST_F(BufferTest, EveryBufferFrameTypeHasItsCorners) {
    // Corners upper left, upper right, lower left, lower right, and the two lines.
    const int sets[4][6] = {
        {218, 191, 192, 217, 196, 179},
        {201, 187, 200, 188, 205, 186},
        {213, 184, 212, 190, 205, 179},
        {214, 183, 211, 189, 196, 186},
    };
    for (int type = 1; type <= 4; ++type) {
        DrawBufferFrame(0, 30, 10, 33, 12, 0x07, type);
        // Types count from 1, the table from 0. Types 1 and 2 are all single and all double lines;
        // type 3 has double horizontals with single verticals, and type 4 the reverse.
        const int* s = sets[type - 1];
        EXPECT_EQ(Char(0, 30, 10), s[0]) << type;
        EXPECT_EQ(Char(0, 33, 10), s[1]) << type;
        EXPECT_EQ(Char(0, 30, 12), s[2]) << type;
        EXPECT_EQ(Char(0, 33, 12), s[3]) << type;
        EXPECT_EQ(Char(0, 31, 12), s[4]) << type;
        EXPECT_EQ(Char(0, 33, 11), s[5]) << type;
    }
}

TEST_F(BufferTest, CentredTextInABuffer) {
    FillBufferArea(0, 1, 1, 80, 1, 0x07, ' ');
    WriteCenteredToBuffer(0, 1, 80, 1, 0x0F, "Quillane, Version 2.00 - Pellomar");
    // The text has 33 characters, so it starts at 1 + 39 - 16 = 24, as in the title line's case of
    // the centring test.
    EXPECT_EQ(Row(0, 1, 24, 8), "Quillane");
    EXPECT_EQ(Char(0, 23, 1), ' ');
}

}  // namespace
