// Direct video writes: cell addressing, no clipping within video memory, cells past its
// end dropped, attribute-only writes, block copies and the retrace wait.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pcinternal.h"
#include "video.h"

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

// Both video memories and the mode byte beside them, to show what a write touched.
struct Machine {
    std::vector<std::uint8_t> colour, mono;
    std::uint8_t mode;
    static Machine Now() {
        const std::uint8_t* c = pc::VideoMemory(pc::kColourSegment);
        const std::uint8_t* m = pc::VideoMemory(pc::kMonoSegment);
        return {{c, c + pc::kVideoBytes}, {m, m + pc::kVideoBytes}, pc::VideoMode()};
    }
};

// Where two states part, or "" when they agree.
std::string Difference(const Machine& got, const Machine& want) {
    if (got.mode != want.mode) return "mode byte " + std::to_string(got.mode);
    for (std::size_t i = 0; i < pc::kVideoBytes; ++i) {
        if (got.colour[i] != want.colour[i]) return "B800h offset " + std::to_string(i);
        if (got.mono[i] != want.mono[i]) return "B000h offset " + std::to_string(i);
    }
    return {};
}

// A cell of the memory of `segment` given by its byte offset.
void SetCell(Machine& m, std::uint16_t segment, int offset, char ch, std::uint8_t attr) {
    auto& memory = segment == pc::kMonoSegment ? m.mono : m.colour;
    memory[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(ch);
    memory[static_cast<std::size_t>(offset) + 1] = attr;
}

// Writes whose cells lie partly or wholly past the 4000 bytes of video memory: only the
// cells inside are stored, and nothing beside the memory changes (in mode 7 the PC's own
// mode byte follows the monochrome memory).  Offsets are 16-bit, so row 411 lands on
// offset 64, and the cell after offset 65534 is offset 0.
TEST_F(VideoTest, CellsPastTheEndOfVideoMemoryAreDropped) {
    struct Case {
        const char* what;
        std::uint16_t segment, row, column;
        const char* text;
        std::vector<std::pair<int, char>> stored;  // byte offset, character
    };
    const Case cases[] = {
        {"mono, one row below the screen", pc::kMonoSegment, 26, 1, "\x03", {}},
        {"colour, one row below the screen", pc::kColourSegment, 26, 1, "abc", {}},
        {"mono, far below", pc::kMonoSegment, 300, 7, "abcdefgh", {}},
        {"colour, far below", pc::kColourSegment, 100, 1, "abcdefgh", {}},
        {"the last cell", pc::kMonoSegment, 25, 80, "xyz", {{3998, 'x'}}},
        {"a run across the end", pc::kColourSegment, 25, 79, "xyz", {{3996, 'x'}, {3998, 'y'}}},
        {"row 411 wraps to cell 33", pc::kMonoSegment, 411, 1, "w", {{64, 'w'}}},
        {"a run across the segment's end", pc::kColourSegment, 410, 47, "abc", {{0, 'c'}}},
    };
    for (std::uint8_t mode : {3, 7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            pc::Reset(mode, mode == 7 ? pc::Adapter::Mda : pc::Adapter::Vga);
            video::VideoSegment = c.segment;
            Machine expected = Machine::Now();
            for (auto [offset, ch] : c.stored) SetCell(expected, c.segment, offset, ch, 0x1F);
            video::PutText(c.text, c.row, c.column, 0x1F);
            EXPECT_EQ("", Difference(Machine::Now(), expected));

            // The attribute write takes the same cells.
            pc::Reset(mode, mode == 7 ? pc::Adapter::Mda : pc::Adapter::Vga);
            expected = Machine::Now();
            for (auto [offset, ch] : c.stored) SetCell(expected, c.segment, offset, ' ', 0x4E);
            video::PutAttr(static_cast<std::uint16_t>(std::string_view(c.text).size()), c.row,
                           c.column, 0x4E);
            EXPECT_EQ("", Difference(Machine::Now(), expected));
        }
    }
}

// The copies move only the words that lie in video memory, in both directions; a
// video-side address outside both memories moves nothing.
TEST_F(VideoTest, CopiesStopAtTheEndOfVideoMemory) {
    for (std::uint8_t snow : {0, 1}) {
        SCOPED_TRACE("snow check " + std::to_string(snow));
        SetUp();
        video::SnowCheck = snow;
        std::uint8_t* mono = pc::VideoMemory(pc::kMonoSegment);
        const std::uint8_t image[6] = {'a', 1, 'b', 2, 'c', 3};
        Machine expected = Machine::Now();
        SetCell(expected, pc::kMonoSegment, 3998, 'a', 1);
        video::BufferToScreen(image, mono + 3998, 3);
        EXPECT_EQ("", Difference(Machine::Now(), expected));

        std::uint8_t back[6] = {9, 9, 9, 9, 9, 9};
        video::ScreenToBuffer(mono + 3998, back, 3);
        EXPECT_EQ((std::vector<std::uint8_t>{'a', 1, 9, 9, 9, 9}),
                  std::vector<std::uint8_t>(back, back + 6));

        std::uint8_t elsewhere[6] = {7, 7, 7, 7, 7, 7};
        video::BufferToScreen(image, elsewhere, 3);
        video::ScreenToBuffer(elsewhere, back, 3);
        EXPECT_EQ(std::vector<std::uint8_t>(6, 7), std::vector<std::uint8_t>(elsewhere, elsewhere + 6));
        EXPECT_EQ((std::vector<std::uint8_t>{'a', 1, 9, 9, 9, 9}),
                  std::vector<std::uint8_t>(back, back + 6));
    }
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
