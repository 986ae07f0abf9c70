// Target file access: open, windowed marker search, area read and check, write-back, Fatal.
#include "target.h"

#include <algorithm>
#include <cstring>

#include "console.h"
#include "display.h"

ShortString<64> TargetName;
dos::File TargetFile;

namespace {

constexpr std::string_view kReadError = "I/O error reading from";  // no blank before the name, as it always was

// The window of the target held in the search buffer: BufferValid bytes that end at file
// offset BufferEnd.  Only meaningful during FindInstallArea.
struct SearchWindow {
    std::uint8_t* Buffer = nullptr;
    std::uint16_t BufferValid = 0;
    std::uint32_t BufferEnd = 0;
};
SearchWindow window;

// The area as LoadInstallArea read it.  A write-back that fails partway puts these bytes
// back, so that the target holds either its old area or the whole new one.
struct FoundArea {
    InstallArea Bytes{};
    std::uint32_t Offset = 0;  // 0: no area read yet
};
FoundArea found;

void SeekForReading(std::uint32_t offset) {
    dos::Seek(TargetFile, offset);
    if (dos::IoResult() != 0) Fatal(String("Seek error while reading from ") + TargetName);
}

// A read of the search or of the area; a failed read ends the program.
std::uint16_t ReadTarget(std::uint8_t* destination, std::uint16_t count) {
    std::uint16_t moved = 0;
    dos::BlockRead(TargetFile, destination, count, moved);
    if (dos::IoResult() != 0) Fatal(String(kReadError) + TargetName);
    return moved;
}

// Carries the window's last `keep` bytes to the buffer's start and reads the next bytes of
// the file behind them, so that a marker straddling two windows is still found whole.
// False at the end of the file.
bool NextWindow(std::uint16_t keep) {
    std::memmove(window.Buffer, window.Buffer + window.BufferValid - keep, keep);
    std::uint16_t got =
        ReadTarget(window.Buffer + keep, static_cast<std::uint16_t>(kSearchBufferSize - keep));
    if (got == 0) return false;
    window.BufferEnd += got;
    window.BufferValid = static_cast<std::uint16_t>(got + keep);
    return true;
}

// Whether the target still holds the marker and the area as they were read: another
// program may have rewritten or cut the file while the list was shown, and then the area is
// no longer at the offset, or no longer the one the keys were read from.
bool StillAsFound() {
    std::array<std::uint8_t, kAreaMarker.size() + kAreaSize> now{};
    dos::Seek(TargetFile, found.Offset - static_cast<std::uint32_t>(kAreaMarker.size()));
    if (dos::IoResult() != 0) Fatal(String("Seek error while writing to ") + TargetName);
    if (ReadTarget(now.data(), static_cast<std::uint16_t>(now.size())) < now.size()) return false;
    return std::equal(kAreaMarker.begin(), kAreaMarker.end(), now.begin()) &&
           std::equal(found.Bytes.begin(), found.Bytes.end(), now.begin() + kAreaMarker.size());
}

// Puts back the found area's bytes that a failed write-back of `moved` bytes at the offset
// may have changed; the count of them that may still hold new bytes.  A put-back whose
// bytes all went but did not reach stable storage leaves them all in doubt.
std::uint16_t PutBackFoundArea(std::uint32_t offset, std::uint16_t moved) {
    if (found.Offset == 0 || offset != found.Offset || moved == 0) return 0;
    moved = static_cast<std::uint16_t>(std::min<std::size_t>(moved, kAreaSize));
    dos::Seek(TargetFile, offset);
    if (dos::IoResult() != 0) return moved;
    std::uint16_t back = 0;
    dos::BlockWrite(TargetFile, found.Bytes.data(), moved, back);
    if (dos::IoResult() == 0 && back == moved) return 0;
    return back < moved ? static_cast<std::uint16_t>(moved - back) : moved;
}

}  // namespace

bool OpenTargetFile(std::string_view name, dos::File& file) {
    dos::Assign(file, name);
    dos::Reset(file);
    return dos::IoResult() == 0;
}

void UseSearchBuffer(std::uint8_t* block) { window.Buffer = block; }

int SearchBuffer(const std::uint8_t* buffer, std::uint16_t n, std::string_view pattern) {
    std::size_t length = pattern.size();
    if (length == 0 || n < length) return kNotFound;
    // memchr finds each candidate first byte at the speed of memory; only there is the
    // rest compared.
    const std::uint8_t* last = buffer + (n - length);  // the last place a whole pattern fits
    for (const std::uint8_t* at = buffer; at <= last; ++at) {
        at = static_cast<const std::uint8_t*>(std::memchr(at, pattern[0], static_cast<std::size_t>(last - at) + 1));
        if (at == nullptr) break;
        if (std::memcmp(at + 1, pattern.data() + 1, length - 1) == 0) return static_cast<int>(at - buffer);
    }
    return kNotFound;
}

std::uint32_t FindInstallArea(std::string_view marker, std::uint8_t* destination,
                              std::uint16_t count) {
    const auto length = static_cast<std::uint16_t>(marker.size());
    const auto keep = static_cast<std::uint16_t>(length + 1);
    SeekForReading(0);
    window.BufferValid = ReadTarget(window.Buffer, kSearchBufferSize);
    window.BufferEnd = window.BufferValid;
    int at = SearchBuffer(window.Buffer, window.BufferValid, marker);
    while (at == kNotFound) {
        if (window.BufferValid < keep || !NextWindow(keep)) return 0;
        at = SearchBuffer(window.Buffer, window.BufferValid, marker);
    }
    auto p = static_cast<std::uint32_t>(at);
    std::uint32_t offset = (window.BufferEnd - window.BufferValid) + p + length;
    if (p + length + count <= window.BufferValid) {
        std::memcpy(destination, window.Buffer + p + length, count);
    } else {
        SeekForReading(offset);
        if (ReadTarget(destination, count) < count)
            Fatal(String(kReadError) + TargetName);
    }
    return offset;
}

std::uint32_t LoadInstallArea(InstallArea& destination) {
    std::uint32_t offset = FindInstallArea(kAreaMarker, destination.data(), kAreaSize);
    if (offset == 0) Fatal("Unable to locate keyboard installation area");
    auto listSize = static_cast<std::uint16_t>(destination[kListSizeOffset] |
                                               destination[kListSizeOffset + 1] << 8);
    if (listSize != kExpectedListSize)
        Fatal(String("Command list is wrong size. ") + TargetName + " may be corrupted.");
    found.Bytes = destination;
    found.Offset = offset;
    return offset;
}

bool WriteInstallArea(std::uint32_t offset, const std::uint8_t* source, std::uint16_t count) {
    if (found.Offset != 0 && offset == found.Offset && !StillAsFound()) {
        dos::ReportAtEnd(TargetName + " changed while the installer ran: nothing was written to it");
        return false;
    }
    dos::Seek(TargetFile, offset);
    if (dos::IoResult() != 0) Fatal(String("Seek error while writing to ") + TargetName);
    std::uint16_t moved = 0;
    dos::BlockWrite(TargetFile, source, count, moved);
    bool written = dos::IoResult() == 0 && moved == count;
    std::uint16_t damaged = written ? 0 : PutBackFoundArea(offset, moved);
    if (damaged > 0)
        dos::ReportAtEnd(TargetName + ": its keyboard installation area is damaged: " + std::to_string(damaged) +
                         " of its " + std::to_string(kAreaSize) + " bytes could not be put back");
    return written;
}

void Fatal(std::string_view message) {
    ShortString<80> shown(message);
    ResetScreen();
    con::WriteLn();
    con::WriteLn(shown);
    // TargetFile stays open: the end of the program releases it.
    dos::Halt(1);
}
