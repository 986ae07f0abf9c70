// 8.3 names for host names: valid names kept, every other name aliased with "~N".
#include "shortnames.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
constexpr unsigned kMaxAliasNumber = 9999999;  // "~" and 7 digits fill the name part

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDosChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kPunctuation.find(c) != std::string_view::npos;
}

// Bytes of the UTF-8 sequence starting at `i`, so that one character becomes one "_".
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < want && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

// The alias's stem: name part (at most 6 characters, "_" when empty) and extension
// (at most 3), from a host name with leading dots, spaces and every dot but the last
// dropped, and every other character outside the DOS set turned into "_".
void AliasParts(std::string_view host, std::string& name, std::string& ext) {
    std::size_t start = 0;
    while (start < host.size() && (host[start] == '.' || host[start] == ' ')) ++start;
    std::size_t lastDot = host.rfind('.');
    if (lastDot != std::string_view::npos && lastDot < start) lastDot = std::string_view::npos;
    name.clear();
    ext.clear();
    for (std::size_t i = start; i < host.size();) {
        std::size_t len = SequenceLength(host, i);
        char c = Upper(host[i]);
        std::string& part = (lastDot != std::string_view::npos && i > lastDot) ? ext : name;
        if (c != ' ' && c != '.') part += (len == 1 && IsDosChar(c)) ? c : '_';
        i += len;
    }
    if (name.empty()) name.push_back('_');
    if (name.size() > 6) name.resize(6);
    if (ext.size() > 3) ext.resize(3);
}

std::string AliasWithNumber(const std::string& name, const std::string& ext, unsigned n) {
    char number[12];
    int digits = std::snprintf(number, sizeof number, "~%u", n);
    std::string alias(name, 0, std::min(name.size(), static_cast<std::size_t>(8 - digits)));
    alias.append(number, static_cast<std::size_t>(digits));
    if (!ext.empty()) alias.append(1, '.').append(ext);
    return alias;
}

}  // namespace

bool IsShortName(std::string_view host) {
    if (host.empty() || host[0] == '.') return false;
    std::size_t dot = host.find('.');
    std::size_t nameLen = dot == std::string_view::npos ? host.size() : dot;
    if (nameLen < 1 || nameLen > 8) return false;
    if (dot != std::string_view::npos) {
        std::size_t extLen = host.size() - dot - 1;
        if (extLen < 1 || extLen > 3) return false;
    }
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (i != dot && !IsDosChar(Upper(host[i]))) return false;
    }
    return true;
}

std::vector<ShortString<12>> AssignShortNames(const std::vector<std::string_view>& hosts) {
    std::vector<ShortString<12>> names(hosts.size());
    std::unordered_set<std::string> taken;
    taken.reserve(hosts.size() * 2);
    std::vector<std::size_t> aliased;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        std::string upper(hosts[i]);
        for (char& c : upper) c = Upper(c);
        if (IsShortName(hosts[i]) && taken.insert(upper).second)
            names[i] = upper;
        else
            aliased.push_back(i);
    }
    // The next number worth trying for each alias stem: the name characters that fit
    // beside a number of that many digits, and the extension.  It only grows, and every
    // number below it is taken, so thousands of names sharing a stem cost one step each
    // instead of a search from 1 every time.
    std::unordered_map<std::string, unsigned> nextNumber;
    std::string name, ext;
    for (std::size_t i : aliased) {
        AliasParts(hosts[i], name, ext);
        unsigned first = 1;
        for (std::size_t digits = 1; first <= kMaxAliasNumber && names[i].Empty(); ++digits) {
            unsigned last = first * 10 - 1;
            std::string stem = name.substr(0, 7 - digits) + "." + ext + static_cast<char>('0' + digits);
            unsigned& n = nextNumber.try_emplace(stem, first).first->second;
            while (n <= last && names[i].Empty()) {
                std::string alias = AliasWithNumber(name, ext, n++);
                if (taken.insert(alias).second) names[i] = alias;
            }
            first = last + 1;
        }
    }
    return names;
}

}  // namespace platform
