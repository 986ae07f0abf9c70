// mkqexe: writes target files for the keyboard installer (tests, benchmarks, the demo):
// filler bytes, the marker at a chosen offset, a well-formed installation area built from
// a key layout text, trailing bytes; options make the faults the installer must report.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "errline.h"
#include "keylayout.h"

namespace {

// The installation area begins straight after the marker's 31 bytes, with no length or padding
// between. The offsets below count from the area's start and tile it without gaps: 2 bytes of
// ListSize, 300 of secondary list up to 302, 32 opaque bytes up to 334, 300 of primary list up to
// 634. Changing one size means moving each offset after it.
constexpr std::string_view kMarker = "DEREDO ZEVURU INSTALLATION AREA";
constexpr std::size_t kAreaSize = 634;
constexpr std::size_t kSecondaryOffset = 2;
constexpr std::size_t kOpaqueOffset = 302;
constexpr std::size_t kOpaqueSize = 32;
constexpr std::size_t kPrimaryOffset = 334;

constexpr const char* kUsage =
    "usage: mkqexe [options] OUTPUT\n"
    "  --layout FILE      key lists from a layout text (\"-\": standard input);\n"
    "                     without it every key is empty\n"
    "  --at N             offset of the marker (default 4096)\n"
    "  --trailer N        bytes after the area (default 2048)\n"
    "  --list-size N      the ListSize word (default 300)\n"
    "  --second-marker N  one more marker at offset N, followed by a well-formed area with\n"
    "                     empty key lists\n"
    "  --cut N            end the file N bytes after the marker (an area cut short)\n"
    "  --no-marker        leave the marker out; its bytes stay filler\n"
    "  --tail-fill HH     byte after each list's last entry (default 00)\n"
    "  --opaque HH        the 32 opaque bytes count up from HH (default A0)\n"
    "  --overflow         allow lists that need more than 300 bytes (cut at 300)\n"
    "  --seed N           seed of the filler bytes (default 1)\n";

// Offset 0 and a cut of 0 bytes are valid requests, so -1 stands for "not given" in SecondMarker
// and Cut.
struct Options {
    std::string Output;
    std::string LayoutPath;
    std::size_t At = 4096;
    std::size_t Trailer = 2048;
    unsigned ListSize = 300;
    long SecondMarker = -1;
    long Cut = -1;
    bool NoMarker = false;
    std::uint8_t TailFill = 0;
    std::uint8_t Opaque = 0xA0;
    bool Overflow = false;
    std::uint32_t Seed = 1;
};

[[noreturn]] void Fail(const std::string& message) {
    errline::Write(message);
    std::exit(2);
}

// A command line it cannot use: the fault on one line, then the usage as --help shows it.
// The usage is our own text, written as it is; only the fault quotes what the user typed.
[[noreturn]] void FailWithUsage(const std::string& message) {
    errline::Write(message);
    std::cerr << kUsage << std::flush;
    std::exit(2);
}

// The whole text must be a number: strtoul stops at the first character it can't use, and anything
// left there is refused. The empty text needs its own test, since there the stop is already the
// terminating zero. Base 0 reads C spellings, so 0x10 is 16 and 010 is 8.
unsigned long Number(const std::string& text, int base, const std::string& option) {
    char* end = nullptr;
    unsigned long n = std::strtoul(text.c_str(), &end, base);
    if (text.empty() || *end != '\0') Fail("bad value \"" + text + "\" for " + option);
    return n;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--layout") o.LayoutPath = value();
        else if (a == "--at") o.At = Number(value(), 0, a);
        else if (a == "--trailer") o.Trailer = Number(value(), 0, a);
        else if (a == "--list-size")
            o.ListSize = static_cast<unsigned>(Number(value(), 0, a) & 0xFFFF);
        else if (a == "--second-marker") o.SecondMarker = static_cast<long>(Number(value(), 0, a));
        else if (a == "--cut") o.Cut = static_cast<long>(Number(value(), 0, a));
        else if (a == "--no-marker") o.NoMarker = true;
        else if (a == "--tail-fill") o.TailFill = static_cast<std::uint8_t>(Number(value(), 16, a));
        else if (a == "--opaque") o.Opaque = static_cast<std::uint8_t>(Number(value(), 16, a));
        else if (a == "--overflow") o.Overflow = true;
        else if (a == "--seed") o.Seed = static_cast<std::uint32_t>(Number(value(), 0, a));
        else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') FailWithUsage("unknown option " + a);
        else if (o.Output.empty()) o.Output = a;
        else Fail("only one output file");
    }
    if (o.Output.empty()) FailWithUsage("no output file");
    return o;
}

// An empty path gives an empty text, which main parses like any other. Stream buffer iterators
// copy each byte, where >> would skip white space.
std::string ReadLayoutText(const std::string& path) {
    if (path.empty()) return {};
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 634 bytes of an area: ListSize, the secondary list, the opaque bytes, the primary list.
std::vector<std::uint8_t> BuildArea(const keylayout::Layout& layout, const Options& o) {
    std::vector<std::uint8_t> area(kAreaSize);
    // Low byte first: the default 300 is 0x012C and is stored as 2C 01.
    area[0] = static_cast<std::uint8_t>(o.ListSize & 0xFF);
    area[1] = static_cast<std::uint8_t>(o.ListSize >> 8);
    std::array<std::uint8_t, 300> list{};
    bool fits = keylayout::Pack(layout.Secondary, o.TailFill, list);
    std::copy(list.begin(), list.end(), area.begin() + kSecondaryOffset);
    // Pack stands before "&& fits" so that it runs even when the secondary list was too long. The
    // other way round, --overflow would leave the secondary list's bytes in the primary place.
    fits = keylayout::Pack(layout.Primary, o.TailFill, list) && fits;
    std::copy(list.begin(), list.end(), area.begin() + kPrimaryOffset);
    if (!fits && !o.Overflow) Fail("the key lists need more than 300 bytes (see --overflow)");
    // The count wraps at 256: from F0 the bytes run to FF and go on from 00 to 0F.
    for (std::size_t i = 0; i < kOpaqueSize; ++i)
        area[kOpaqueOffset + i] = static_cast<std::uint8_t>(o.Opaque + i);
    return area;
}

// Filler that looks like program code and holds no marker.
void Fill(std::vector<std::uint8_t>& bytes, std::uint32_t seed) {
    std::uint32_t x = seed;
    for (std::uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
}

void Place(std::vector<std::uint8_t>& file, std::size_t at, const std::vector<std::uint8_t>& what) {
    if (file.size() < at + what.size()) file.resize(at + what.size());
    std::copy(what.begin(), what.end(), file.begin() + static_cast<long>(at));
}

}  // namespace

int main(int argc, char** argv) {
    errline::SetProgram(argv[0]);
    Options o = ParseOptions(argc, argv);
    keylayout::Layout layout;
    std::string error;
    if (!keylayout::Parse(ReadLayoutText(o.LayoutPath), layout, error))
        Fail(o.LayoutPath + ": " + error);

    // Stays the same under --no-marker, so the area keeps its place and only the marker's bytes
    // differ.
    std::size_t areaAt = o.At + kMarker.size();
    std::size_t size = areaAt + kAreaSize + o.Trailer;
    // The second area gets no trailer of its own. The defaults make 4096 + 31 + 634 + 2048 = 6809
    // bytes; a second marker at 10000 raises that to 10665.
    if (o.SecondMarker >= 0)
        size = std::max(size, static_cast<std::size_t>(o.SecondMarker) + kMarker.size() + kAreaSize);
    std::vector<std::uint8_t> file(size);
    // Filler comes first because the later steps overwrite it. Where the two areas overlap, the
    // second wins, being placed last.
    Fill(file, o.Seed);

    const std::vector<std::uint8_t> marker(kMarker.begin(), kMarker.end());
    if (!o.NoMarker) Place(file, o.At, marker);
    Place(file, areaAt, BuildArea(layout, o));
    if (o.SecondMarker >= 0) {
        // The opaque start value is not reset, so --opaque shows in both areas.
        Options second = o;  // a plain area: the faults asked for belong to the first one
        second.ListSize = 300;
        second.TailFill = 0;
        auto at = static_cast<std::size_t>(o.SecondMarker);
        Place(file, at, marker);
        Place(file, at + kMarker.size(), BuildArea(keylayout::Layout{}, second));
    }
    // Cutting comes last, or Place would grow the file again. It only shortens: with the marker at
    // 4096, --cut 100 leaves 4227 bytes, while a cut beyond the end changes nothing.
    if (o.Cut >= 0) file.resize(std::min(file.size(), areaAt + static_cast<std::size_t>(o.Cut)));

    // Opened only after the layout is parsed and the areas are built, so a fault found there
    // leaves an existing output file as it was.
    std::ofstream out(o.Output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffer, so the one test below covers a failed open, write or flush.
    out.close();
    if (!out) Fail("cannot write " + o.Output);
    return 0;
}
