// Find first / find next over the directory listings.
#include "backend.h"
#include "dos.h"
#include "dosstate.h"
#include "dosview.h"
#include "drives.h"
#include "wildcard.h"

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
    std::uint32_t size = ListingSize(rec.listing);
    for (std::uint32_t i = rec.next; i < size; ++i) {
        const DosEntry* e = ListingEntry(rec.listing, i);
        if (!e || !MatchTemplate(rec.templ, e->key)) continue;
        if (EntryAttributes(rec.listing, i) & kExcludingBits & ~rec.searchAttr) continue;
        EntryFacts facts;
        ShortString<12> name = e->name;
        if (!EntryDetails(rec.listing, i, facts)) continue;  // gone since it was listed
        rec.Attr = facts.attr;
        rec.Time = facts.time;
        rec.Size = facts.size;
        rec.Name = name;
        rec.next = i + 1;
        SetDosError(0);
        return;
    }
    ReleaseListing(rec.listing);
    rec.listing = kNoListing;
    rec.next = 0;
    SetDosError(endError);
}

}  // namespace

namespace dos {

void FindFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec) {
    using namespace platform;
    platform::NoteActivity();
    if (rec.listing != kNoListing) ReleaseListing(rec.listing);
    rec.listing = kNoListing;
    rec.next = 0;
    rec.searchAttr = attr;
    pattern = pattern.substr(0, std::min(pattern.size(), kPatternLimit));
    PathTarget target;
    int error = ResolveTarget(pattern, target);
    if (error == kNotReadyIgnored) error = kNoMoreFiles;
    if (error == 0 && target.last.empty()) error = kFileNotFound;
    if (error != 0) {
        SetDosError(error);
        return;
    }
    MakeTemplate(target.last, rec.templ);
    rec.listing = target.listing;
    HoldListing(rec.listing);
    // A name without wildcards that is not there is "file not found", as DOS says it.
    Scan(rec, HasWildcard(target.last) ? kNoMoreFiles : kFileNotFound);
}

void FindNext(SearchRec& rec) {
    platform::NoteActivity();
    if (rec.listing == platform::kNoListing) {
        platform::SetDosError(kNoMoreFiles);
        return;
    }
    Scan(rec, kNoMoreFiles);
}

}  // namespace dos
