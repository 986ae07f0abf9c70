// Direct video writes, with the retrace wait that keeps a CGA free of snow.
#include "video.h"

#include <cstring>

#include "pc.h"

namespace video {

std::uint16_t VideoSegment = pc::kColourSegment;
std::uint16_t ScreenColumns = 80;
std::uint8_t SnowCheck = 0;

namespace {

// Whether each access waits for a retrace; the flag only ever holds 0 or 1.
bool AvoidingSnow() { return (SnowCheck & 1) != 0; }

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

// Byte offset of a cell within VideoSegment.  The product is a 16-bit unsigned
// multiplication, as the machine code does it, so a row far below the screen wraps round
// to the segment's start.
std::uint16_t CellOffset(std::uint16_t row, std::uint16_t column) {
    auto cell = static_cast<std::uint16_t>((row - 1) * ScreenColumns + (column - 1));
    return static_cast<std::uint16_t>(cell * 2);
}

// The emulated memory holds only the first 4000 bytes of the segment: a cell at a larger
// offset is not there, and a store to it is dropped.  The offset steps on in 16 bits, so a
// run that passes the segment's end goes on at its start, as on the machine.
std::uint8_t* CellAt(std::uint16_t start, std::size_t index) {
    auto offset = static_cast<std::uint16_t>(start + index * 2);
    return offset < pc::kVideoBytes ? pc::VideoMemory(VideoSegment) + offset : nullptr;
}

// Cells from `video` to the end of the video memory that holds it; none when it lies in
// neither.  Addresses are compared as integers, as a pointer into a caller's buffer is
// unrelated to the PC's memories.
std::size_t CellsToEnd(const std::uint8_t* video) {
    auto at = reinterpret_cast<std::uintptr_t>(video);
    for (std::uint16_t seg : {pc::kColourSegment, pc::kMonoSegment}) {
        auto base = reinterpret_cast<std::uintptr_t>(pc::VideoMemory(seg));
        if (at >= base && at < base + pc::kVideoBytes) return (base + pc::kVideoBytes - at) / 2;
    }
    return 0;
}

}  // namespace

void PutText(std::string_view text, std::uint16_t row, std::uint16_t column, std::uint8_t attr) {
    std::uint16_t start = CellOffset(row, column);
    bool written = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AvoidingSnow()) WaitRetrace();
        if (std::uint8_t* cell = CellAt(start, i)) {
            cell[0] = static_cast<std::uint8_t>(text[i]);
            cell[1] = attr;
            written = true;
        }
    }
    if (written) pc::VideoWritten();
}

void PutAttr(std::uint16_t count, std::uint16_t row, std::uint16_t column, std::uint8_t attr) {
    std::uint16_t start = CellOffset(row, column);
    bool written = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (AvoidingSnow()) WaitRetrace();
        if (std::uint8_t* cell = CellAt(start, i)) {
            cell[1] = attr;
            written = true;
        }
    }
    if (written) pc::VideoWritten();
}

namespace {

// One word at a time after a retrace wait, or one block move.  `video` is the side in
// video memory: the words past its end are dropped, and nothing is copied when it points
// into no video memory.  The other side is the caller's to size.
std::size_t CopyWords(const std::uint8_t* source, std::uint8_t* destination,
                      const std::uint8_t* video, std::uint16_t count) {
    std::size_t room = CellsToEnd(video);
    std::size_t n = count < room ? count : room;
    if (AvoidingSnow()) {
        for (std::size_t i = 0; i < n; ++i) {
            WaitRetrace();
            std::memcpy(destination + 2 * i, source + 2 * i, 2);
        }
    } else {
        std::memmove(destination, source, n * 2);
    }
    return n;
}

}  // namespace

void BufferToScreen(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count) {
    if (CopyWords(source, destination, destination, count) != 0) pc::VideoWritten();
}

void ScreenToBuffer(const std::uint8_t* source, std::uint8_t* destination, std::uint16_t count) {
    CopyWords(source, destination, source, count);
}

void SetCursorShape(std::uint16_t shape) { pc::BiosSetCursorShape(shape); }

}  // namespace video
