// The directory search: every directory of a drive the walk can enter, depth first, with
// one result line for every entry that matches a mask of the mask list.
#pragma once

#include <cstdint>

#include "dos.h"
#include "shortstr.h"

// Lists the matching entries of one directory (a drive root as "C:\", any other without
// a trailing backslash), after the test for Esc between directories.
void SearchDirectory(String path);
// Walks the subdirectories of a directory, depth first: each one's entries, then its own
// subdirectories.
void SearchSubdirectories(String path);

// The texts of a result line and of the count.
ShortString<15> DateText(const dos::DateTime& dt);  // MM/DD/YY
ShortString<15> TimeText(const dos::DateTime& dt);  // HH:MM.SS
String CountText(std::uint32_t count);              // right-aligned in 4 columns, or wider
