// 8.3 names for host names: valid names kept, every other name aliased with "~N".
#include "shortnames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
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

// An alias's stem: its name part (1 to 6 characters) and extension (at most 3), written
// character by character, as every alias of a directory is made from one.
struct AliasStem {
    char Name[6] = {};
    char Ext[3] = {};
    std::uint8_t NameLength = 0;
    std::uint8_t ExtLength = 0;
};

// The alias's stem of a host name: its leading dots, spaces and every dot but the last
// dropped, every other character outside the DOS set turned into "_", and an empty name
// part made "_".
void AliasParts(std::string_view host, AliasStem& stem) {
    std::size_t start = 0;
    while (start < host.size() && (host[start] == '.' || host[start] == ' ')) ++start;
    std::size_t lastDot = host.rfind('.');
    if (lastDot != std::string_view::npos && lastDot < start) lastDot = std::string_view::npos;
    const bool hasExt = lastDot != std::string_view::npos;
    std::size_t name = 0, ext = 0;
    for (std::size_t i = start; i < host.size() && ext < 3;) {
        bool inExt = hasExt && i > lastDot;
        if (!inExt && name == 6) {
            if (!hasExt) break;
            i = lastDot + 1;  // nothing more of the name part is kept
            continue;
        }
        std::size_t len = SequenceLength(host, i);
        char c = ascii::Upper(host[i]);
        if (c != ' ' && c != '.') {
            char kept = (len == 1 && IsDosChar(c)) ? c : '_';
            if (inExt) stem.Ext[ext++] = kept;
            else stem.Name[name++] = kept;
        }
        i += len;
    }
    if (name == 0) stem.Name[name++] = '_';
    stem.NameLength = static_cast<std::uint8_t>(name);
    stem.ExtLength = static_cast<std::uint8_t>(ext);
}

// The alias with number n (at most kMaxAliasNumber): "~N" and the name characters that fit
// beside it, then the extension.
void WriteAlias(const AliasStem& stem, unsigned n, ShortString<12>& alias) {
    char number[11];  // "~" and the digits of any unsigned
    std::size_t from = sizeof number;
    do {
        number[--from] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    number[--from] = '~';
    // The name characters that fit beside the number in eight.
    const std::size_t numberLength = sizeof number - from;
    const std::size_t kept =
        std::min<std::size_t>(stem.NameLength, 8 - std::min<std::size_t>(8, numberLength));
    std::size_t k = 0;
    for (std::size_t i = 0; i < kept; ++i) alias[k++] = stem.Name[i];
    for (std::size_t i = from; i < sizeof number; ++i) alias[k++] = number[i];
    if (stem.ExtLength != 0) alias[k++] = '.';
    for (std::size_t i = 0; i < stem.ExtLength; ++i) alias[k++] = stem.Ext[i];
    alias.SetLength(k);
}

// The key of an alias of the stem, as NameKey makes it, from the parts the alias was made of:
// its name part (all before the extension) and the stem's extension, each padded with blanks.
void AliasKey(const AliasStem& stem, const ShortString<12>& alias, char key[kKeyLength]) {
    std::memset(key, ' ', kKeyLength);
    const std::size_t namePart = alias.Length() - (stem.ExtLength != 0 ? stem.ExtLength + 1u : 0u);
    for (std::size_t i = 0; i < namePart; ++i) key[i] = alias[i];
    for (std::size_t i = 0; i < stem.ExtLength; ++i) key[8 + i] = stem.Ext[i];
}

// The valid 8.3 names given out in one listing, as indices into its entries: open
// addressing, so that a name costs no allocation of its own.  Aliases need no place here:
// the stem and the digit count show in an alias, and each stem's numbers only grow, so no
// two aliases are ever the same; an alias is only looked up, against the valid names.
class TakenNames {
public:
    explicit TakenNames(const DosEntry* entries) : entries_(entries), slots_(16, kFree) {}
    // Gives entry i the name it now holds, unless an entry already has it.
    bool Take(std::size_t i) {
        if (2 * (used_ + 1) > slots_.size()) Grow();
        std::size_t at = Find(entries_[i].Name.View());
        if (slots_[at] != kFree) return false;
        slots_[at] = static_cast<std::uint32_t>(i);
        ++used_;
        return true;
    }
    bool Contains(std::string_view name) const { return used_ != 0 && slots_[Find(name)] != kFree; }

private:
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    // Eight bytes at a time: every alias given out is looked up.
    static std::size_t Hash(std::string_view s) {
        std::uint64_t h = s.size();
        for (std::size_t at = 0; at < s.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, s.data() + at, std::min<std::size_t>(8, s.size() - at));
            h = (h ^ word) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
    // The slot holding `name`, or the free one where it would go.
    std::size_t Find(std::string_view name) const {
        std::size_t at = Hash(name) & (slots_.size() - 1);
        while (slots_[at] != kFree && entries_[slots_[at]].Name.View() != name)
            at = (at + 1) & (slots_.size() - 1);
        return at;
    }
    void Grow() {
        std::vector<std::uint32_t> old(2 * slots_.size(), kFree);
        old.swap(slots_);
        for (std::uint32_t i : old)
            if (i != kFree) slots_[Find(entries_[i].Name.View())] = i;
    }
    const DosEntry* entries_;
    std::vector<std::uint32_t> slots_;
    std::size_t used_ = 0;
};

// Whether every host name is a valid 8.3 name in upper case already: then each keeps its
// own, they cannot clash, and no name needs looking up.
bool AllShortAndUpper(const DosEntry* entries, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view host = entries[i].Host;
        if (!IsShortName(host)) return false;
        for (char c : host)
            if (c >= 'a' && c <= 'z') return false;
    }
    return true;
}

// A stem's characters as two numbers, so that a count is found by comparing two integers:
// the name part (or as much of it as fits beside a number), and the extension with, in its
// top byte, the digit count the key counts for (0 for a whole name part).
struct StemKey {
    std::uint64_t Name = 0;
    std::uint32_t Ext = 0;
};

StemKey KeyOf(const AliasStem& stem, std::size_t nameLength, unsigned digits) {
    StemKey key;
    nameLength = std::min<std::size_t>(nameLength, stem.NameLength);
    for (std::size_t i = 0; i < nameLength; ++i)
        key.Name |= std::uint64_t{static_cast<unsigned char>(stem.Name[i])} << (8 * i);
    for (std::size_t i = 0; i < stem.ExtLength; ++i)
        key.Ext |= std::uint32_t{static_cast<unsigned char>(stem.Ext[i])} << (8 * i);
    key.Ext |= digits << 24;
    return key;
}

// What the aliases given so far leave: for each stem (the name characters that fit beside
// a number of that many digits, the extension, the digit count) the next number worth
// trying, and for each whole name part and extension the first digit count whose numbers
// are not all used up.  Both only grow, so thousands of names sharing a stem cost one step
// each instead of a search from 1 every time.  Kept by open addressing: a key has a name
// part or a digit count, so a slot with neither is free.
class StemCounts {
public:
    StemCounts() : slots_(16) {}
    // The count of `key`, made with `start` when new; valid until the next new key.  The
    // last one is kept at hand: names in listing order share their stems in runs.
    unsigned& At(StemKey key, unsigned start) {
        if (last_ != nullptr && last_->Name == key.Name && last_->Ext == key.Ext) return last_->Count;
        if (2 * (used_ + 1) > slots_.size()) Grow();
        Slot& s = slots_[Find(key)];
        if (s.Free()) {
            s = Slot{key.Name, key.Ext, start};
            ++used_;
        }
        last_ = &s;
        return s.Count;
    }

private:
    struct Slot {
        std::uint64_t Name = 0;
        std::uint32_t Ext = 0;
        unsigned Count = 0;
        bool Free() const { return Name == 0 && Ext == 0; }
    };
    std::size_t Find(StemKey key) const {
        std::uint64_t h = (key.Name ^ (std::uint64_t{key.Ext} << 29)) * 0x9E3779B97F4A7C15ull;
        std::size_t at = static_cast<std::size_t>(h >> 32) & (slots_.size() - 1);
        while (!slots_[at].Free() && (slots_[at].Name != key.Name || slots_[at].Ext != key.Ext))
            at = (at + 1) & (slots_.size() - 1);
        return at;
    }
    void Grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        last_ = nullptr;
        for (const Slot& s : old)
            if (!s.Free()) slots_[Find(StemKey{s.Name, s.Ext})] = s;
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    Slot* last_ = nullptr;
};

struct AliasCounts {
    StemCounts NextNumber;
    StemCounts FirstDigits;
};

// The smallest free "~N" for the alias stem, made the entry's name and key; false when none
// is left (ten million clashing aliases).
bool GiveAlias(DosEntry& e, const AliasStem& stem, const TakenNames& taken, AliasCounts& counts) {
    unsigned& digits = counts.FirstDigits.At(KeyOf(stem, stem.NameLength, 0), 1);
    unsigned first = 1;
    for (std::size_t d = 1; d < digits; ++d) first *= 10;
    for (; first <= kMaxAliasNumber; ++digits) {
        unsigned last = first * 10 - 1;
        unsigned& n = counts.NextNumber.At(KeyOf(stem, 7 - digits, digits), first);
        while (n <= last) {
            ShortString<12> alias;
            WriteAlias(stem, n++, alias);
            if (taken.Contains(alias.View())) continue;
            e.Name = alias;
            AliasKey(stem, alias, e.Key);
            return true;
        }
        first = last + 1;
    }
    e.Name = ShortString<12>();
    return false;
}

// How many entries ahead the host names are fetched: names are read in listing order, which
// is not the order they were stored in.
constexpr std::size_t kFetchAhead = 8;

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
    AliasStem stem;
    AliasParts(host, stem);
    return stem.ExtLength != 0;
}

bool AssignShortNames(DosEntry* entries, std::size_t count) {
    if (AllShortAndUpper(entries, count)) {
        for (std::size_t i = 0; i < count; ++i) {
            entries[i].Name = entries[i].Host;
            NameKey(entries[i].Name.View(), entries[i].Key);
        }
        return true;
    }
    // Valid names first, in listing order, so an earlier entry keeps a valid name that two
    // host names share once upper-cased; aliases after them, also in listing order.
    TakenNames taken(entries);
    std::vector<std::uint32_t> aliased;
    aliased.reserve(count);  // pages it does not fill are never touched
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) __builtin_prefetch(entries[i + kFetchAhead].Host.data());
        DosEntry& e = entries[i];
        e.Name = ShortString<12>();
        if (IsShortName(e.Host)) {  // a longer name is told by its length alone
            for (char c : e.Host) e.Name += ascii::Upper(c);
            if (taken.Take(i)) {
                NameKey(e.Name.View(), e.Key);
                continue;
            }
        }
        aliased.push_back(static_cast<std::uint32_t>(i));
    }
    AliasCounts counts;
    bool all = true;
    for (std::size_t k = 0; k < aliased.size(); ++k) {
        if (k + kFetchAhead < aliased.size())
            __builtin_prefetch(entries[aliased[k + kFetchAhead]].Host.data());
        DosEntry& e = entries[aliased[k]];
        AliasStem stem;
        AliasParts(e.Host, stem);
        all = GiveAlias(e, stem, taken, counts) && all;
    }
    return all;
}

std::vector<ShortString<12>> AssignShortNames(const std::vector<std::string_view>& hosts) {
    std::vector<DosEntry> entries(hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) entries[i].Host = hosts[i];
    AssignShortNames(entries.data(), entries.size());
    std::vector<ShortString<12>> names;
    names.reserve(entries.size());
    for (const DosEntry& e : entries) names.push_back(e.Name);
    return names;
}

}  // namespace platform
