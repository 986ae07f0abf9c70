// The lookups in a listing that the other files of the DOS view share.
#pragma once

#include <cstdint>
#include <string_view>

#include "listingcache.h"

namespace platform {

// Index of the listing's entry whose host name is `host`, or -1 (the entries from
// `FirstHost` on are in host-name order).
std::int32_t HostIndex(const Slot& s, std::string_view host);

// Marks the entry `name` of a listing as a pseudo file system's root: it is a system
// directory, which no walk enters and no path passes through.
void MarkPseudoRoot(Slot& s, std::string_view name);

}  // namespace platform
