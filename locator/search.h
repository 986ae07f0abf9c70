// The directory search: every directory of a drive the walk can enter, depth first, and
// every entry in it that matches a mask of the mask list, handed to what consumes the
// matches (the results pages, or the list for scripts and pipes).
#pragma once

#include "dos.h"
#include "shortstr.h"

// What the walk does with each match: `dir` is the directory as the walk names it (a
// drive root as "C:\", any other without a trailing backslash), `rec` the search record
// that has just returned the entry.
using MatchHandler = void (*)(const String& dir, const dos::SearchRec& rec);
// Whether a drive of the drive list is searched: its probe, and what is shown of it.
using DriveGate = bool (*)(char letter);

struct WalkHandlers {
    DriveGate EnterDrive;
    MatchHandler Match;
};

// Walks every drive of the drive list, in order, that `handlers` lets in: its root's
// matches, then its subdirectories depth first.
void SearchDrives(const WalkHandlers& handlers);

// The two halves of a drive's walk, with the handlers SearchDrives was last given.
// Lists the matching entries of one directory, after the test for Esc between
// directories.
void SearchDirectory(String path);
// Walks the subdirectories of a directory, depth first: each one's entries, then its own
// subdirectories.
void SearchSubdirectories(String path);
