// 8.3 names for host names: which host names are already DOS names, and the aliases
// ("LONGNA~1.TXT") the others get, unique within one directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dosview.h"
#include "shortstr.h"

namespace platform {

// Which host names are already DOS names (IsShortName) is told in dosview.h, for DOS too.

// Whether the DOS name a host name gets has an extension: the same for the name itself
// and for any alias of it, whatever else its directory holds.
bool HasExtension(std::string_view host);

// The DOS names of one directory's host names, given in listing order (the order they
// are listed in).  Names that are already valid 8.3 names keep them unless an earlier
// entry took it; the rest get aliases with the smallest free "~N", after them.  An entry
// that can get no name (ten million clashing aliases) gets an empty one.
// Cost O(n log n), also when thousands of names share their first characters.
std::vector<ShortString<12>> AssignShortNames(const std::vector<std::string_view>& hosts);

// The same for a listing's entries in listing order: each entry's DOS name and key made
// from its host name.  False when an entry could get no name (its name is left empty).
bool AssignShortNames(DosEntry* entries, std::size_t count);

}  // namespace platform
