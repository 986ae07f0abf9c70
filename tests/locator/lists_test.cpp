// The drive list and the mask list as the texts give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists.h"
#include "results.h"

namespace {

// Every test appends to the one pair of lists; these read what one build added.
std::string DrivesAfter(const DriveEntry* mark) {
    std::string s;
    // A null mark means the list was empty before the build, so the walk starts at its head;
    // otherwise it starts just past the old tail.
    for (const DriveEntry* d = mark ? mark->Next : FirstDrive(); d; d = d->Next) s += d->Letter;
    return s;
}

std::vector<std::string> MasksAfter(const MaskEntry* mark) {
    std::vector<std::string> v;
    for (const MaskEntry* m = mark ? mark->Next : FirstMask(); m; m = m->Next)
        v.push_back(m->Mask.Str());
    return v;
}

TEST(DriveListTest, LettersCommasAndAll) {
    struct Case {
        const char* text;
        int count;
        const char* drives;
    };
    // Letters from '@' up to the last of count drives are taken in text order, repeats included,
    // and other characters are skipped: with 5 drives the limit is 'E', so "C,Z" gives "C". "ALL"
    // anywhere, even inside "CALL", gives each drive once and adds no separate C.
    const Case cases[] = {
        {"C,D,E", 5, "CDE"},   {"CDE", 5, "CDE"},
        {"C: D:", 5, "CD"},    {"C,Z", 5, "C"},
        {"ALL", 5, "ABCDE"},   {"CALL", 5, "ABCDE"},
        {"C,ALL", 5, "ABCDE"}, {"@", 5, "@"},
        {"", 5, ""},           {"=C", 5, "C"},
        {"C,C", 5, "CC"},      {"1,[,c,\xC3", 5, ""},
        {"E,F", 5, "E"},       {"ALL", 26, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"A?B", 1, "A"},       {",,,", 5, ""},
    };
    for (const Case& c : cases) {
        // The tail must be noted before the build, since entries of earlier cases stay in the
        // list.
        const DriveEntry* mark = LastDrive();
        String text = c.text;
        AddDrivesOf(text, static_cast<std::uint8_t>(c.count));
        EXPECT_EQ(DrivesAfter(mark), c.drives) << c.text << " with " << c.count << " drives";
        // The check looks at a fresh copy of the case's text because AddDrivesOf uses up its
        // argument, except where it finds "ALL".
        if (!String(c.text).Contains("ALL")) {
            EXPECT_TRUE(text.Empty()) << c.text;
        }
    }
}

TEST(DriveListTest, AllLeavesTheTextAsItWas) {
    String text = "C,ALL";
    AddDrivesOf(text, 3);
    EXPECT_EQ(text, "C,ALL");
}

TEST(DriveListTest, EntriesAreLinkedBothWays) {
    const DriveEntry* mark = LastDrive();
    String text = "CDE";
    AddDrivesOf(text, 5);
    const DriveEntry* c = mark ? mark->Next : FirstDrive();
    ASSERT_NE(c, nullptr);
    // When this test runs first, mark is null and the new head must have a null Prev.
    EXPECT_EQ(c->Prev, mark);
    EXPECT_EQ(c->Next->Prev, c);
    EXPECT_EQ(LastDrive()->Letter, 'E');
    EXPECT_EQ(LastDrive()->Next, nullptr);
}

TEST(MaskListTest, CommasTrimmingAndEmptyMasks) {
    using V = std::vector<std::string>;
    // An empty mask counts before a comma or as the whole text, but not after a trailing comma:
    // "," gives one empty mask, not two. Each mask is cut to 13 characters.
    const std::pair<const char*, V> cases[] = {
        {"*.PAS,*.BAK", {"*.PAS", "*.BAK"}},
        {" *.PAS , *.BAK ", {"*.PAS", "*.BAK"}},
        {"*.PAS,,*.BAK", {"*.PAS", "", "*.BAK"}},
        {",*.PAS", {"", "*.PAS"}},
        {"*.PAS,", {"*.PAS"}},
        {"", {""}},
        {",", {""}},
        {"ABCDEFGHIJKLMNOP", {"ABCDEFGHIJKLM"}},
        {"\t*.C\t", {"*.C"}},
        {"   ABCDEFGHIJKLMN   ", {"ABCDEFGHIJKLM"}},  // trimmed first, then cut
        {"*.*,*.*", {"*.*", "*.*"}},
    };
    for (const auto& [text, expect] : cases) {
        const MaskEntry* mark = LastMask();
        String s = text;
        AddMasksOf(s);
        EXPECT_EQ(MasksAfter(mark), expect) << "[" << text << "]";
        EXPECT_TRUE(s.Empty());
    }
}

TEST(ResultTextTest, DatesTimesAndCounts) {
    dos::DateTime a{2003, 1, 4, 9, 5, 8};
    EXPECT_EQ(DateText(a), "01/04/03");
    EXPECT_EQ(TimeText(a), "09:05.08");
    dos::DateTime b{1991, 12, 31, 23, 59, 58};
    EXPECT_EQ(DateText(b), "12/31/91");
    EXPECT_EQ(TimeText(b), "23:59.58");
    // The year is shown modulo 100, so 2107 reads "07".
    dos::DateTime c{2107, 10, 10, 0, 0, 0};
    EXPECT_EQ(DateText(c), "10/10/07");
    EXPECT_EQ(TimeText(c), "00:00.00");

    // Counts are right-aligned to four places and widen beyond that; 32768 and 65536 lie just past
    // the signed and unsigned 16-bit ranges.
    const std::pair<std::uint32_t, const char*> counts[] = {
        {1, "   1"},      {42, "  42"},     {9999, "9999"},   {10000, "10000"},
        {32767, "32767"}, {32768, "32768"}, {65536, "65536"}, {1234567, "1234567"},
    };
    for (auto [n, text] : counts) EXPECT_EQ(CountText(n), text) << n;
}

}  // namespace
