// The directory search: every directory of a drive the walk can enter, depth first, and
// every entry in it that matches a mask of the mask list, handed to the walk's consumer.
#include "search.h"

#include "console.h"
#include "keys.h"
#include "lists.h"
#include "locator.h"
#include "text.h"

namespace {

// A pattern is a short string, so the find service takes at most this much of one.  A
// directory whose path and mask would be longer cannot be named to it and is not
// searched: a cut pattern would list another directory's entries under this one's name,
// and a walk whose pattern keeps being cut to the same text would never end.
constexpr std::size_t kFindPatternLimit = String::kMax;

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

// The handlers of the walk under way.
WalkHandlers walk = {};

}  // namespace

void SearchDrives(const WalkHandlers& handlers) {
    walk = handlers;
    for (const DriveEntry* d = FirstDrive(); d; d = d->Next) {
        if (!walk.EnterDrive(d->Letter)) continue;
        Run.WorkPath = String::Of(d->Letter) + ":\\";
        SearchDirectory(Run.WorkPath);
        SearchSubdirectories(Run.WorkPath);
    }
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
            walk.Match(path, rec);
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
