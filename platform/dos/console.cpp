// The text console and keyboard services on the emulated PC: keys through the back end's
// input points, text output with DOS's control characters, lines, frames, tones, pauses.
#include "console.h"

#include <cstring>

#include "backend.h"
#include "consolehost.h"
#include "dosview.h"
#include "pcinternal.h"

namespace con {
namespace {

constexpr std::uint8_t kStartAttr = 0x07;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr unsigned kBellHz = 800;

// The kit starts with the set of double horizontal and single vertical lines.
constexpr char kStartFrame[6] = {'\xB3', '\xCD', '\xBE', '\xB8', '\xD4', '\xD5'};
enum FrameChar { kVertical, kHorizontal, kLowerRight, kUpperRight, kLowerLeft, kUpperLeft };

struct ConsoleState {
    std::uint8_t Attr = kStartAttr;
    std::uint8_t StartAttr = kStartAttr;
    int PendingScan = -1;              // scan code of an extended key whose 0 was already read
    std::uint64_t ActivityAtPoll = 0;  // the PC's activity count at the last poll of the keys
    char Frame[6] = {kStartFrame[0], kStartFrame[1], kStartFrame[2],
                     kStartFrame[3], kStartFrame[4], kStartFrame[5]};
};
ConsoleState cs;

// A service that is neither a clock read nor a pause nor an input point.
void Service() {
    platform::ServicePoint();
    platform::NoteActivity();
}

std::uint8_t* Cell(int row, int col) {
    return pc::ShownMemory() + ((row - 1) * pc::kColumns + (col - 1)) * 2;
}

bool OnScreen(int col, int row) {
    return col >= 1 && col <= pc::kColumns && row >= 1 && row <= pc::kRows;
}

// Stores one cell; a cell beyond the end of video memory is dropped, never written.
void Put(int offset, std::uint8_t ch, std::uint8_t attr) {
    if (offset < 0 || offset >= pc::kColumns * pc::kRows) return;
    std::uint8_t* cell = pc::ShownMemory() + offset * 2;
    cell[0] = ch;
    cell[1] = attr;
}

void PutAt(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    if (OnScreen(col, row)) Put((row - 1) * pc::kColumns + (col - 1), ch, attr);
}

void BlankRows(int top, int bottom) {
    pc::BiosBlankRect(cs.Attr, static_cast<std::uint8_t>(top - 1), 0,
                      static_cast<std::uint8_t>(bottom - 1), pc::kColumns - 1);
}

// `count` whole rows from row `from` on are copied to start at row `to`.
void MoveRows(int from, int to, int count) {
    if (count <= 0) return;
    std::memmove(Cell(to, 1), Cell(from, 1), static_cast<std::size_t>(count) * pc::kColumns * 2);
}

void ScrollUp() {
    MoveRows(2, 1, pc::kRows - 1);
    BlankRows(pc::kRows, pc::kRows);
}

void LineFeed() {
    if (pc::CursorRow() < pc::kRows) {
        pc::SetCursor(pc::CursorCol(), pc::CursorRow() + 1);
    } else {
        ScrollUp();
    }
}

void Bell() {
    const platform::Backend& backend = platform::CurrentBackend();
    backend.Tone(kBellHz);
    backend.Tone(0);
}

void OutputChar(std::uint8_t c) {
    switch (c) {
        case 7: Bell(); return;
        case 8:
            if (pc::CursorCol() > 1) pc::SetCursor(pc::CursorCol() - 1, pc::CursorRow());
            return;
        case 10: LineFeed(); return;
        case 13: pc::SetCursor(1, pc::CursorRow()); return;
        default: break;
    }
    PutAt(pc::CursorCol(), pc::CursorRow(), c, cs.Attr);
    if (pc::CursorCol() < pc::kColumns) {
        pc::SetCursor(pc::CursorCol() + 1, pc::CursorRow());
    } else {
        pc::SetCursor(1, pc::CursorRow());
        LineFeed();
    }
}

}  // namespace

// --- keyboard ---

std::uint8_t WaitKey() {
    platform::ServicePoint();
    if (cs.PendingScan >= 0) {
        auto scan = static_cast<std::uint8_t>(cs.PendingScan);
        cs.PendingScan = -1;
        return scan;
    }
    // What is read ahead of a walk is given back while the user looks: dropped after the wait.
    if (pc::KeyBufferEmpty()) platform::KeyWaited();
    while (pc::KeyBufferEmpty()) platform::CurrentBackend().InputPoint(platform::InputKind::WaitKey);
    platform::KeyWaited();  // the tree may have changed while the user looked
    std::uint16_t word = pc::PopKey();
    auto ch = static_cast<std::uint8_t>(word & 0xFF);
    if (ch == 0) cs.PendingScan = word >> 8;
    return ch;
}

// A half-read extended key still waits in the BIOS's sense: no back end is asked.  With
// a key in the buffer the back end is still asked, so that it sees a program that polls
// and never reads.  A poll with nothing but clock reads and polls since the last is a
// program waiting for the user (a box shown for a time or until a key), as the back end
// sees it too.
bool KeyWaiting() {
    platform::ServicePoint();
    if (cs.PendingScan >= 0) return true;
    const std::uint64_t activity = platform::ActivityCount();
    const bool idle = activity == cs.ActivityAtPoll;
    platform::CurrentBackend().InputPoint(platform::InputKind::KeyWaiting);
    cs.ActivityAtPoll = platform::ActivityCount();
    if (idle) platform::KeyWaited();
    return !pc::KeyBufferEmpty();
}

// --- screen through the console ---

void ClearScreen() {
    Service();
    BlankRows(1, pc::kRows);
    pc::SetCursor(1, 1);
}

void CursorTo(int col, int row) {
    Service();
    if (OnScreen(col, row)) pc::SetCursor(col, row);
}

// The kit places the cursor without the console's window; the PC keeps it on the screen.
void CursorToAbs(int col, int row) {
    Service();
    pc::SetCursor(col, row);
}

int WhereX() { return pc::CursorCol(); }
int WhereY() { return pc::CursorRow(); }

// As the run-time's TextColor: colours 16 and up carry the blink bit.
void SetForeground(std::uint8_t colour) {
    Service();
    cs.Attr = static_cast<std::uint8_t>((cs.Attr & 0x70) | (colour & 0x8F));
}

void SetBackground(std::uint8_t colour) {
    Service();
    cs.Attr = static_cast<std::uint8_t>((cs.Attr & 0x8F) | ((colour & 0x07) << 4));
}

void RestoreStartColors() {
    Service();
    cs.Attr = cs.StartAttr;
}

std::uint8_t TextAttr() { return cs.Attr; }

void InsertLine() {
    Service();
    int row = pc::CursorRow();
    MoveRows(row, row + 1, pc::kRows - row);
    BlankRows(row, row);
}

void DeleteLine() {
    Service();
    int row = pc::CursorRow();
    MoveRows(row + 1, row, pc::kRows - row);
    BlankRows(pc::kRows, pc::kRows);
}

void Write(std::string_view text) {
    Service();
    for (char c : text) OutputChar(static_cast<std::uint8_t>(c));
    pc::VideoWritten();
}

void Write(char c) { Write(std::string_view(&c, 1)); }

void WriteLn(std::string_view text) {
    Write(text);
    Write("\r\n");
}

// --- sound and time ---

void ToneOn(unsigned hz) {
    Service();
    platform::CurrentBackend().Tone(hz);
}

void ToneOff() {
    Service();
    platform::CurrentBackend().Tone(0);
}

void PauseMs(unsigned ms) {
    platform::ServicePoint();
    platform::CurrentBackend().PassTime(static_cast<std::uint64_t>(ms) * 1000u);
    platform::ServicePoint();
}

void DelayLoop(long n) {
    platform::ServicePoint();
    if (n < 1) return;
    platform::CurrentBackend().PassTime(static_cast<std::uint64_t>(n) * 2u);
    platform::ServicePoint();
}

// --- the screen kit ---

void DirectWrite(std::string_view text, int row, int col, std::uint8_t attr) {
    Service();
    int offset = (row - 1) * pc::kColumns + (col - 1);
    for (std::size_t i = 0; i < text.size(); ++i)
        Put(offset + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
    pc::VideoWritten();
}

// Characters past the end of video memory are not there to read: the text stops.
String ReadScreenText(int count, int row, int col) {
    Service();
    String s;
    int offset = (row - 1) * pc::kColumns + (col - 1);
    for (int i = 0; i < count && i < 255; ++i) {
        int at = offset + i;
        if (at < 0 || at >= pc::kColumns * pc::kRows) break;
        s += static_cast<char>(pc::ShownMemory()[at * 2]);
    }
    return s;
}

// Fewer than six characters replace only the first ones of the set.
void SelectFrameChars(std::string_view six) {
    Service();
    for (std::size_t i = 0; i < six.size() && i < 6; ++i) cs.Frame[i] = six[i];
}

void FrameRect(int left, int top, int right, int bottom, std::uint8_t frameAttr,
               std::uint8_t titleAttr, std::string_view title) {
    Service();
    auto ch = [](FrameChar which) { return static_cast<std::uint8_t>(cs.Frame[which]); };
    for (int col = left + 1; col < right; ++col) {
        PutAt(col, top, ch(kHorizontal), frameAttr);
        PutAt(col, bottom, ch(kHorizontal), frameAttr);
    }
    for (int row = top + 1; row < bottom; ++row) {
        PutAt(left, row, ch(kVertical), frameAttr);
        PutAt(right, row, ch(kVertical), frameAttr);
    }
    PutAt(left, top, ch(kUpperLeft), frameAttr);
    PutAt(right, top, ch(kUpperRight), frameAttr);
    PutAt(left, bottom, ch(kLowerLeft), frameAttr);
    PutAt(right, bottom, ch(kLowerRight), frameAttr);
    if (!title.empty()) {
        int width = right - left - 1;
        int length = static_cast<int>(title.size()) < width ? static_cast<int>(title.size()) : width;
        int start = left + 1 + (width - length) / 2;
        for (int i = 0; i < length; ++i)
            PutAt(start + i, top, static_cast<std::uint8_t>(title[static_cast<std::size_t>(i)]),
                  titleAttr);
    }
    pc::VideoWritten();
}

// --- cursor shapes ---

void NormalCursor() {
    Service();
    pc::BiosSetCursorShape(pc::kCursorUnderline);
}

void BlockCursor() {
    Service();
    pc::BiosSetCursorShape(pc::kCursorBlock);
}

void HiddenCursor() {
    Service();
    pc::BiosSetCursorShape(pc::kCursorHidden);
}

}  // namespace con

namespace platform {

void ResetConsole() {
    con::cs = con::ConsoleState{};
    const std::uint8_t* cell = con::Cell(pc::CursorRow(), pc::CursorCol());
    con::cs.StartAttr = static_cast<std::uint8_t>(cell[1] & ~con::kBlinkBit);
    con::cs.Attr = con::kStartAttr;
}

}  // namespace platform
