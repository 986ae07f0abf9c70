// Direct video writes, with the retrace wait that keeps a CGA free of snow.
#include "video/video.h"

#include <cstring>

#include "platform/pc.h"

namespace video {

std::uint16_t VideoSegment = pc::kColourSegment;
std::uint16_t ScreenColumns = 80;
std::uint8_t SnowCheck = 0;

namespace {

// Waits for a moment when one cell may be touched without snow: a vertical retrace at
// once, otherwise the start of the next horizontal retrace.  A horizontal retrace already
// under way is let pass, since it may end in the middle of the access.
void WaitRetrace() {
    for (;;) {
        std::uint8_t status = pc::PortIn(pc::kStatusPort);
        if (status & pc::kStatusVertical) return;
        if (!(status & pc::kStatusHorizontal)) break;
    }
    while (!(pc::PortIn(pc::kStatusPort) & pc::kStatusHorizontal)) {
    }
}

std::uint8_t* CellAddress(std::uint16_t row, std::uint16_t column) {
    // The product is a 16-bit unsigned multiplication, as the machine code does it.
    auto cell = static_cast<std::uint16_t>((row - 1) * ScreenColumns + (column - 1));
    auto offset = static_cast<std::uint16_t>(cell * 2);
    return pc::VideoMemory(VideoSegment) + offset;
}

// Past the end of video memory the operations stop: a write there would land in memory
// the program does not own.  Memory outside video memory is the caller's to size.
std::size_t Clip(const std::uint8_t* p, std::size_t count) {
    for (std::uint16_t seg : {pc::kColourSegment, pc::kMonoSegment}) {
        const std::uint8_t* m = pc::VideoMemory(seg);
        if (p >= m && p < m + pc::kVideoBytes) {
            std::size_t room = static_cast<std::size_t>(m + pc::kVideoBytes - p) / 2;
            return count < room ? count : room;
        }
    }
    return count;
}

}  // namespace

void PutText(std::string_view text, std::uint16_t row, std::uint16_t column, std::uint8_t attr) {
    std::uint8_t* cell = CellAddress(row, column);
    std::size_t n = Clip(cell, text.size());
    for (std::size_t i = 0; i < n; ++i, cell += 2) {
        if (SnowCheck & 1) WaitRetrace();
        cell[0] = static_cast<std::uint8_t>(text[i]);
        cell[1] = attr;
    }
    if (n != 0) pc::VideoWritten();
}

void PutAttr(std::uint16_t count, std::uint16_t row, std::uint16_t column, std::uint8_t attr) {
    std::uint8_t* cell = CellAddress(row, column);
    std::size_t n = Clip(cell, count);
    for (std::size_t i = 0; i < n; ++i, cell += 2) {
        if (SnowCheck == 1) WaitRetrace();
        cell[1] = attr;
    }
    if (n != 0) pc::VideoWritten();
}

namespace {

// One word at a time after a retrace wait, or one block move; `video` is the side in
// video memory, which bounds the count.
void CopyWords(const std::uint8_t* source, std::uint8_t* destination, const std::uint8_t* video,
               std::uint16_t count) {
    std::size_t n = Clip(video, count);
    if (SnowCheck & 1) {
        for (std::size_t i = 0; i < n; ++i) {
            WaitRetrace();
            std::memcpy(destination + 2 * i, source + 2 * i, 2);
        }
    } else {
        std::memmove(destination, source, n * 2);
    }
}

}  // namespace

void BufferToScreen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count) {
    CopyWords(source, destination, destination, count);
    if (count != 0) pc::VideoWritten();
}

void ScreenToBuffer(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count) {
    CopyWords(source, destination, source, count);
}

void SetCursorShape(std::uint16_t shape) { pc::BiosSetCursorShape(shape); }

}  // namespace video
