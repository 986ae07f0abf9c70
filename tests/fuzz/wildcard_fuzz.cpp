// DOS mask matching against a plain reference written from the rule itself: a mask's name
// part and extension are compared character by character with the name's, blanks padding
// both, "?" matching anything, "*" everything after it in its part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosview.h"
#include "fuzzcheck.h"
#include "shortnames.h"

namespace {

char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The part of `s` before its first dot, and the one after it up to a second dot.
void Parts(std::string_view s, std::string_view& name, std::string_view& ext) {
    std::size_t dot = s.find('.');
    name = s.substr(0, dot);
    ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    ext = ext.substr(0, ext.find('.'));
}

bool PartMatches(std::string_view mask, std::string_view name, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        char m = i < mask.size() ? mask[i] : ' ';
        if (m == '*') return true;
        char n = i < name.size() ? name[i] : ' ';
        if (m != '?' && Up(m) != Up(n)) return false;
    }
    return true;
}

bool Reference(std::string_view mask, std::string_view name) {
    if (mask.empty()) return false;
    std::string_view mn, me, nn, ne;
    Parts(mask, mn, me);
    if (name == "." || name == "..") {
        nn = name;
    } else {
        Parts(name, nn, ne);
    }
    return PartMatches(mn, nn, 8) && PartMatches(me, ne, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Input: MASK, a 0 byte, then names separated by 0 bytes.
    std::string_view all(reinterpret_cast<const char*>(data), size);
    std::size_t cut = all.find('\0');
    std::string_view mask = all.substr(0, cut);
    if (mask.size() > 255) return 0;
    char templ[platform::kKeyLength];
    platform::MakeTemplate(mask, templ);
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
    std::string names[] = {".", "..", "README.TXT", "A", "ABCDEFGH.IJK"};
    auto check = [&](std::string_view name) {
        char key[platform::kKeyLength];
        platform::NameKey(name, key);
        FUZZ_CHECK(platform::MatchTemplate(templ, key) == Reference(mask, name),
                   "the matcher agrees with the plain reference");
    };
    for (const std::string& n : names) check(n);
    while (!rest.empty()) {
        std::size_t end = rest.find('\0');
        std::string_view name = rest.substr(0, end);
        // Only DOS names are matched: upper-cased valid 8.3 names, and the two dot entries.
        std::string upper(name);
        for (char& c : upper) c = Up(c);
        if (platform::IsShortName(upper)) check(upper);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return 0;
}
