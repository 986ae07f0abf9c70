// 8.3 names for host names: valid names kept, every other name aliased with "~N".
#include "shortnames.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ascii.h"

namespace platform {

namespace {

constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
constexpr unsigned kMaxAliasNumber = 9999999;  // "~" and 7 digits fill the name part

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
        char c = ascii::Upper(host[i]);
        std::string& part = (lastDot != std::string_view::npos && i > lastDot) ? ext : name;
        if (c != ' ' && c != '.') part += (len == 1 && IsDosChar(c)) ? c : '_';
        i += len;
    }
    if (name.empty()) name.push_back('_');
    if (name.size() > 6) name.resize(6);
    if (ext.size() > 3) ext.resize(3);
}

// "~N" and the name characters that fit beside it, then the extension.
ShortString<12> AliasWithNumber(const std::string& name, const std::string& ext, unsigned n) {
    char number[12];
    std::size_t digits = sizeof number;
    do {
        number[--digits] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    number[--digits] = '~';
    std::size_t numberLength = sizeof number - digits;
    ShortString<12> alias(std::string_view(name).substr(0, std::min(name.size(), 8 - numberLength)));
    alias += std::string_view(number + digits, numberLength);
    if (!ext.empty()) alias.Append('.').Append(ext);
    return alias;
}

// The DOS names given out so far in one listing, as indices into its names: open
// addressing, so that a name costs no allocation of its own.
class TakenNames {
public:
    explicit TakenNames(const NameTable& table) : table_(table) {
        std::size_t capacity = 16;
        while (capacity < table.count * 2) capacity *= 2;
        slots_.assign(capacity, kFree);
    }
    // Gives entry i the name it now holds, unless an entry already has it.
    bool Take(std::size_t i) {
        std::string_view name = table_.name(i).View();
        std::size_t at = Hash(name) & (slots_.size() - 1);
        for (; slots_[at] != kFree; at = (at + 1) & (slots_.size() - 1))
            if (table_.name(slots_[at]).View() == name) return false;
        slots_[at] = static_cast<std::uint32_t>(i);
        return true;
    }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    static std::size_t Hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    const NameTable& table_;
    std::vector<std::uint32_t> slots_;
};

// Whether every host name is a valid 8.3 name in upper case already: then each keeps its
// own, they cannot clash, and no name needs looking up.
bool AllShortAndUpper(const NameTable& table) {
    for (std::size_t i = 0; i < table.count; ++i) {
        std::string_view host = table.host(i);
        if (!IsShortName(host)) return false;
        for (char c : host)
            if (c >= 'a' && c <= 'z') return false;
    }
    return true;
}

// The smallest free "~N" for entry i's alias stem, written into its name; false when none
// is left (ten million clashing aliases).
bool GiveAlias(const NameTable& table, std::size_t i, TakenNames& taken,
               std::unordered_map<std::string, unsigned>& nextNumber) {
    std::string name, ext;
    AliasParts(table.host(i), name, ext);
    unsigned first = 1;
    for (std::size_t digits = 1; first <= kMaxAliasNumber; ++digits) {
        unsigned last = first * 10 - 1;
        std::string stem = name.substr(0, 7 - digits) + "." + ext + static_cast<char>('0' + digits);
        unsigned& n = nextNumber.try_emplace(stem, first).first->second;
        while (n <= last) {
            table.name(i) = AliasWithNumber(name, ext, n++);
            if (taken.Take(i)) return true;
        }
        first = last + 1;
    }
    table.name(i) = ShortString<12>();
    return false;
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
        if (i != dot && !IsDosChar(ascii::Upper(host[i]))) return false;
    }
    return true;
}

void AssignShortNames(const NameTable& table) {
    if (AllShortAndUpper(table)) {
        for (std::size_t i = 0; i < table.count; ++i) table.name(i) = table.host(i);
        return;
    }
    TakenNames taken(table);
    std::vector<std::uint32_t> aliased;
    for (std::size_t i = 0; i < table.count; ++i) {
        std::string_view host = table.host(i);
        ShortString<12>& name = table.name(i);
        name = ShortString<12>();
        if (IsShortName(host)) {
            for (char c : host) name += ascii::Upper(c);
            if (taken.Take(i)) continue;
        }
        aliased.push_back(static_cast<std::uint32_t>(i));
    }
    // The next number worth trying for each alias stem: the name characters that fit
    // beside a number of that many digits, and the extension.  It only grows, and every
    // number below it is taken, so thousands of names sharing a stem cost one step each
    // instead of a search from 1 every time.
    std::unordered_map<std::string, unsigned> nextNumber;
    for (std::uint32_t i : aliased) GiveAlias(table, i, taken, nextNumber);
}

std::vector<ShortString<12>> AssignShortNames(const std::vector<std::string_view>& hosts) {
    std::vector<ShortString<12>> names(hosts.size());
    NameTable table;
    table.count = hosts.size();
    table.host = [&hosts](std::size_t i) { return hosts[i]; };
    table.name = [&names](std::size_t i) -> ShortString<12>& { return names[i]; };
    AssignShortNames(table);
    return names;
}

}  // namespace platform
