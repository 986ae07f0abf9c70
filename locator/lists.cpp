// The drive list and the mask list: what the locate searches, built once from the drive
// and mask texts before the search and walked from the first entry forwards.
#include "lists.h"

#include <new>

#include "dos.h"
#include "text.h"

namespace {

template <typename Entry>
struct List {
    Entry* First = nullptr;
    Entry* Last = nullptr;

    // New entries go after the last one; duplicates stay.
    Entry* Append() {
        Entry* e = new (dos::GetMem(sizeof(Entry))) Entry{};
        e->Prev = Last;
        if (Last) Last->Next = e;
        else First = e;
        Last = e;
        return e;
    }
};

struct SearchLists {
    List<DriveEntry> Drives;
    List<MaskEntry> Masks;
};
SearchLists lists;

constexpr char kLowestDrive = '@';  // one below "A", accepted all the same

}  // namespace

const DriveEntry* FirstDrive() { return lists.Drives.First; }
const MaskEntry* FirstMask() { return lists.Masks.First; }
const DriveEntry* LastDrive() { return lists.Drives.Last; }
const MaskEntry* LastMask() { return lists.Masks.Last; }

void ClearSearchLists() { lists = SearchLists{}; }

void AddDrive(char letter) { lists.Drives.Append()->Letter = letter; }

void AddMask(String mask) { lists.Masks.Append()->Mask = TrimTrailing(TrimLeading(mask)); }

void AddDrivesOf(String& driveString, std::uint8_t driveCount) {
    const int lastLetter = kLowestDrive + driveCount;
    if (driveString.Contains("ALL")) {
        for (int c = 'A'; c <= lastLetter; ++c) AddDrive(static_cast<char>(c));
        return;
    }
    while (!driveString.Empty()) {
        int c = driveString.At(0);
        if (c >= kLowestDrive && c <= lastLetter) AddDrive(static_cast<char>(c));
        driveString.Delete(1, 1);  // a comma, or anything that is no drive, is skipped
    }
}

// At least one pass: an empty text still gives one empty mask, a trailing comma none.
void AddMasksOf(String& maskString) {
    do {
        std::size_t comma = maskString.Pos(",");
        if (comma > 0) {
            AddMask(maskString.Copy(1, comma - 1));
            maskString.Delete(1, comma);
        } else {
            AddMask(maskString);
            maskString = "";
        }
    } while (!maskString.Empty());
}
