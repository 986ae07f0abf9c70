// Screen buffers, boxes and windows: off-screen images of the 80 x 25 screen, whole-screen
// save and restore, frames, shadowed and exploding boxes, fills and centred text.
// Coordinates count from 1; a rectangle is left column, top row, right column, bottom row.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kScreenBufferSlots = 21;    // ids 0 to 20
constexpr int kScreenBufferBytes = 4001;  // one screen image of 4000 bytes, and one spare
constexpr std::uint8_t kShadeChar = 177;  // the shadow and desktop pattern

// Slot id holds a 4001-byte heap block once InitScreenBuffers allocated it, else null.
extern std::uint8_t* ScreenBuffers[kScreenBufferSlots];
// BIOS video mode read by InitScreenBuffers: 7 means video memory at B000h, else B800h.
extern std::uint16_t ScreenMode;
// Count of the empty loop that paces each frame of ExplodeBox.
extern std::uint16_t ExplodeDelay;

// The module's start-up: ExplodeDelay := 4000, the kit's frame set the type-3 one.
void StartScreenBuffers();

// Allocates buffers 0 to n (n above 20 counts as 20, below 0 none), each zero-filled,
// then reads the video mode into ScreenMode.  Called once, before the rest of this module.
void InitScreenBuffers(int n);

void SetColors(std::uint8_t background, std::uint8_t foreground);
void WriteAt(std::string_view text, int column, int row, std::uint8_t attr);
void WriteToBuffer(int id, std::string_view text, int column, int row, std::uint8_t attr);
// Frame types 1 to 4 select their line set; another type draws with the set selected last.
void DrawFrame(int left, int top, int right, int bottom, std::uint8_t attr, int frameType);
void ClearArea(int left, int top, int right, int bottom, std::uint8_t attr);
void FillArea(int left, int top, int right, int bottom, std::uint8_t attr, std::uint8_t ch);
void FillBufferArea(int id, int left, int top, int right, int bottom, std::uint8_t attr,
                    std::uint8_t ch);
// Shadow (types 1 to 4), then the cleared box, then its frame.
void ShadowBox(int left, int top, int right, int bottom, std::uint8_t attr, int frameType,
               int shadowType);
void SaveScreen(int id);
void RestoreScreen(int id);
void WriteCentered(int left, int right, int row, std::uint8_t attr, std::string_view text);
void WriteCenteredToBuffer(int id, int left, int right, int row, std::uint8_t attr,
                           std::string_view text);
// Frame types 1 to 5 (5 is solid); any other type draws nothing.
void DrawBufferFrame(int id, int left, int top, int right, int bottom, std::uint8_t attr,
                     int frameType);
void ShadowBufferBox(int id, int left, int top, int right, int bottom, std::uint8_t attr,
                     int frameType, int shadowType);
// The box grows from its centre, one frame per ExplodeDelay pause, and ends as ShadowBox.
void ExplodeBox(int left, int top, int right, int bottom, std::uint8_t attr, int frameType,
                int shadowType);

// --- the pieces behind the operations, for their callers' tests ---
struct BoxRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const BoxRect&) const = default;
};
// First column of a text centred between two columns.
int CenteringColumn(int left, int right, std::size_t length);
// The first frame an exploding box draws, and the frame after `current`; the animation
// stops when the next frame is the full box.
BoxRect ExplodeFirstFrame(const BoxRect& full);
BoxRect ExplodeNextFrame(const BoxRect& current, const BoxRect& full);
// The shadow rectangle of a box, or false for a type without a shadow.
bool ShadowRect(const BoxRect& box, int shadowType, BoxRect& shadow);
