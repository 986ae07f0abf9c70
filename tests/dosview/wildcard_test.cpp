// Masks as DOS matches them: 8 + 3 templates, "*" filling its part, "?" matching padding.
#include <gtest/gtest.h>

#include <string>

#include "dosview.h"

namespace {

bool Matches(const std::string& mask, const std::string& name) {
    char templ[platform::kKeyLength], key[platform::kKeyLength];
    platform::MakeTemplate(mask, templ);
    platform::NameKey(name, key);
    return platform::MatchTemplate(templ, key);
}

struct Case {
    const char* mask;
    const char* name;
    bool match;
};

constexpr Case kCases[] = {
    {"*.BAK", "OLD.BAK", true},
    {"*.BAK", "OLD.BA", false},
    {"*.bak", "OLD.BAK", true},  // masks are upper-cased like names
    {"*.BAK", "BAK", false},
    {"*.", "README", true},  // "*." only names without an extension
    {"*.", "README.TXT", false},
    {"*.", ".", true},  // the walk sees "." and ".." and skips them by name
    {"*.", "..", true},
    {"*", "README", true},  // "*" is the same as "*."
    {"*", "README.TXT", false},
    {"*.*", "README.TXT", true},
    {"*.*", "README", true},
    {"*.*", ".", true},
    {"*.*", "..", true},
    {"A?.TXT", "A.TXT", true},  // "?" matches the blank padding
    {"A?.TXT", "AB.TXT", true},
    {"A?.TXT", "ABC.TXT", false},
    {"???", "AB", true},
    {"?", "AB", false},
    {"R*ME.TXT", "README.TXT", true},  // what follows "*" in its part is ignored
    {"R*ME.TXT", "RX.TXT", true},
    {"*.T*", "A.TXT", true},
    {"*.T*", "A.DOC", false},
    {"LONGFILENAME.TXT", "LONGFILE.TXT", true},   // characters beyond 8 are ignored
    {"LONGFILENAME.TXTX", "LONGFILE.TXT", true},  // and beyond 3
    {"README.TXT", "README.TXT", true},
    {"README.TXT", "READ.TXT", false},
    {"", "README", false},  // an empty mask matches nothing
    {"", ".", false},
    {"A.B.C", "A.B", true},  // the extension ends at a second dot
};

TEST(Wildcard, TemplatesMatchAsDosMatches) {
    for (const Case& c : kCases)
        EXPECT_EQ(c.match, Matches(c.mask, c.name)) << "mask " << c.mask << " name " << c.name;
}

TEST(Wildcard, TemplateOfStarsAndOverlongParts) {
    char templ[platform::kKeyLength];
    platform::MakeTemplate("*.*", templ);
    EXPECT_EQ("???????????", std::string(templ, platform::kKeyLength));
    platform::MakeTemplate("AB*", templ);
    EXPECT_EQ("AB??????   ", std::string(templ, platform::kKeyLength));
    platform::MakeTemplate("abcdefghij.klmn", templ);
    EXPECT_EQ("ABCDEFGHKLM", std::string(templ, platform::kKeyLength));
}

TEST(Wildcard, KeysOfNames) {
    char key[platform::kKeyLength];
    platform::NameKey("readme.txt", key);
    EXPECT_EQ("README  TXT", std::string(key, platform::kKeyLength));
    platform::NameKey("..", key);
    EXPECT_EQ("..         ", std::string(key, platform::kKeyLength));
    EXPECT_TRUE(platform::HasWildcard("A?.TXT"));
    EXPECT_TRUE(platform::HasWildcard("*"));
    EXPECT_FALSE(platform::HasWildcard("A.TXT"));
}

}  // namespace
