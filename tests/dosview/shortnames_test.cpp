// 8.3 names of host names: valid names kept, clashes and long names aliased, aliases
// unique and cheap to give out also when thousands of names share a prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shortnames.h"

namespace {

std::vector<std::string> Names(const std::vector<std::string>& hosts) {
    std::vector<std::string_view> views(hosts.begin(), hosts.end());
    std::vector<std::string> out;
    for (const auto& n : platform::AssignShortNames(views)) out.push_back(n.Str());
    return out;
}

TEST(ShortNames, ValidNamesAreRecognised) {
    struct Case {
        const char* host;
        bool valid;
    };
    const Case cases[] = {
        {"README.TXT", true},   {"readme.txt", true}, {"A", true},
        {"12345678.123", true}, {"!#$%&'()", true},   {"-@^_`{}~.X", true},
        {"123456789", false},   {"A.1234", false},    {".profile", false},
        {"a.b.c", false},       {"two words", false}, {"a+b", false},
        {"ABC.", false},        {"", false},          {"caf\xc3\xa9", false},
        {"a[1]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.valid, platform::IsShortName(c.host)) << c.host;
}

TEST(ShortNames, ListingOrderValidFirstThenAliases) {
    // Listing order is host byte order; names of valid hosts are given out before aliases.
    std::vector<std::string> hosts = {"README.TXT",       "Readme.txt",   "a.b.c",
                                      "longfilename.txt", "longfile.txt", "readme.txt"};
    std::vector<std::string> expected = {"README.TXT",   "README~1.TXT", "AB~1.C",
                                         "LONGFI~1.TXT", "LONGFILE.TXT", "README~2.TXT"};
    EXPECT_EQ(expected, Names(hosts));
}

TEST(ShortNames, AliasRules) {
    struct Case {
        const char* host;
        const char* alias;
    };
    const Case cases[] = {
        {".bashrc", "BASHRC~1"},            // leading dot dropped, no extension left
        {".config.json", "CONFIG~1.JSO"},   // the last dot starts the extension
        {"my file.text", "MYFILE~1.TEX"},   // blanks dropped, extension cut to 3
        {"a+b=c", "A_B_C~1"},               // characters outside the set become "_"
        {"caf\xc3\xa9.txt", "CAF_~1.TXT"},  // one UTF-8 character is one "_"
        {"\xe2\x82\xac\xe2\x82\xac", "__~1"},
        {"...", "_~1"},      // an empty name part becomes "_"
        {".txt.", "TXT~1"},  // a trailing dot starts an empty extension
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"ABC.", "ABC~1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::vector<std::string>{c.alias}, Names({c.host})) << c.host;
}

TEST(ShortNames, NumbersNeedingMoreRoomTakeFewerNameCharacters) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 120; ++i) hosts.push_back("verylongname" + std::to_string(1000 + i) + ".txt");
    std::vector<std::string> names = Names(hosts);
    EXPECT_EQ("VERYLO~1.TXT", names[0]);
    EXPECT_EQ("VERYLO~9.TXT", names[8]);
    EXPECT_EQ("VERYL~10.TXT", names[9]);
    EXPECT_EQ("VERYL~99.TXT", names[98]);
    EXPECT_EQ("VERY~100.TXT", names[99]);
}

TEST(ShortNames, StemsSharingTheirShortenedPrefixShareNumbers) {
    // ABCDEA and ABCDEB each use ~1 to ~9; from ~10 on both stems are cut to ABCDE and
    // take the smallest numbers still free between them.
    std::vector<std::string> hosts;
    for (char x : {'a', 'b'})
        for (int i = 10; i < 22; ++i)
            hosts.push_back(std::string("abcde") + x + "_long_" + std::to_string(i) + ".txt");
    std::vector<std::string> names = Names(hosts);
    EXPECT_EQ("ABCDEA~9.TXT", names[8]);
    EXPECT_EQ("ABCDE~10.TXT", names[9]);
    EXPECT_EQ("ABCDE~12.TXT", names[11]);
    EXPECT_EQ("ABCDEB~1.TXT", names[12]);
    EXPECT_EQ("ABCDE~13.TXT", names[21]);
    EXPECT_EQ("ABCDE~15.TXT", names[23]);
    EXPECT_EQ(hosts.size(), std::set<std::string>(names.begin(), names.end()).size());
}

TEST(ShortNames, AliasesSkipNamesAlreadyTaken) {
    // A valid host name that looks like an alias keeps it; the alias takes the next number.
    std::vector<std::string> expected = {"LONGNA~2", "LONGNA~1", "LONGNA~3"};
    EXPECT_EQ(expected, Names({"LONGNA~2", "longname1", "longname2"}));
    std::vector<std::string> clash = {"LONGNA~1", "LONGNA~2"};
    EXPECT_EQ(clash, Names({"LONGNA~1", "longnamex"}));
}

TEST(ShortNames, ThousandsSharingAPrefixStayUnique) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 20000; ++i)
        hosts.push_back("shared_prefix_document_" + std::to_string(100000 + i) + ".data");
    std::vector<std::string> names = Names(hosts);
    std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(hosts.size(), unique.size());
    for (const auto& n : names) {
        ASSERT_LE(n.size(), 12u) << n;
        ASSERT_LE(n.find('.'), 8u) << n;
    }
    EXPECT_EQ("SHAR~999.DAT", names[998]);
    EXPECT_EQ("SHA~1000.DAT", names[999]);
    EXPECT_EQ("SH~10000.DAT", names[9999]);
}

// The rules written out plainly (every name given out kept in one set, each alias number
// tried from 1), against which the fast assignment must agree on random directories of
// names that clash in case, look like aliases, share stems and carry dots, blanks and
// UTF-8.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::vector<std::string> PlainNames(const std::vector<std::string>& hosts) {
    const std::string dosChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~";
    std::set<std::string> taken;
    std::vector<std::string> names(hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i)
        if (platform::IsShortName(hosts[i]) && taken.insert(Upper(hosts[i])).second)
            names[i] = Upper(hosts[i]);
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (!names[i].empty()) continue;
        const std::string& h = hosts[i];
        std::size_t start = h.find_first_not_of(". ");
        std::size_t dot = h.rfind('.');
        if (start == std::string::npos || (dot != std::string::npos && dot < start))
            dot = std::string::npos;
        std::string name, ext;
        for (std::size_t k = start == std::string::npos ? h.size() : start; k < h.size();) {
            unsigned char lead = static_cast<unsigned char>(h[k]);
            std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            std::size_t n = 1;
            while (n < len && k + n < h.size() && (static_cast<unsigned char>(h[k + n]) & 0xC0) == 0x80)
                ++n;
            char c = Upper(std::string(1, h[k]))[0];
            std::string& part = (dot != std::string::npos && k > dot) ? ext : name;
            if (c != ' ' && c != '.')
                part += (n == 1 && dosChars.find(c) != std::string::npos) ? c : '_';
            k += n;
        }
        if (name.empty()) name = "_";
        name.resize(std::min<std::size_t>(name.size(), 6));
        ext.resize(std::min<std::size_t>(ext.size(), 3));
        for (unsigned number = 1; names[i].empty(); ++number) {
            std::string tail = "~" + std::to_string(number);
            std::string alias = name.substr(0, std::min(name.size(), 8 - tail.size())) + tail +
                                (ext.empty() ? "" : "." + ext);
            if (taken.insert(alias).second) names[i] = alias;
        }
    }
    return names;
}

// Random directories, in listing order, of names that clash in case, look like aliases,
// share stems and carry dots, blanks and UTF-8: 290 small ones, then 10 of up to 3000.
std::vector<std::vector<std::string>> RandomDirectories() {
    const std::vector<std::string> pieces = {"a",   "B",   "read",     "README",   "me",
                                             ".",   " ",   "~1",       "~12",      "x~",
                                             "txt", "TXT", "longname", "\xc3\xa9", "_",
                                             "1",   "99",  "docs.d"};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    std::vector<std::vector<std::string>> dirs;
    for (int round = 0; round < 300; ++round) {
        std::set<std::string> unique;
        std::size_t count = 1 + next(round < 290 ? 40 : 3000);
        while (unique.size() < count) {
            std::string host;
            for (std::uint32_t k = 0, parts = 1 + next(4); k < parts; ++k)
                host += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
            if (host != "." && host != "..") unique.insert(host);
        }
        dirs.emplace_back(unique.begin(), unique.end());
    }
    return dirs;
}

TEST(ShortNames, AgreeWithThePlainRulesOnRandomDirectories) {
    const std::vector<std::vector<std::string>> dirs = RandomDirectories();
    for (std::size_t round = 0; round < dirs.size(); ++round)
        ASSERT_EQ(PlainNames(dirs[round]), Names(dirs[round])) << "round " << round;
}

TEST(ShortNames, AListingsEntriesGetTheKeysOfTheirNames) {
    // The entries' keys are made with their names, a valid name's and an alias's alike.
    for (const std::vector<std::string>& hosts : RandomDirectories()) {
        std::vector<platform::DosEntry> entries(hosts.size());
        for (std::size_t i = 0; i < hosts.size(); ++i) entries[i].Host = hosts[i];
        ASSERT_TRUE(platform::AssignShortNames(entries.data(), entries.size()));
        for (const platform::DosEntry& e : entries) {
            char key[platform::kKeyLength];
            platform::NameKey(e.Name.View(), key);
            ASSERT_EQ(std::string(key, sizeof key), std::string(e.Key, sizeof key)) << e.Host;
        }
    }
}

}  // namespace
