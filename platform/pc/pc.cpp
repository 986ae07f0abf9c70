// The emulated PC: two video memories, the BIOS video services, the adapter status port,
// the shift flags and the keyboard buffer that the console back end fills.
#include "pchost.h"

#include <cstring>

#include "backend.h"

namespace pc {
namespace {

constexpr std::uint8_t kBlankAttr = 0x07;
constexpr int kKeyBufferWords = 16;  // the BIOS ring holds 15 keys; one slot stays free
// Every this many reads of 3DAh the adapter is in its vertical retrace.
constexpr std::uint64_t kVerticalEvery = 64;

struct PcState {
    std::uint8_t colour[kVideoBytes] = {};
    std::uint8_t mono[kVideoBytes] = {};
    std::uint8_t mode = 3;
    Adapter adapter = Adapter::Vga;
    int cursorCol = 1, cursorRow = 1;
    std::uint16_t cursorShape = kCursorUnderline;
    bool holdVertical = false;
    std::uint64_t statusReads = 0;
    std::uint8_t shiftFlags = 0;
    std::uint16_t keys[kKeyBufferWords] = {};
    int keyHead = 0, keyTail = 0;
};
PcState pcs;

void Blank(std::uint8_t* memory) {
    for (int i = 0; i < kVideoBytes; i += 2) {
        memory[i] = ' ';
        memory[i + 1] = kBlankAttr;
    }
}

}  // namespace

void Reset(std::uint8_t mode, Adapter adapter) {
    pcs = PcState{};
    Blank(pcs.colour);
    Blank(pcs.mono);
    pcs.mode = mode;
    pcs.adapter = adapter;
}

std::uint8_t* VideoMemory(std::uint16_t segment) {
    return segment == kMonoSegment ? pcs.mono : pcs.colour;
}

void VideoWritten() {
    platform::ServicePoint();
    platform::NoteActivity();
    platform::CurrentBackend().Touched();
}

std::uint16_t ShownSegment() { return pcs.mode == 7 ? kMonoSegment : kColourSegment; }
std::uint8_t* ShownMemory() { return VideoMemory(ShownSegment()); }

std::uint8_t VideoMode() { return pcs.mode; }

std::uint8_t BiosGetVideoMode() {
    platform::ServicePoint();
    platform::NoteActivity();
    return pcs.mode;
}

// As the BIOS does, a mode set blanks the screen it shows and homes the cursor.
void BiosSetVideoMode(std::uint8_t mode) {
    pcs.mode = mode;
    Blank(ShownMemory());
    pcs.cursorCol = 1;
    pcs.cursorRow = 1;
    pcs.cursorShape = kCursorUnderline;
    VideoWritten();
}

// Rows and columns beyond the screen are cut to it, as the BIOS limits them to the mode's
// size; a rectangle whose corners are crossed blanks nothing.
void BiosBlankRect(std::uint8_t attr, std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                   std::uint8_t right) {
    int lastRow = bottom < kRows ? bottom : kRows - 1;
    int lastCol = right < kColumns ? right : kColumns - 1;
    std::uint8_t* memory = ShownMemory();
    for (int row = top; row <= lastRow; ++row) {
        for (int col = left; col <= lastCol; ++col) {
            std::uint8_t* cell = memory + (row * kColumns + col) * 2;
            cell[0] = ' ';
            cell[1] = attr;
        }
    }
    VideoWritten();
}

void BiosSetCursorShape(std::uint16_t shape) {
    pcs.cursorShape = shape;
    VideoWritten();
}

std::uint16_t CursorShape() { return pcs.cursorShape; }

void BiosEgaInformation(std::uint16_t& cx) {
    platform::NoteActivity();
    if (pcs.adapter == Adapter::Vga || pcs.adapter == Adapter::Ega) cx = 0x0003;
}

// The cursor is kept on the screen: the console clips before it calls.
void SetCursor(int col, int row) {
    if (col < 1) col = 1;
    if (col > kColumns) col = kColumns;
    if (row < 1) row = 1;
    if (row > kRows) row = kRows;
    pcs.cursorCol = col;
    pcs.cursorRow = row;
    VideoWritten();
}

int CursorCol() { return pcs.cursorCol; }
int CursorRow() { return pcs.cursorRow; }

// 3DAh: off and on horizontal retraces by turns, with a vertical retrace now and then, so
// that a wait for either ends within three reads.
std::uint8_t PortIn(std::uint16_t port) {
    if (port != kStatusPort) return 0xFF;
    std::uint64_t n = pcs.statusReads++;
    if (pcs.holdVertical) return kStatusVertical | kStatusHorizontal;
    if (n % kVerticalEvery == kVerticalEvery - 1) return kStatusVertical | kStatusHorizontal;
    return (n % 2 == 1) ? kStatusHorizontal : 0;
}

void HoldVerticalRetrace(bool hold) { pcs.holdVertical = hold; }
std::uint64_t StatusPortReads() { return pcs.statusReads; }

std::uint8_t ShiftFlags() {
    platform::ServicePoint();
    platform::CurrentBackend().InputPoint(platform::InputKind::ShiftFlags);
    return pcs.shiftFlags;
}

void SetScrollLock(bool on) {
    if (on) {
        pcs.shiftFlags |= kScrollLockFlag;
    } else {
        pcs.shiftFlags &= static_cast<std::uint8_t>(~kScrollLockFlag);
    }
}

bool ScrollLock() { return (pcs.shiftFlags & kScrollLockFlag) != 0; }

// A full buffer drops the key, as the BIOS does (it beeps).
void PushKey(std::uint16_t word) {
    int next = (pcs.keyTail + 1) % kKeyBufferWords;
    if (next == pcs.keyHead) return;
    pcs.keys[pcs.keyTail] = word;
    pcs.keyTail = next;
}

// The back end's wait loops ask this, so a fatal signal is noticed while a key is awaited.
bool KeyBufferEmpty() {
    platform::ServicePoint();
    return pcs.keyHead == pcs.keyTail;
}

std::uint16_t PopKey() {
    if (pcs.keyHead == pcs.keyTail) return 0;
    std::uint16_t word = pcs.keys[pcs.keyHead];
    pcs.keyHead = (pcs.keyHead + 1) % kKeyBufferWords;
    return word;
}

void ClearKeyBuffer() { pcs.keyHead = pcs.keyTail = 0; }

}  // namespace pc
