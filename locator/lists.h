// The drive list and the mask list: what the locate searches, built once from the drive
// and mask texts before the search and walked from the first entry forwards.
#pragma once

#include <cstdint>

#include "shortstr.h"

struct DriveEntry {
    DriveEntry* Next;
    DriveEntry* Prev;
    char Letter;
};

struct MaskEntry {
    MaskEntry* Next;
    MaskEntry* Prev;
    ShortString<13> Mask;  // a longer mask is cut to its first 13 characters
};

const DriveEntry* FirstDrive();
const MaskEntry* FirstMask();
const DriveEntry* LastDrive();
const MaskEntry* LastMask();

// Both lists empty.  Entries are heap blocks that live until the program ends.
void ClearSearchLists();
// Appends one entry to the end of its list.
void AddDrive(char letter);
// The mask trimmed of blanks and control characters at both ends, cut to 13.
void AddMask(String mask);

// The two halves of BuildSearchLists (of the run) on texts of their own; both leave the text empty
// (except that a text naming "ALL" stays as it was).  `driveCount` letters are valid.
void AddDrivesOf(String& driveString, std::uint8_t driveCount);
void AddMasksOf(String& maskString);
