// The directory search: every directory of a drive the walk can enter, depth first, with
// one result line for every entry that matches a mask of the mask list.
#include "search.h"

#include "console.h"
#include "keys.h"
#include "layout.h"
#include "lists.h"
#include "locator.h"
#include "results.h"
#include "screen.h"
#include "text.h"

namespace {

// A pattern is a short string, so the find service takes at most this much of one.  A
// directory whose path and mask would be longer cannot be named to it and is not
// searched: a cut pattern would list another directory's entries under this one's name,
// and a walk whose pattern keeps being cut to the same text would never end.
constexpr std::size_t kFindPatternLimit = String::kMax;

// Two decimal digits, a "0" in front below 10.  Written digit by digit: every result
// line takes six of them.
void AppendTwoDigits(ShortString<15>& s, unsigned value) {
    value %= 100;
    s += static_cast<char>('0' + value / 10);
    s += static_cast<char>('0' + value % 10);
}

// Whether a path given its backslash (`base`) and followed by `tail` is whole: a path that
// fills a short string has no room left for the backslash, and a longer text is cut.
bool Fits(const String& base, std::string_view tail) {
    return base.Length() < kFindPatternLimit && base.Length() + tail.size() <= kFindPatternLimit;
}

// A key typed during the search is taken between directories: Esc ends the run, any
// other key is dropped.
void AbortTest() {
    if (!con::KeyWaiting()) return;
    if (ReadKey().Code == kEsc) AbortLocator();
}

// The path is written whole, up to the window's right frame: the date and time overwrite
// what they cover of a long one.
String PathOnRow(const String& path) { return path.Copy(1, kInsideRight - kPathColumn + 1); }

void WriteResultLine(const String& path, const dos::SearchRec& rec) {
    ++Run.FilesFound;
    WriteAt(CountText(Run.FilesFound), kCountColumn, kStatusRow, Colours.HeadingAttr);
    dos::DateTime dt = dos::UnpackTime(rec.Time);
    const int row = Run.ResultRow;
    WriteAt(rec.Name, kNameColumn, row, Colours.ResultsAttr);
    WriteAt(PathOnRow(path), kPathColumn, row, Colours.ResultsAttr);
    WriteAt(DateText(dt), kDateColumn, row, Colours.ResultsAttr);
    WriteAt(TimeText(dt), kTimeColumn, row, Colours.ResultsAttr);
    if (++Run.ResultRow > kLastResultRow) {
        Run.ResultRow = kFirstResultRow;
        PagePause();
    }
}

// Three fields of two digits with a separator after the first two: "MM/DD/YY", "HH:MM.SS".
ShortString<15> TwoDigitFields(unsigned first, char after1, unsigned second, char after2,
                               unsigned third) {
    ShortString<15> s;
    AppendTwoDigits(s, first);
    s += after1;
    AppendTwoDigits(s, second);
    s += after2;
    AppendTwoDigits(s, third);
    return s;
}

}  // namespace

ShortString<15> DateText(const dos::DateTime& dt) {
    return TwoDigitFields(dt.Month, '/', dt.Day, '/', dt.Year);  // the year's last two digits
}

ShortString<15> TimeText(const dos::DateTime& dt) {
    return TwoDigitFields(dt.Hour, ':', dt.Min, '.', dt.Sec);
}

String CountText(std::uint32_t count) {
    constexpr std::size_t kWidth = 4;
    char digits[16];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    while (sizeof digits - at < kWidth) digits[--at] = ' ';
    return String(std::string_view(digits + at, sizeof digits - at));
}

void SearchDirectory(String path) {
    AbortTest();
    const String base = AddBackslash(path);
    for (const MaskEntry* m = FirstMask(); m; m = m->Next) {
        if (!Fits(base, m->Mask)) continue;
        const String pattern = base + m->Mask;
        // Every entry DOS returns is listed: hidden, system, directories, "." and "..".
        dos::SearchRec rec;
        dos::FindFirst(pattern, dos::kAnyFile, rec);
        while (dos::DosError() == 0) {
            WriteResultLine(path, rec);
            dos::FindNext(rec);
        }
    }
}

// "*." finds only names without an extension, so a directory with one is never entered;
// nor is one with any attribute bit besides the directory bit (hidden, system, a link),
// so the walk cannot loop.
void SearchSubdirectories(String path) {
    const String base = AddBackslash(path);
    if (!Fits(base, "*.")) return;
    dos::SearchRec rec;
    dos::FindFirst(base + "*.", dos::kDirectory, rec);
    while (dos::DosError() == 0) {
        if (rec.Attr == dos::kDirectory && !(rec.Name == ".") && !(rec.Name == "..") &&
            Fits(base, rec.Name)) {
            const String sub = base + rec.Name;
            SearchDirectory(sub);
            SearchSubdirectories(sub);
        }
        dos::FindNext(rec);
    }
}
