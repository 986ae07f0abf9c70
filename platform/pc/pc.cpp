// The emulated PC: two video memories, the BIOS video services, the adapter status port,
// the shift flags and the keyboard buffer that the console back end fills.
#include "pcinternal.h"

#include <cstring>

#include "backend.h"

namespace pc {
namespace {

constexpr std::uint8_t kBlankAttr = 0x07;
constexpr int kKeyBufferWords = 16;  // the BIOS ring holds 15 keys; one slot stays free
// Every this many reads of 3DAh the adapter is in its vertical retrace.
constexpr std::uint64_t kVerticalEvery = 64;

struct PcState {
    std::uint8_t Colour[kVideoBytes] = {};
    std::uint8_t Mono[kVideoBytes] = {};
    std::uint8_t Mode = 3;
    Adapter AdapterKind = Adapter::Vga;
    int CursorCol = 1, CursorRow = 1;
    std::uint16_t CursorShape = kCursorUnderline;
    bool HoldVertical = false;
    std::uint64_t StatusReads = 0;
    std::uint8_t ShiftFlags = 0;
    std::uint16_t Keys[kKeyBufferWords] = {};
    int KeyHead = 0, KeyTail = 0;
    std::uint64_t KeysRead = 0;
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
    Blank(pcs.Colour);
    Blank(pcs.Mono);
    pcs.Mode = mode;
    pcs.AdapterKind = adapter;
}

std::uint8_t* VideoMemory(std::uint16_t segment) {
    return segment == kMonoSegment ? pcs.Mono : pcs.Colour;
}

void VideoWritten() {
    platform::ServicePoint();
    platform::NoteActivity();  // tells the back end, too
}

std::uint16_t ShownSegment() { return pcs.Mode == 7 ? kMonoSegment : kColourSegment; }
std::uint8_t* ShownMemory() { return VideoMemory(ShownSegment()); }

std::uint8_t VideoMode() { return pcs.Mode; }

std::uint8_t BiosGetVideoMode() {
    platform::ServicePoint();
    platform::NoteActivity();
    return pcs.Mode;
}

// As the BIOS does, a mode set blanks the screen it shows and homes the cursor.
void BiosSetVideoMode(std::uint8_t mode) {
    pcs.Mode = mode;
    Blank(ShownMemory());
    pcs.CursorCol = 1;
    pcs.CursorRow = 1;
    pcs.CursorShape = kCursorUnderline;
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
    pcs.CursorShape = shape;
    VideoWritten();
}

std::uint16_t CursorShape() { return pcs.CursorShape; }

void BiosEgaInformation(std::uint16_t& cx) {
    platform::NoteActivity();
    if (pcs.AdapterKind == Adapter::Vga || pcs.AdapterKind == Adapter::Ega) cx = 0x0003;
}

// The cursor is kept on the screen: the console clips before it calls.
void SetCursor(int col, int row) {
    if (col < 1) col = 1;
    if (col > kColumns) col = kColumns;
    if (row < 1) row = 1;
    if (row > kRows) row = kRows;
    pcs.CursorCol = col;
    pcs.CursorRow = row;
    VideoWritten();
}

int CursorCol() { return pcs.CursorCol; }
int CursorRow() { return pcs.CursorRow; }

// 3DAh: off and on horizontal retraces by turns, with a vertical retrace now and then, so
// that a wait for either ends within three reads.
std::uint8_t PortIn(std::uint16_t port) {
    if (port != kStatusPort) return 0xFF;
    std::uint64_t n = pcs.StatusReads++;
    if (pcs.HoldVertical) return kStatusVertical | kStatusHorizontal;
    if (n % kVerticalEvery == kVerticalEvery - 1) return kStatusVertical | kStatusHorizontal;
    return (n % 2 == 1) ? kStatusHorizontal : 0;
}

void HoldVerticalRetrace(bool hold) { pcs.HoldVertical = hold; }
std::uint64_t StatusPortReads() { return pcs.StatusReads; }

std::uint8_t ShiftFlags() {
    platform::ServicePoint();
    platform::CurrentBackend().InputPoint(platform::InputKind::ShiftFlags);
    return pcs.ShiftFlags;
}

void SetScrollLock(bool on) {
    if (on) {
        pcs.ShiftFlags |= kScrollLockFlag;
    } else {
        pcs.ShiftFlags &= static_cast<std::uint8_t>(~kScrollLockFlag);
    }
}

bool ScrollLock() { return (pcs.ShiftFlags & kScrollLockFlag) != 0; }

bool KeyBufferFull() { return (pcs.KeyTail + 1) % kKeyBufferWords == pcs.KeyHead; }

// A full buffer drops the key, as the BIOS does (it beeps).
void PushKey(std::uint16_t word) {
    if (KeyBufferFull()) return;
    pcs.Keys[pcs.KeyTail] = word;
    pcs.KeyTail = (pcs.KeyTail + 1) % kKeyBufferWords;
}

// The back end's wait loops ask this, so a fatal signal is noticed while a key is awaited.
bool KeyBufferEmpty() {
    platform::ServicePoint();
    return pcs.KeyHead == pcs.KeyTail;
}

std::uint16_t PopKey() {
    if (pcs.KeyHead == pcs.KeyTail) return 0;
    std::uint16_t word = pcs.Keys[pcs.KeyHead];
    pcs.KeyHead = (pcs.KeyHead + 1) % kKeyBufferWords;
    ++pcs.KeysRead;
    return word;
}

void ClearKeyBuffer() { pcs.KeyHead = pcs.KeyTail = 0; }

std::uint64_t KeysRead() { return pcs.KeysRead; }

}  // namespace pc
