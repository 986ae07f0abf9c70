// Screen buffers, boxes and windows: off-screen images of the 80 x 25 screen, whole-screen
// save and restore, frames, shadowed and exploding boxes, fills and centred text.
#include "screen.h"

#include <algorithm>
#include <array>

#include "console.h"
#include "dos.h"
#include "pc.h"
#include "video.h"

std::uint8_t* ScreenBuffers[kScreenBufferSlots] = {};
std::uint16_t ScreenMode = 3;
std::uint16_t ExplodeDelay = 0;

namespace {

constexpr int kColumns = pc::kColumns;
constexpr int kRows = pc::kRows;
constexpr int kImageBytes = pc::kVideoBytes;
constexpr std::uint16_t kStartExplodeDelay = 4000;
constexpr std::uint8_t kMonoMode = 7;

struct FrameSet {
    std::uint8_t Horizontal, Vertical, UpperLeft, UpperRight, LowerLeft, LowerRight;
};

// Frame types 1 to 5, one entry a type.
constexpr std::array<FrameSet, 5> kFrameSets = {{
    {196, 179, 218, 191, 192, 217},  // 1 single
    {205, 186, 201, 187, 200, 188},  // 2 double
    {205, 179, 213, 184, 212, 190},  // 3 double horizontal, single vertical
    {196, 186, 214, 183, 211, 189},  // 4 single horizontal, double vertical
    {219, 219, 219, 219, 219, 219},  // 5 solid: buffer frames only
}};
constexpr int kScreenFrameTypes = 4;
constexpr int kStartFrameType = 3;

bool KnownFrame(int type, int last) { return type >= 1 && type <= last; }

// The kit takes its six characters as vertical, horizontal, lower right, upper right,
// lower left, upper left.
void SelectFrame(int type) {
    const FrameSet& f = kFrameSets[static_cast<std::size_t>(type - 1)];
    const char six[6] = {static_cast<char>(f.Vertical),   static_cast<char>(f.Horizontal),
                         static_cast<char>(f.LowerRight), static_cast<char>(f.UpperRight),
                         static_cast<char>(f.LowerLeft),  static_cast<char>(f.UpperLeft)};
    con::SelectFrameChars(std::string_view(six, 6));
}

std::uint8_t* ShownVideoMemory() {
    return pc::VideoMemory(ScreenMode == kMonoMode ? pc::kMonoSegment : pc::kColourSegment);
}

std::uint8_t* Buffer(int id) {
    return id >= 0 && id < kScreenBufferSlots ? ScreenBuffers[id] : nullptr;
}

int CellOffset(int column, int row) { return ((row - 1) * kColumns + (column - 1)) * 2; }

// A fill outside the screen is cut to it, so that no fill reaches memory beside the image.
bool ClipToScreen(int& left, int& top, int& right, int& bottom) {
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, kColumns);
    bottom = std::min(bottom, kRows);
    return left <= right && top <= bottom;
}

// One row of `width` cells, each the character and the attribute.
std::array<std::uint8_t, kColumns * 2> RowImage(int width, std::uint8_t attr, std::uint8_t ch) {
    std::array<std::uint8_t, kColumns * 2> image{};
    for (int i = 0; i < width; ++i) {
        image[static_cast<std::size_t>(2 * i)] = ch;
        image[static_cast<std::size_t>(2 * i + 1)] = attr;
    }
    return image;
}

// Fills a rectangle of the screen (id < 0) or of a buffer, one row image copied per row.
void Fill(int id, int left, int top, int right, int bottom, std::uint8_t attr, std::uint8_t ch) {
    std::uint8_t* buffer = Buffer(id);
    if (id >= 0 && !buffer) return;
    if (!ClipToScreen(left, top, right, bottom)) return;
    int width = right - left + 1;
    auto image = RowImage(width, attr, ch);
    for (int row = top; row <= bottom; ++row) {
        int offset = CellOffset(left, row);
        if (buffer) std::copy_n(image.data(), 2 * width, buffer + offset);
        else
            video::BufferToScreen(image.data(), ShownVideoMemory() + offset,
                                  static_cast<std::uint16_t>(width));
    }
}

void PutBufferChar(std::uint8_t* buffer, int offset, std::uint8_t ch, std::uint8_t attr) {
    if (offset < 0 || offset + 1 >= kImageBytes) return;
    buffer[offset] = ch;
    buffer[offset + 1] = attr;
}

// The shadow's foreground is the box's background, blink bit included; its background 0.
std::uint8_t ShadowAttr(std::uint8_t boxAttr) { return static_cast<std::uint8_t>(boxAttr / 16); }

}  // namespace

void StartScreenBuffers() {
    ExplodeDelay = kStartExplodeDelay;
    SelectFrame(kStartFrameType);
}

void InitScreenBuffers(int n) {
    n = std::min(n, kScreenBufferSlots - 1);
    for (int id = 0; id <= n; ++id)
        ScreenBuffers[id] = static_cast<std::uint8_t*>(dos::GetMem(kScreenBufferBytes));
    ScreenMode = pc::BiosGetVideoMode();
}

void SetColors(std::uint8_t background, std::uint8_t foreground) {
    con::SetForeground(foreground);
    con::SetBackground(background);
}

void WriteAt(std::string_view text, int column, int row, std::uint8_t attr) {
    con::DirectWrite(text, row, column, attr);
}

// Like the screen, a buffer is not clipped: a long text runs on into the next row.  It
// stops at the end of the image.
void WriteToBuffer(int id, std::string_view text, int column, int row, std::uint8_t attr) {
    std::uint8_t* buffer = Buffer(id);
    if (!buffer) return;
    int offset = CellOffset(column, row);
    for (char c : text) {
        PutBufferChar(buffer, offset, static_cast<std::uint8_t>(c), attr);
        offset += 2;
    }
}

void DrawFrame(int left, int top, int right, int bottom, std::uint8_t attr, int frameType) {
    if (KnownFrame(frameType, kScreenFrameTypes)) SelectFrame(frameType);
    con::FrameRect(left, top, right, bottom, attr, attr, {});
}

void ClearArea(int left, int top, int right, int bottom, std::uint8_t attr) {
    pc::BiosBlankRect(attr, static_cast<std::uint8_t>(top - 1), static_cast<std::uint8_t>(left - 1),
                      static_cast<std::uint8_t>(bottom - 1), static_cast<std::uint8_t>(right - 1));
}

void FillArea(int left, int top, int right, int bottom, std::uint8_t attr, std::uint8_t ch) {
    Fill(-1, left, top, right, bottom, attr, ch);
}

void FillBufferArea(int id, int left, int top, int right, int bottom, std::uint8_t attr,
                    std::uint8_t ch) {
    if (id < 0) return;
    Fill(id, left, top, right, bottom, attr, ch);
}

bool ShadowRect(const BoxRect& box, int shadowType, BoxRect& shadow) {
    // Offsets of the shadow for types 1 to 4: columns, rows.
    constexpr std::array<std::array<int, 2>, 4> kOffsets = {{{-2, 1}, {-2, -1}, {2, 1}, {2, -1}}};
    if (shadowType < 1 || shadowType > 4) return false;
    auto [dx, dy] = kOffsets[static_cast<std::size_t>(shadowType - 1)];
    shadow = {box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy};
    return true;
}

void ShadowBox(int left, int top, int right, int bottom, std::uint8_t attr, int frameType,
               int shadowType) {
    BoxRect s;
    if (ShadowRect({left, top, right, bottom}, shadowType, s))
        FillArea(s.Left, s.Top, s.Right, s.Bottom, ShadowAttr(attr), kShadeChar);
    FillArea(left, top, right, bottom, attr, ' ');
    DrawFrame(left, top, right, bottom, attr, frameType);
}

void SaveScreen(int id) {
    if (std::uint8_t* buffer = Buffer(id))
        video::ScreenToBuffer(ShownVideoMemory(), buffer, kImageBytes / 2);
}

void RestoreScreen(int id) {
    if (std::uint8_t* buffer = Buffer(id))
        video::BufferToScreen(buffer, ShownVideoMemory(), kImageBytes / 2);
}

// The differences are 16-bit unsigned and the column a byte, as the machine works it out.
int CenteringColumn(int left, int right, std::size_t length) {
    auto span = static_cast<std::uint16_t>(right - left);
    auto column = static_cast<std::uint16_t>(left + span / 2 - static_cast<std::uint16_t>(length / 2));
    return static_cast<std::uint8_t>(column);
}

void WriteCentered(int left, int right, int row, std::uint8_t attr, std::string_view text) {
    con::DirectWrite(text, row, CenteringColumn(left, right, text.size()), attr);
}

void WriteCenteredToBuffer(int id, int left, int right, int row, std::uint8_t attr,
                           std::string_view text) {
    WriteToBuffer(id, text, CenteringColumn(left, right, text.size()), row, attr);
}

void DrawBufferFrame(int id, int left, int top, int right, int bottom, std::uint8_t attr,
                     int frameType) {
    if (!KnownFrame(frameType, static_cast<int>(kFrameSets.size()))) return;
    const FrameSet& f = kFrameSets[static_cast<std::size_t>(frameType - 1)];
    auto put = [&](std::uint8_t ch, int column, int row) {
        const char c = static_cast<char>(ch);
        WriteToBuffer(id, std::string_view(&c, 1), column, row, attr);
    };
    put(f.UpperLeft, left, top);
    for (int c = left + 1; c <= right - 1; ++c) put(f.Horizontal, c, top);
    put(f.UpperRight, right, top);
    for (int r = top + 1; r <= bottom - 1; ++r) {
        put(f.Vertical, left, r);
        put(f.Vertical, right, r);
    }
    put(f.LowerLeft, left, bottom);
    for (int c = left + 1; c <= right - 1; ++c) put(f.Horizontal, c, bottom);
    put(f.LowerRight, right, bottom);
}

void ShadowBufferBox(int id, int left, int top, int right, int bottom, std::uint8_t attr,
                     int frameType, int shadowType) {
    BoxRect s;
    if (ShadowRect({left, top, right, bottom}, shadowType, s))
        FillBufferArea(id, s.Left, s.Top, s.Right, s.Bottom, ShadowAttr(attr), kShadeChar);
    FillBufferArea(id, left, top, right, bottom, attr, ' ');
    DrawBufferFrame(id, left, top, right, bottom, attr, frameType);
}

BoxRect ExplodeFirstFrame(const BoxRect& full) {
    BoxRect r;
    r.Right = full.Left + (full.Right - full.Left) / 2 + 2;
    r.Left = r.Right - 3;
    r.Bottom = full.Top + (full.Bottom - full.Top) / 2 + 2;
    r.Top = r.Bottom - 3;
    if (full.Right - full.Left < 3) {
        r.Left = full.Left;
        r.Right = full.Right;
    }
    if (full.Bottom - full.Top < 3) {
        r.Top = full.Top;
        r.Bottom = full.Bottom;
    }
    return r;
}

// Wide boxes grow sideways by 1, narrow ones by 2, so that the box keeps its shape; top
// and bottom always move by one row.
BoxRect ExplodeNextFrame(const BoxRect& current, const BoxRect& full) {
    int step = 2 * (full.Bottom - full.Top + 1) > full.Right - full.Left + 1 ? 2 : 1;
    BoxRect r = current;
    r.Left = full.Left + step > current.Left ? full.Left : current.Left - step;
    if (full.Top < current.Top) r.Top = current.Top - 1;
    r.Right = current.Right + step > full.Right ? full.Right : current.Right + step;
    if (current.Bottom + 1 <= full.Bottom) r.Bottom = current.Bottom + 1;
    return r;
}

void ExplodeBox(int left, int top, int right, int bottom, std::uint8_t attr, int frameType,
                int shadowType) {
    const BoxRect full{left, top, right, bottom};
    BoxRect r = ExplodeFirstFrame(full);
    do {
        DrawFrame(r.Left, r.Top, r.Right, r.Bottom, attr, frameType);
        if (r.Right - r.Left >= 2 && r.Bottom - r.Top >= 2)
            ClearArea(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1, attr);
        r = ExplodeNextFrame(r, full);
        if (ExplodeDelay >= 1) con::DelayLoop(ExplodeDelay);
    } while (!(r == full));
    ShadowBox(left, top, right, bottom, attr, frameType, shadowType);
}
