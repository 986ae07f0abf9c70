// Direct video writes: cell addressing, no clipping within video memory, attribute-only
// writes, block copies and the retrace wait.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc.h"
#include "video/video.h"

namespace {

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::Reset(3, pc::Adapter::Vga);
        video::VideoSegment = pc::kColourSegment;
        video::ScreenColumns = 80;
        video::SnowCheck = 0;
    }
    static const std::uint8_t* Cell(int row, int col) {
        return pc::VideoMemory(pc::kColourSegment) + ((row - 1) * 80 + (col - 1)) * 2;
    }
};

TEST_F(VideoTest, EmptyTextAndZeroCountsTouchNothing) {
    std::uint8_t before[pc::kVideoBytes];
    std::memcpy(before, pc::VideoMemory(pc::kColourSegment), sizeof before);
    video::PutText("", 5, 5, 0x4F);
    video::PutAttr(0, 5, 5, 0x4F);
    std::uint8_t buf[4] = {'x', 1, 'y', 2};
    video::BufferToScreen(buf, pc::VideoMemory(pc::kColourSegment), 0);
    EXPECT_EQ(0, std::memcmp(before, pc::VideoMemory(pc::kColourSegment), sizeof before));
}

TEST_F(VideoTest, TextRunsOnIntoTheNextRow) {
    video::PutText("abc", 1, 79, 0x1F);
    EXPECT_EQ('a', Cell(1, 79)[0]);
    EXPECT_EQ('b', Cell(1, 80)[0]);
    EXPECT_EQ('c', Cell(2, 1)[0]);
    EXPECT_EQ(0x1F, Cell(2, 1)[1]);
    EXPECT_EQ(' ', Cell(2, 2)[0]);
    EXPECT_EQ(7, Cell(2, 2)[1]);
}

TEST_F(VideoTest, AttributeWriteKeepsCharacters) {
    video::PutText("Hello", 3, 10, 0x07);
    video::PutAttr(3, 3, 11, 0x70);
    const char* expect = "Hello";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expect[i], Cell(3, 10 + i)[0]);
    EXPECT_EQ(0x07, Cell(3, 10)[1]);
    EXPECT_EQ(0x70, Cell(3, 11)[1]);
    EXPECT_EQ(0x70, Cell(3, 13)[1]);
    EXPECT_EQ(0x07, Cell(3, 14)[1]);
}

TEST_F(VideoTest, MonochromeSegmentIsItsOwnMemory) {
    video::VideoSegment = pc::kMonoSegment;
    video::PutText("M", 1, 1, 0x0F);
    EXPECT_EQ('M', pc::VideoMemory(pc::kMonoSegment)[0]);
    EXPECT_EQ(' ', Cell(1, 1)[0]);
}

TEST_F(VideoTest, WritesStopAtTheEndOfVideoMemory) {
    video::PutText("xyz", 25, 79, 0x1F);  // the third character would leave video memory
    EXPECT_EQ('x', Cell(25, 79)[0]);
    EXPECT_EQ('y', Cell(25, 80)[0]);
}

TEST_F(VideoTest, CopiesRoundTripWithAndWithoutSnowCheck) {
    for (std::uint8_t snow : {0, 1}) {
        SetUp();
        video::SnowCheck = snow;
        std::uint8_t image[pc::kVideoBytes];
        for (int i = 0; i < pc::kVideoBytes; ++i) image[i] = static_cast<std::uint8_t>(i * 7);
        video::BufferToScreen(image, pc::VideoMemory(pc::kColourSegment), 2000);
        std::uint8_t back[pc::kVideoBytes] = {};
        video::ScreenToBuffer(pc::VideoMemory(pc::kColourSegment), back, 2000);
        EXPECT_EQ(0, std::memcmp(image, back, sizeof image)) << "snow check " << int(snow);
    }
}

TEST_F(VideoTest, SnowCheckWaitsPerCellAndEndsAtOnceInVerticalRetrace) {
    video::SnowCheck = 1;
    std::uint64_t start = pc::StatusPortReads();
    video::PutText("abcd", 1, 1, 7);
    EXPECT_GE(pc::StatusPortReads() - start, 4u) << "every cell waits for a retrace";

    // Held in vertical retrace, each cell's wait is a single read: bit 0 is never awaited.
    pc::HoldVerticalRetrace(true);
    start = pc::StatusPortReads();
    video::PutText("abcd", 1, 1, 7);
    video::PutAttr(4, 2, 1, 7);
    EXPECT_EQ(8u, pc::StatusPortReads() - start);
    pc::HoldVerticalRetrace(false);

    video::SnowCheck = 0;
    start = pc::StatusPortReads();
    video::PutText("abcd", 1, 1, 7);
    EXPECT_EQ(0u, pc::StatusPortReads() - start);
}

}  // namespace
