// DOS file-name masks: templates and matching, as the find services use them.
#include "dosview.h"

#include <cstring>

#include "ascii.h"

namespace platform {

namespace {

// Fills one part (name or extension) of a key or template from `text`; with `stars`,
// a "*" fills the rest of the part with "?" and ends it.
void FillPart(std::string_view text, char* out, std::size_t width, bool stars) {
    std::memset(out, ' ', width);
    for (std::size_t i = 0; i < text.size() && i < width; ++i) {
        if (stars && text[i] == '*') {
            std::memset(out + i, '?', width - i);
            return;
        }
        out[i] = ascii::Upper(text[i]);
    }
}

void Split(std::string_view s, std::string_view& name, std::string_view& ext) {
    std::size_t dot = s.find('.');
    name = s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    std::size_t dot2 = ext.find('.');
    if (dot2 != std::string_view::npos) ext = ext.substr(0, dot2);
}

}  // namespace

void NameKey(std::string_view name, char key[kKeyLength]) {
    if (name == "." || name == "..") {
        FillPart(name, key, 8, false);
        std::memset(key + 8, ' ', 3);
        return;
    }
    std::string_view base, ext;
    Split(name, base, ext);
    FillPart(base, key, 8, false);
    FillPart(ext, key + 8, 3, false);
}

void MakeTemplate(std::string_view mask, char templ[kKeyLength]) {
    std::string_view base, ext;
    Split(mask, base, ext);
    FillPart(base, templ, 8, true);
    FillPart(ext, templ + 8, 3, true);
}

bool MatchTemplate(const char templ[kKeyLength], const char key[kKeyLength]) {
    for (int i = 0; i < kKeyLength; ++i) {
        if (templ[i] != '?' && templ[i] != key[i]) return false;
    }
    return true;
}

bool HasWildcard(std::string_view mask) { return mask.find_first_of("?*") != std::string_view::npos; }

}  // namespace platform
