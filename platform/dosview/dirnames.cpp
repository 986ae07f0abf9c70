// A host directory's names, read by getdents64 into blocks of names.
#include "dirnames.h"

#include <algorithm>
#include <cstring>

namespace platform {

// The copy gets no terminating NUL, so the length must be kept beside the returned pointer.
const char* NameBlocks::Add(const char* name, std::size_t length) {
    if (Blocks.empty() || Used + length > Size) {
        // The old block's tail stays unused, and a name longer than the usual block gets one of
        // its own length.
        Size = std::max<std::size_t>(length, Blocks.empty() ? kFirstNameBlock : kNameBlock);
        Blocks.push_back(std::unique_ptr<char[]>(new char[Size]));  // no need to clear
        Bytes += Size;
        Used = 0;
    }
    char* at = Blocks.back().get() + Used;
    std::memcpy(at, name, length);
    Used += length;
    return at;
}

int ReadAllNames(int fd, std::vector<char>& buffer, NameBlocks& names, std::vector<RawName>& raw) {
    return EachName(fd, buffer, [&](std::string_view name, unsigned char type) {
        // `name` points into `buffer`, which the next read overwrites, hence the copy; names taken
        // before an error stay in both lists.
        raw.push_back(RawName{names.Add(name.data(), name.size()),
                              static_cast<std::uint32_t>(name.size()), type});
        return true;
    });
}

}  // namespace platform
