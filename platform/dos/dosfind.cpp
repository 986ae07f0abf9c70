// Find first / find next over the directory listings.
#include "backend.h"
#include "dos.h"
#include "dosstate.h"
#include "dosview.h"
#include "drives.h"

namespace {

// A pattern is a short string: the service takes all of it, up to 255 characters (the old
// run-time took only 79, which left deep directories out of every walk).
constexpr std::size_t kPatternLimit = String::kMax;
// Hidden, system and directory entries are returned only when the search asks for them;
// read-only and archive never keep an entry back.
constexpr std::uint8_t kExcludingBits = dos::kHidden | dos::kSysFile | dos::kDirectory;

// Goes on from the record's next entry; `endError` is the error variable when none is left.
void Scan(dos::SearchRec& rec, int endError) {
    using namespace platform;
    std::uint32_t size = ListingSize(rec.Listing);
    for (std::uint32_t i = rec.Next; i < size; ++i) {
        const DosEntry* e = ListingEntry(rec.Listing, i);
        if (!e || !MatchTemplate(rec.Templ, e->Key)) continue;
        EntryFacts facts;
        ShortString<12> name = e->Name;
        // Left out by the search attribute, or gone since it was listed.
        if (!EntryDetails(rec.Listing, i, facts, false, kExcludingBits & ~rec.SearchAttr)) continue;
        rec.Attr = facts.Attr;
        rec.Time = facts.Time;
        rec.Size = facts.Size;
        rec.Name = name;
        rec.Next = i + 1;
        SetDosError(0);
        return;
    }
    ReleaseListing(rec.Listing);
    rec.Listing = kNoListing;
    rec.Next = 0;
    SetDosError(endError);
}

}  // namespace

namespace dos {

void FindFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec) {
    using namespace platform;
    platform::NoteActivity();
    if (rec.Listing != kNoListing) ReleaseListing(rec.Listing);
    rec.Listing = kNoListing;
    rec.Next = 0;
    rec.SearchAttr = attr;
    pattern = pattern.substr(0, std::min(pattern.size(), kPatternLimit));
    PathTarget target;
    int error = ResolveTarget(pattern, target);
    if (error == kNotReadyIgnored) error = kNoMoreFiles;
    if (error == 0 && target.Last.empty()) error = kFileNotFound;
    if (error != 0) {
        SetDosError(error);
        return;
    }
    MakeTemplate(target.Last, rec.Templ);
    NoteSearch(rec.Templ, attr);  // the states of what it returns are asked ahead of a walk
    rec.Listing = target.Listing;
    HoldListing(rec.Listing);
    // A name without wildcards that is not there is "file not found", as DOS says it.
    Scan(rec, HasWildcard(target.Last) ? kNoMoreFiles : kFileNotFound);
}

void FindNext(SearchRec& rec) {
    platform::NoteActivity();
    if (rec.Listing == platform::kNoListing) {
        platform::SetDosError(kNoMoreFiles);
        return;
    }
    Scan(rec, kNoMoreFiles);
}

// The entry the record returned is the one before its next; it is checked by its name, as a
// listing read anew meanwhile may hold other entries at that place.
bool FoundHostPath(const SearchRec& rec, std::string& path) {
    if (rec.Listing == platform::kNoListing || rec.Next == 0) return false;
    const platform::DosEntry* e = platform::ListingEntry(rec.Listing, rec.Next - 1);
    if (!e || !(e->Name == rec.Name)) return false;
    path = platform::EntryHostPath(rec.Listing, rec.Next - 1);
    return !path.empty();
}

}  // namespace dos
