// The marker search within one window of the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The marker planted at every place of the first strides and of the end of a buffer of
// filler made of its own beginnings, decoys that share its first and last bytes, or noise:
// the answer is always the first whole occurrence within the first n bytes.
TEST(SearchBuffer, EveryPlaceAmongDecoys) {
    const std::string m(kAreaMarker);
    auto tiled = [](const std::string& unit) {
        std::string out;
        while (out.size() < 1200) out += unit;
        return out;
    };
    std::string noise;
    for (std::uint32_t i = 0, x = 7; i < 1200; ++i, x = x * 1103515245u + 12345u)
        noise += static_cast<char>(x >> 16);
    const std::string fillers[] = {
        tiled(m.substr(0, 30)),                   // the marker but its last byte
        tiled("D" + std::string(29, 'x') + "A"),  // first and last bytes only
        tiled(std::string(1, 'D')),
        tiled(m.substr(0, 30) + "AA"),  // one byte short of a marker
        noise,
    };
    for (const std::string& filler : fillers) {
        std::vector<std::size_t> places;
        for (std::size_t at = 0; at < 300; ++at) places.push_back(at);
        for (std::size_t at = filler.size() - 300; at + m.size() <= filler.size(); ++at)
            places.push_back(at);
        for (std::size_t at : places) {
            std::string buffer = filler;
            buffer.replace(at, m.size(), m);
            for (std::size_t n : {buffer.size(), at + m.size(), at + m.size() - 1}) {
                std::size_t plain = buffer.substr(0, n).find(m);
                int want = plain == std::string::npos ? kNotFound : static_cast<int>(plain);
                ASSERT_EQ(want, Search(buffer, n, m))
                    << "marker at " << at << ", n " << n << ", filler " << filler.substr(0, 8);
            }
        }
    }
}

TEST(SearchBuffer, FullWindow) {
    std::string window(kSearchBufferSize, 'D');
    window.replace(kSearchBufferSize - kAreaMarker.size(), kAreaMarker.size(), kAreaMarker);
    EXPECT_EQ(static_cast<int>(kSearchBufferSize - kAreaMarker.size()),
              Search(window, kSearchBufferSize, std::string(kAreaMarker)));
    EXPECT_EQ(kNotFound, Search(window, kSearchBufferSize - 1, std::string(kAreaMarker)));
}

}  // namespace
