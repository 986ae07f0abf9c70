// 8.3 names for host names: valid names kept, every other name aliased with "~N".
#include "shortnames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ascii.h"

namespace platform {

namespace {

constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
constexpr unsigned kMaxAliasNumber = 9999999;  // "~" and 7 digits fill the name part

// Which bytes may stand in a DOS name, looked up rather than searched for: every
// character of every listed name passes here.
constexpr std::array<bool, 256> kDosChars = [] {
    std::array<bool, 256> table{};
    for (char c = 'A'; c <= 'Z'; ++c) table[static_cast<unsigned char>(c)] = true;
    for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
    for (char c : kPunctuation) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool IsDosChar(char c) { return kDosChars[static_cast<unsigned char>(c)]; }

// Bytes of the UTF-8 sequence starting at `i`, so that one character becomes one "_".
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < want && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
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
    const bool hasExt = lastDot != std::string_view::npos;
    for (std::size_t i = start; i < host.size() && ext.size() < 3;) {
        bool inExt = hasExt && i > lastDot;
        if (!inExt && name.size() == 6) {
            if (!hasExt) break;
            i = lastDot + 1;  // nothing more of the name part is kept
            continue;
        }
        std::size_t len = SequenceLength(host, i);
        char c = ascii::Upper(host[i]);
        std::string& part = inExt ? ext : name;
        if (c != ' ' && c != '.') part += (len == 1 && IsDosChar(c)) ? c : '_';
        i += len;
    }
    if (name.empty()) name.push_back('_');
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

// The valid 8.3 names given out in one listing, as indices into its names: open
// addressing, so that a name costs no allocation of its own.  Aliases need no place here:
// the stem and the digit count show in an alias, and each stem's numbers only grow, so no
// two aliases are ever the same; an alias is only looked up, against the valid names.
class TakenNames {
public:
    TakenNames(const NameTable& table, std::size_t count) : table_(table) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, kFree);
    }
    // Gives entry i the name it now holds, unless an entry already has it.
    bool Take(std::size_t i) {
        std::size_t at = Find(table_.Name(i).View());
        if (slots_[at] != kFree) return false;
        slots_[at] = static_cast<std::uint32_t>(i);
        return true;
    }
    bool Contains(std::string_view name) const { return slots_[Find(name)] != kFree; }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    static std::size_t Hash(std::string_view s) {
        std::uint64_t h = 14695981039346656037ull;
        for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    // The slot holding `name`, or the free one where it would go.
    std::size_t Find(std::string_view name) const {
        std::size_t at = Hash(name) & (slots_.size() - 1);
        while (slots_[at] != kFree && table_.Name(slots_[at]).View() != name)
            at = (at + 1) & (slots_.size() - 1);
        return at;
    }
    const NameTable& table_;
    std::vector<std::uint32_t> slots_;
};

// Whether every host name is a valid 8.3 name in upper case already: then each keeps its
// own, they cannot clash, and no name needs looking up.
bool AllShortAndUpper(const NameTable& table) {
    for (std::size_t i = 0; i < table.Count; ++i) {
        std::string_view host = table.Host(i);
        if (!IsShortName(host)) return false;
        for (char c : host)
            if (c >= 'a' && c <= 'z') return false;
    }
    return true;
}

// What the aliases given so far leave: for each stem (the name characters that fit beside
// a number of that many digits, the extension, the digit count) the next number worth
// trying, and for each whole name part and extension the first digit count whose numbers
// are not all used up.  Both only grow, so thousands of names sharing a stem cost one step
// each instead of a search from 1 every time.
// Counts by a short key: looked through in a row while there are few (most directories
// have a handful of stems), hashed once there are many.
class StemCounts {
public:
    // The count of `key`, made with `start` when new.
    unsigned& At(const std::string& key, unsigned start) {
        if (hashed_.empty()) {
            for (auto& [k, v] : few_)
                if (k == key) return v;
            if (few_.size() < kFew) return few_.emplace_back(key, start).second;
            for (auto& [k, v] : few_) hashed_.emplace(std::move(k), v);
            few_.clear();
        }
        return hashed_.try_emplace(key, start).first->second;
    }

private:
    static constexpr std::size_t kFew = 16;
    std::vector<std::pair<std::string, unsigned>> few_;
    std::unordered_map<std::string, unsigned> hashed_;
};

struct AliasCounts {
    StemCounts NextNumber;
    StemCounts FirstDigits;
};

// The smallest free "~N" for entry i's alias stem, written into its name; false when none
// is left (ten million clashing aliases).
bool GiveAlias(const NameTable& table, std::size_t i, const TakenNames& taken, AliasCounts& counts) {
    std::string name, ext;
    AliasParts(table.Host(i), name, ext);
    std::string key = name;
    key.append(1, '.').append(ext);
    unsigned& digits = counts.FirstDigits.At(key, 1);
    unsigned first = 1;
    for (std::size_t d = 1; d < digits; ++d) first *= 10;
    for (; first <= kMaxAliasNumber; ++digits) {
        unsigned last = first * 10 - 1;
        key.assign(name, 0, std::min<std::size_t>(name.size(), 7 - digits));
        key.append(1, '.').append(ext).append(1, static_cast<char>('0' + digits));
        unsigned& n = counts.NextNumber.At(key, first);
        while (n <= last) {
            ShortString<12> alias = AliasWithNumber(name, ext, n++);
            if (taken.Contains(alias.View())) continue;
            table.Name(i) = alias;
            return true;
        }
        first = last + 1;
    }
    table.Name(i) = ShortString<12>();
    return false;
}

}  // namespace

bool IsShortName(std::string_view host) {
    if (host.empty() || host.size() > 12 || host[0] == '.') return false;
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

bool HasExtension(std::string_view host) {
    if (host.find('.') == std::string_view::npos) return false;
    if (IsShortName(host)) return true;
    std::string name, ext;
    AliasParts(host, name, ext);
    return !ext.empty();
}

void AssignShortNames(const NameTable& table) {
    if (AllShortAndUpper(table)) {
        for (std::size_t i = 0; i < table.Count; ++i) table.Name(i) = table.Host(i);
        return;
    }
    std::vector<std::uint32_t> valid, aliased;
    for (std::size_t i = 0; i < table.Count; ++i) {
        std::string_view host = table.Host(i);
        ShortString<12>& name = table.Name(i);
        name = ShortString<12>();
        if (!IsShortName(host)) {
            aliased.push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        for (char c : host) name += ascii::Upper(c);
        valid.push_back(static_cast<std::uint32_t>(i));
    }
    // An earlier entry keeps a valid name that two host names share once upper-cased.
    TakenNames taken(table, valid.size());
    std::vector<std::uint32_t> clashing;
    for (std::uint32_t i : valid)
        if (!taken.Take(i)) clashing.push_back(i);
    if (!clashing.empty()) {
        aliased.insert(aliased.end(), clashing.begin(), clashing.end());
        std::sort(aliased.begin(), aliased.end());  // aliases are given in listing order
    }
    AliasCounts counts;
    for (std::uint32_t i : aliased) GiveAlias(table, i, taken, counts);
}

std::vector<ShortString<12>> AssignShortNames(const std::vector<std::string_view>& hosts) {
    std::vector<ShortString<12>> names(hosts.size());
    NameTable table;
    table.Count = hosts.size();
    table.Host = [&hosts](std::size_t i) { return hosts[i]; };
    table.Name = [&names](std::size_t i) -> ShortString<12>& { return names[i]; };
    AssignShortNames(table);
    return names;
}

}  // namespace platform
