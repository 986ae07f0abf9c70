// A host directory's names as getdents64 gives them, read in one place for the listings and
// for the thread that reads ahead of a walk: each name with its type, copied into blocks of
// names that never move.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "hostcall.h"
#include "viewlimits.h"

namespace platform {

// A host name as getdents64 gave it, kept in a block of names, and its type.
struct RawName {
    const char* At;
    std::uint32_t Length;
    unsigned char Type;
    std::string_view Host() const { return {At, Length}; }
};

// The host names of one listing: blocks that are never moved, so that views of them stay
// valid, filled one after another (a few KiB for a small directory, 64 KiB at a time for
// a large one).
struct NameBlocks {
    std::vector<std::unique_ptr<char[]>> Blocks;
    std::size_t Used = 0, Size = 0;
    std::size_t Bytes = 0;  // held in all blocks
    const char* Add(const char* name, std::size_t length);
};

// The first blocks of `blocks` kept on this thread for the next names it reads, within
// kSpareBlocks; `blocks` is emptied.  A first block is never smaller than kFirstNameBlock.
void RecycleNameBlocks(std::vector<std::unique_ptr<char[]>>& blocks);

// Hands every name of the directory open as `fd` but "." and ".." to `take(name, type)`,
// as getdents64 gives them through `buffer`, until `take` says no more.  0, or the host's
// errno.
template <typename Take>
int EachName(int fd, std::vector<char>& buffer, Take take) {
    if (buffer.empty()) buffer.resize(kDirReadBytes);
    char* buf = buffer.data();
    for (;;) {
        long n = hostcall::DirRead(fd, buf, buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : 0;
        for (long at = 0; at < n;) {
            // glibc's dirent64 has the kernel's record layout.
            const auto* d = reinterpret_cast<const struct dirent64*>(buf + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (!take(std::string_view(name), d->d_type)) return 0;
        }
    }
}

// Every name of the directory open as `fd`, appended to `names` and `raw` in the order the
// host gives them; 0, or the host's errno.
int ReadAllNames(int fd, std::vector<char>& buffer, NameBlocks& names, std::vector<RawName>& raw);

}  // namespace platform
