// The installer's windowed marker search over a target file made of fuzz bytes, with the
// marker (and decoys of its first characters) planted across the edges of the search
// windows: the offset found is the one a plain search of the whole file gives, and the
// area copied is the file's bytes there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "target.h"
#include "settings.h"
#include "drives.h"
#include "fuzzcheck.h"

namespace {

std::string dir;
std::uint8_t* searchBuffer = nullptr;

void StartOnce() {
    if (!dir.empty()) return;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/markerfuzz.XXXXXX";
    dir = mkdtemp(templ.data());
    std::atexit([] {
        unlink((dir + "/TARGET.BIN").c_str());
        rmdir(dir.c_str());
    });
    platform::Settings s;
    s.Drives = {platform::DriveMapping{'C', dir}};
    platform::UseSettings(s);
    std::string error;
    FUZZ_CHECK(platform::InitDrives(error), "the drive of the fuzz target starts");
    searchBuffer = new std::uint8_t[kSearchBufferSize];
    UseSearchBuffer(searchBuffer);
}

// File offsets where one search window ends and the next begins: the first window holds
// kSearchBufferSize bytes, each further one carries the marker's length + 1 bytes over.
std::size_t WindowEdge(int k) {
    const std::size_t keep = kAreaMarker.size() + 1;
    return kSearchBufferSize + static_cast<std::size_t>(k - 1) * (kSearchBufferSize - keep);
}

// The file: the fuzz body tiled to the length the header asks for, the marker and a decoy
// planted near window edges, then an area's worth of zero bytes so that any marker found
// has its whole area behind it.
std::string MakeFile(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t edge = data[0], shift = data[1], decoy = data[2], extra = data[3];
    const std::uint8_t* body = data + 4;
    const std::size_t bodySize = size - 4;
    std::size_t length = (edge % 4) * static_cast<std::size_t>(kSearchBufferSize) + extra * 97u;
    std::string file(length, '\0');
    for (std::size_t i = 0; bodySize > 0 && i < length; ++i)
        file[i] = static_cast<char>(body[i % bodySize]);
    const int k = 1 + (edge / 4) % 3;
    const std::size_t m = kAreaMarker.size();
    auto plant = [&](std::size_t at, std::size_t count) {
        if (at + count <= file.size()) file.replace(at, count, kAreaMarker.substr(0, count));
    };
    if (decoy & 0x80)
        plant(WindowEdge(1 + decoy % 3) - (decoy & 0x3F) % m, 1 + (decoy & 0x3F) % (m - 1));
    if (!(edge & 0x80)) {
        std::size_t at = WindowEdge(k);
        int d = static_cast<int>(shift % 72) - 40;
        plant(static_cast<std::size_t>(static_cast<long>(at) + d), m);
    }
    file.append(kAreaSize, '\0');
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    StartOnce();
    const std::string file = MakeFile(data, size);
    {
        std::ofstream out(dir + "/TARGET.BIN", std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    FUZZ_CHECK(OpenTargetFile("C:\\TARGET.BIN", TargetFile), "the target opens");
    std::vector<std::uint8_t> area(kAreaSize, 0xAA);
    std::uint32_t offset = FindInstallArea(kAreaMarker, area.data(), kAreaSize);
    dos::Close(TargetFile);
    dos::IoResult();

    std::size_t plain = file.find(kAreaMarker);
    if (plain == std::string::npos) {
        FUZZ_CHECK(offset == 0, "no marker: no area");
        return 0;
    }
    FUZZ_CHECK(offset == plain + kAreaMarker.size(), "the offset a plain search gives");
    FUZZ_CHECK(std::memcmp(area.data(), file.data() + offset, kAreaSize) == 0,
               "the area copied is the file's bytes after the marker");
    return 0;
}
