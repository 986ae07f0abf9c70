// Target file access: open, windowed marker search, area read and check, write-back, Fatal.
#include "target.h"

#include <algorithm>
#include <cstring>

#include "console.h"
#include "display.h"

ShortString<64> TargetName;
dos::File TargetFile;

namespace {

constexpr std::string_view kReadError =
    "I/O error reading from";  // no blank before the name, as it always was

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

// Whether the target is still the file its name names and holds the marker and the area as
// they were read: another program may have removed it, renamed another file over it, or
// rewritten or cut it while the list was shown, and then the keys would go into a file no
// longer named Q.EXE, or the area is no longer at the offset or the one they were read from.
bool StillAsFound() {
    if (!dos::StillNamed(TargetFile)) return false;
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

namespace {

// The places of a search tested at once: four vectors of `Width` bytes.  A vector type wider
// than the CPU's registers makes slow code, so each width is built for the CPUs that have it.
template <std::size_t Width>
struct Lanes {
    typedef std::uint8_t Bytes __attribute__((vector_size(Width)));
    static constexpr std::size_t kStride = 4 * Width;
};

// From `at` on, the start of the first stride of places below `end` in which some place
// holds the pattern's first byte and, `span` bytes further on, its last one; or the place
// from which less than a whole stride is left.  Two bytes that far apart rule out nearly
// every place at once, also in bytes full of the first one or of the pattern's beginning.
template <std::size_t Width>
[[gnu::always_inline]] inline std::size_t NextCandidates(const std::uint8_t* buffer, std::size_t at,
                                                         std::size_t end, std::uint8_t first,
                                                         std::uint8_t last, std::size_t span) {
    using Bytes = typename Lanes<Width>::Bytes;
    const Bytes firsts = Bytes{} + first, lasts = Bytes{} + last;
    for (; at + Lanes<Width>::kStride <= end; at += Lanes<Width>::kStride) {
        Bytes hits{};
        for (std::size_t k = at; k < at + Lanes<Width>::kStride; k += Width) {
            Bytes heads, tails;
            std::memcpy(&heads, buffer + k, Width);
            std::memcpy(&tails, buffer + k + span, Width);
            hits |= (heads == firsts) & (tails == lasts);
        }
        std::uint64_t words[Width / 8], any = 0;
        std::memcpy(words, &hits, Width);
        for (std::uint64_t w : words) any |= w;
        if (any != 0) return at;
    }
    return at;
}

using CandidateScan = std::size_t (*)(const std::uint8_t*, std::size_t, std::size_t, std::uint8_t,
                                      std::uint8_t, std::size_t);

// 16 bytes: SSE2, which every x86-64 has, and the vectors of other CPUs.
std::size_t NextCandidates16(const std::uint8_t* buffer, std::size_t at, std::size_t end,
                             std::uint8_t first, std::uint8_t last, std::size_t span) {
    return NextCandidates<16>(buffer, at, end, first, last, span);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t NextCandidates32(const std::uint8_t* buffer, std::size_t at,
                                                     std::size_t end, std::uint8_t first,
                                                     std::uint8_t last, std::size_t span) {
    return NextCandidates<32>(buffer, at, end, first, last, span);
}
#endif

CandidateScan WidestScan() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return NextCandidates32;
#endif
    return NextCandidates16;
}

}  // namespace

int SearchBuffer(const std::uint8_t* buffer, std::uint16_t n, std::string_view pattern) {
    static const CandidateScan nextCandidates = WidestScan();
    std::size_t length = pattern.size();
    if (length == 0 || n < length) return kNotFound;
    const auto first = static_cast<std::uint8_t>(pattern.front());
    const auto last = static_cast<std::uint8_t>(pattern.back());
    const std::size_t places = n - length + 1;  // where a whole pattern fits
    // Only places whose first and last bytes are the pattern's are compared whole: a stride
    // of the widest vectors that has such a place is looked at again in 16-byte vectors,
    // which also take what is left after the last wide stride, and the places of a narrow
    // stride that has one are compared one by one.
    for (std::size_t at = 0; at < places;) {
        at = nextCandidates(buffer, at, places, first, last, length - 1);
        at = NextCandidates16(buffer, at, places, first, last, length - 1);
        for (std::size_t stop = std::min(at + Lanes<16>::kStride, places); at < stop; ++at)
            if (buffer[at] == first && buffer[at + length - 1] == last &&
                std::memcmp(buffer + at, pattern.data(), length) == 0)
                return static_cast<int>(at);
    }
    return kNotFound;
}

std::uint32_t FindInstallArea(std::string_view marker, std::uint8_t* destination, std::uint16_t count) {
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
        if (ReadTarget(destination, count) < count) Fatal(String(kReadError) + TargetName);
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
        dos::ReportAtEnd(TargetName +
                         ": its keyboard installation area is damaged: " + std::to_string(damaged) +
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
