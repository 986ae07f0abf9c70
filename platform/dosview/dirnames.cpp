// A host directory's names, read by getdents64 into blocks of names.
#include "dirnames.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// First blocks given back on this thread: a reader makes its next listings in them rather
// than asking the allocator for one a directory.
thread_local std::vector<std::unique_ptr<char[]>> spareBlocks;

}  // namespace

void RecycleNameBlocks(std::vector<std::unique_ptr<char[]>>& blocks) {
    if (!blocks.empty() && spareBlocks.size() < kSpareBlocks)
        spareBlocks.push_back(std::move(blocks[0]));
    blocks.clear();
}

const char* NameBlocks::Add(const char* name, std::size_t length) {
    if (Blocks.empty() && length <= kFirstNameBlock && !spareBlocks.empty()) {
        Blocks.push_back(std::move(spareBlocks.back()));
        spareBlocks.pop_back();
        Size = kFirstNameBlock;
        Bytes += Size;
        Used = 0;
    } else if (Blocks.empty() || Used + length > Size) {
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
