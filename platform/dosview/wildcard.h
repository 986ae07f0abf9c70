// DOS file-name masks: the 8 + 3 character template a mask becomes, and how a name matches it.
#pragma once

#include <string_view>

namespace platform {

// Length of a name key and of a template: 8 name characters, then 3 of the extension.
constexpr int kKeyLength = 11;

// The blank-padded 8 + 3 key of a DOS name ("README.TXT" -> "README  TXT"); "." and ".."
// keep their dots in the name part.  Letters are upper-cased; characters beyond 8 or 3
// are dropped, as DOS cuts an over-long name given in a path.
void NameKey(std::string_view name, char key[kKeyLength]);

// The template of a mask: a "*" fills the rest of its part with "?", the name part ends
// at the first dot, characters beyond 8 or 3 are ignored.  An empty mask gives a template
// that matches no name.
void MakeTemplate(std::string_view mask, char templ[kKeyLength]);

// Whether a name key matches a template: "?" matches any character or the blank padding.
bool MatchTemplate(const char templ[kKeyLength], const char key[kKeyLength]);

// Whether a mask holds a wildcard ("?" or "*").
bool HasWildcard(std::string_view mask);

}  // namespace platform
