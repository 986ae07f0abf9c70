// The marker search within one window of the target.
#include <gtest/gtest.h>

#include <string>

#include "target.h"

namespace {

int Search(const std::string& buffer, std::size_t n, const std::string& pattern) {
    return SearchBuffer(reinterpret_cast<const std::uint8_t*>(buffer.data()),
                        static_cast<std::uint16_t>(n), pattern);
}

TEST(SearchBuffer, FirstOccurrenceWithinTheFirstNBytes) {
    const std::string m(kAreaMarker);
    struct Case {
        const char* what;
        std::string buffer;
        std::size_t n;
        std::string pattern;
        int found;
    } cases[] = {
        {"at position 0", m + "xyz", 34, m, 0},
        {"filling the bytes exactly", "ab" + m, 33, m, 2},
        {"one byte cut off by n", "ab" + m, 32, m, kNotFound},
        {"n shorter than the pattern", "abc", 2, "abc", kNotFound},
        {"n of 0", "abc", 0, "a", kNotFound},
        {"empty pattern", "abc", 3, "", kNotFound},
        {"first of two", "xx" + m + "yy" + m, 66, m, 2},
        {"after false starts", "DEREDO ZEVURU INSTALLATION AREDDEREDO" + m, 68, m, 37},
        {"the first character repeated", "DDDDEREDO", 9, "DEREDO", 3},
        {"a one-character pattern", "abcb", 4, "b", 1},
        {"bytes above 127", "\x01\xFF\xFE\xFF", 4, "\xFF\xFE", 1},
        {"zero bytes", std::string("a\0\0b", 4), 4, std::string("\0b", 2), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, Search(c.buffer, c.n, c.pattern)) << c.what;
}

TEST(SearchBuffer, FullWindow) {
    std::string window(kSearchBufferSize, 'D');
    window.replace(kSearchBufferSize - kAreaMarker.size(), kAreaMarker.size(), kAreaMarker);
    EXPECT_EQ(static_cast<int>(kSearchBufferSize - kAreaMarker.size()),
              Search(window, kSearchBufferSize, std::string(kAreaMarker)));
    EXPECT_EQ(kNotFound, Search(window, kSearchBufferSize - 1, std::string(kAreaMarker)));
}

}  // namespace
