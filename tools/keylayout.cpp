// Key layout texts parsed into list entries, and packed.
#include "keylayout.h"

#include <cctype>
#include <sstream>
#include <string_view>

#include "commands.h"
#include "keynames.h"

namespace keylayout {
namespace {

// Trims carriage returns along with blanks and tabs, so a text with CR LF line ends parses the
// same: std::getline takes off only the LF. Text of blanks alone gives an empty string.
std::string Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// "#" starts a comment at the start of a line or after a blank (a "#" key is x23).
std::string_view StripComment(std::string_view line) {
    // A '#' inside a word stays, so "a#b" is kept whole while "1: ^G # bell" is cut to "1: ^G ".
    // The result is a view into the caller's line and lives no longer than it.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// Takes either case and gives -1 for anything else, which Token relies on to refuse a malformed
// xHH.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A <Name> token: the installer's display texts read back into bytes.
bool NamedKey(const std::string& name, std::string& out) {
    if (name == "Null") {
        out += '\0';
        return true;
    }
    if (name == "Esc") {
        out += '\x1B';
        return true;
    }
    if (name == "CtrlBks") {
        out += '\x7F';
        return true;
    }
    // An extended key is stored as two bytes, 0 and then its scan code. The name must match in
    // case, the lowest code wins if two share a name, and "?" is never looked up.
    for (int code = 0; code < 256; ++code) {
        auto scan = static_cast<std::uint8_t>(code);
        if (name != "?" && ExtendedKeyName(scan) == name) {
            out += '\0';
            out += static_cast<char>(scan);
            return true;
        }
    }
    // Reached only when no extended key has the name. "CtrlK" gives 75 - 64 = 11. The range leaves
    // out '[', as code 27 is spelled Esc.
    if (name.size() == 5 && name.rfind("Ctrl", 0) == 0) {
        char c = name[4];
        if ((c >= 'A' && c <= 'Z') || (c >= '\\' && c <= '_')) {
            out += static_cast<char>(c - 64);
            return true;
        }
    }
    return false;
}

// Appends the bytes of one token to `out`. The single-character test comes first, so a lone "^",
// "x" or "<" is that key itself and not the start of a longer form.
bool Token(const std::string& t, std::string& out) {
    if (t.size() == 1) {
        out += t[0];
        return true;
    }
    if (t.size() == 2 && t[0] == '^') {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1])));
        // '?' is 63, just below the range tested next, so it needs its own case. Letters are
        // raised first: "^g" and "^G" both give 71 - 64 = 7.
        if (c == '?') {
            out += '\x7F';
            return true;
        }
        if (c >= '@' && c <= '_') {
            out += static_cast<char>(c - 64);
            return true;
        }
        return false;
    }
    if (t.size() == 3 && t[0] == 'x' && HexDigit(t[1]) >= 0 && HexDigit(t[2]) >= 0) {
        out += static_cast<char>(HexDigit(t[1]) * 16 + HexDigit(t[2]));
        return true;
    }
    if (t.size() > 2 && t.front() == '<' && t.back() == '>')
        return NamedKey(t.substr(1, t.size() - 2), out);
    return false;
}

bool Sequence(const std::string& text, Entry& entry, std::string& bad) {
    std::string s = Trim(text);
    // Starting from a fresh entry leaves its type NoKey, which is the result for empty text and
    // "-". Only a "-" standing alone means that; as the sole key it has to be written x2D.
    entry = Entry{};
    if (s.empty() || s == "-") return true;
    if (s == "~0") {
        entry.Type = Entry::Empty;
        return true;
    }
    std::istringstream words(s);
    std::string t;
    entry.Type = Entry::Bytes;
    while (words >> t) {
        if (!Token(t, entry.Keys)) {
            bad = t;
            return false;
        }
    }
    return true;
}

// Digits alone are read as a slot number, counted from 0, and never as a command name. Otherwise
// the name must match the command table exactly; -1 means no slot.
int SlotOf(const std::string& key) {
    if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
        int n = std::stoi(key.substr(0, 3));
        return n < kSlots ? n : -1;
    }
    InitCommandTable();
    for (int slot = 0; slot < kSlots; ++slot) {
        // Nameless slots are skipped, so a line with nothing before its colon matches none of
        // them.
        if (!CommandTable[slot].Name.Empty() && CommandTable[slot].Name == key) return slot;
    }
    return -1;
}

}  // namespace

bool Parse(const std::string& text, Layout& layout, std::string& error) {
    // Every slot starts as NoKey, which is what unnamed slots keep. On a fault the slots parsed up
    // to then stay in `layout`.
    layout = Layout{};
    std::array<bool, kSlots> seen{};
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string where = "line " + std::to_string(number) + ": ";
        std::string body = Trim(StripComment(line));
        if (body.empty()) continue;
        // The first colon ends the command, so later ones belong to the sequences and ":" can be
        // used as a key.
        std::size_t colon = body.find(':');
        if (colon == std::string::npos) {
            error = where + "no ':' after the command";
            return false;
        }
        int slot = SlotOf(Trim(body.substr(0, colon)));
        if (slot < 0) {
            error = where + "no such command or slot";
            return false;
        }
        // Checked by slot rather than by text, so a command given once by number and once by name
        // is caught too.
        if (seen[slot]) {
            error = where + "slot " + std::to_string(slot) + " given twice";
            return false;
        }
        seen[slot] = true;
        std::string rest = body.substr(colon + 1);
        std::size_t bar = rest.find('|');
        std::string primary = bar == std::string::npos ? rest : rest.substr(0, bar);
        std::string secondary = bar == std::string::npos ? "" : rest.substr(bar + 1);
        std::string bad;
        if (!Sequence(primary, layout.Primary[slot], bad) ||
            !Sequence(secondary, layout.Secondary[slot], bad)) {
            error = where + "unknown key \"" + bad + "\"";
            return false;
        }
    }
    return true;
}

// Entries carry no index, so a reader finds a slot by stepping over the lengths before it; every
// slot must therefore write something. No key is the bytes 01 FF, an empty entry a single 00, and
// an extended key with scan code 4B is 02 00 4B.
bool Pack(const std::array<Entry, kSlots>& entries, std::uint8_t tailFill,
          std::array<std::uint8_t, 300>& list) {
    std::string packed;
    for (const Entry& e : entries) {
        switch (e.Type) {
            case Entry::NoKey: packed += "\x01\xFF"; break;
            case Entry::Empty: packed += '\0'; break;
            case Entry::Bytes:
                packed += static_cast<char>(e.Keys.size());
                packed += e.Keys;
                break;
        }
    }
    // Filling first leaves `tailFill` behind the last entry: 63 slots without keys take 126 bytes,
    // and the other 174 hold the fill. Exactly 300 bytes still fit.
    list.fill(tailFill);
    for (std::size_t i = 0; i < packed.size() && i < list.size(); ++i)
        list[i] = static_cast<std::uint8_t>(packed[i]);
    return packed.size() <= list.size();
}

}  // namespace keylayout
