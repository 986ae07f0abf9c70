// 8.3 names of host names: valid names kept, clashes and long names aliased, aliases
// unique and cheap to give out also when thousands of names share a prefix.
#include <gtest/gtest.h>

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
        {"README.TXT", true}, {"readme.txt", true}, {"A", true}, {"12345678.123", true},
        {"!#$%&'()", true},   {"-@^_`{}~.X", true}, {"123456789", false}, {"A.1234", false},
        {".profile", false},  {"a.b.c", false},     {"two words", false}, {"a+b", false},
        {"ABC.", false},      {"", false},          {"caf\xc3\xa9", false}, {"a[1]", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.valid, platform::IsShortName(c.host)) << c.host;
}

TEST(ShortNames, ListingOrderValidFirstThenAliases) {
    // Listing order is host byte order; names of valid hosts are given out before aliases.
    std::vector<std::string> hosts = {"README.TXT", "Readme.txt", "a.b.c", "longfilename.txt",
                                      "longfile.txt", "readme.txt"};
    std::vector<std::string> expected = {"README.TXT", "README~1.TXT", "AB~1.C", "LONGFI~1.TXT",
                                         "LONGFILE.TXT", "README~2.TXT"};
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
        {"...", "_~1"},                     // an empty name part becomes "_"
        {".txt.", "TXT~1"},                 // a trailing dot starts an empty extension
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"ABC.", "ABC~1"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::vector<std::string>{c.alias}, Names({c.host})) << c.host;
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
        for (int i = 10; i < 22; ++i) hosts.push_back(std::string("abcde") + x + "_long_" + std::to_string(i) + ".txt");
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
    for (int i = 0; i < 20000; ++i) hosts.push_back("shared_prefix_document_" + std::to_string(100000 + i) + ".data");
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

}  // namespace
