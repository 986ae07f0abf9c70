// Host byte order of a listing's names: the order of a plain sort by unsigned bytes, for
// small and large directories, names of any bytes and lengths, long shared prefixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hostorder.h"

namespace {

bool ByBytes(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// A type for each name, so that a name is seen to keep its own after sorting.
unsigned char TypeOf(std::string_view name) {
    unsigned h = static_cast<unsigned>(name.size());
    for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
    return static_cast<unsigned char>(h);
}

// The names as SortByHost orders them, read in a shuffled order.
std::vector<std::string> Sorted(std::vector<std::string> names, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::shuffle(names.begin(), names.end(), random);
    std::vector<platform::RawName> raw;
    for (const std::string& n : names)
        raw.push_back({n.data(), static_cast<std::uint32_t>(n.size()), TypeOf(n)});
    platform::SortByHost(raw);
    std::vector<std::string> out;
    for (const platform::RawName& r : raw) {
        EXPECT_EQ(TypeOf(r.Host()), r.Type);
        out.emplace_back(r.Host());
    }
    return out;
}

std::vector<std::string> ByPlainSort(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), ByBytes);
    return names;
}

// `count` names: `prefix`, then up to `most` bytes drawn from `alphabet`.
std::vector<std::string> RandomNames(std::size_t count, const std::string& prefix,
                                     const std::string& alphabet, std::size_t most, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string n = prefix;
        const std::size_t length = random() % (most + 1);
        for (std::size_t k = 0; k < length; ++k) n += alphabet[random() % alphabet.size()];
        names.push_back(n);
    }
    return names;
}

const std::string kFewBytes(
    "\x00\x01"
    "ab\x7f\x80\xfe\xff",
    8);

TEST(HostOrder, RandomNamesAsAPlainSortOrdersThem) {
    // Counts on both sides of the size from which large directories are sorted otherwise;
    // few distinct bytes, so that names share long runs, begin one another and repeat.
    struct Case {
        std::size_t count;
        std::string prefix;
        std::size_t most;
    };
    const Case cases[] = {
        {0, "", 4},           {1, "", 4},
        {2, "", 3},           {50, "", 12},
        {255, "", 6},         {256, "", 6},
        {257, "q", 20},       {3000, "", 3},
        {3000, "", 40},       {3000, std::string(60, 'p'), 30},
        {20000, "x\x80", 24},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        std::vector<std::string> names = RandomNames(c.count, c.prefix, kFewBytes, c.most, seed++);
        EXPECT_EQ(ByPlainSort(names), Sorted(names, seed++)) << c.count << " names, at most " << c.most;
    }
}

// Names built by hand where sorting eight bytes at a time could go wrong.
std::vector<std::string> PrefixChain(std::size_t longest) {
    std::vector<std::string> names;
    for (std::size_t n = 1; n <= longest; ++n) names.push_back(std::string(n, 'a'));
    return names;
}

std::vector<std::string> LastByteDiffers(const std::string& stem) {
    std::vector<std::string> names;
    for (int b = 0; b < 256; ++b) names.push_back(stem + static_cast<char>(b));
    for (int b = 0; b < 256; b += 5) names.push_back(stem + static_cast<char>(b) + "z");
    return names;
}

std::vector<std::string> ZeroBytesAtTheEnd() {
    // A name ending within the eight bytes compared and one continuing with zero bytes look
    // alike there: the shorter comes first.
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string n = "k" + std::to_string(i % 30);
        n.append(static_cast<std::size_t>(i / 30), '\0');
        names.push_back(n);
    }
    return names;
}

std::vector<std::string> LongRunsAfterTheFirstDifference() {
    // Two groups that differ early, each sharing 40 more bytes before its names differ.
    std::vector<std::string> names;
    for (int i = 0; i < 800; ++i)
        names.push_back(std::string(1, i % 2 ? 'B' : 'A') + std::string(40, '-') +
                        std::to_string(i * 7919 % 1000));
    return names;
}

std::vector<std::string> Numbered() {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back("quarterly_report_" + std::to_string(100000 + i) + ".xlsx");
    names.push_back("quarterly_report_");
    names.push_back("quarterly_report_1");
    return names;
}

TEST(HostOrder, HandMadeNamesAsAPlainSortOrdersThem) {
    const std::vector<std::vector<std::string>> cases = {
        PrefixChain(40),
        PrefixChain(600),
        LastByteDiffers(std::string(40, 's')),
        LastByteDiffers(""),
        ZeroBytesAtTheEnd(),
        LongRunsAfterTheFirstDifference(),
        Numbered(),
        {"only"},
        {"", "\xff", "\x80", "\x7f", "a"},
    };
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ByPlainSort(cases[i]), Sorted(cases[i], seed++)) << "case " << i;
}

}  // namespace
