// Quoted texts of a key script: escapes, UTF-8 characters as code page 437 bytes.
#include "quotedtext.h"

#include <string>

#include "ascii.h"
#include "cp437.h"

namespace keyscript {
namespace {

// Either case of a letter counts, so 'f' and 'F' both give 15; -1 marks a character that is no
// hexadecimal digit.
int HexValue(char c) {
    if (ascii::IsDigit(c)) return c - '0';
    c = ascii::Lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Entered with `p.At` just past the backslash.
bool Escape(Parser& p, std::uint8_t& code) {
    if (!Has(p, p.At)) return Fail(p, {"unterminated text"});
    char c = p.S[p.At++];
    switch (c) {
        case '"': code = '"'; return true;
        case '\\': code = '\\'; return true;
        case 'e': code = 0x1b; return true;
        case 't': code = '\t'; return true;
        case 'r': code = '\r'; return true;
        case 'n': code = '\n'; return true;
        case 'x': break;
        default: return Fail(p, {"unknown escape \\", std::string_view(&c, 1)});
    }
    // The second digit is looked at only when the first is good, so a bad first digit is a fault
    // at once, without waiting for more input. "\x1b" gives 1 * 16 + 11 = 27.
    int high = Has(p, p.At) ? HexValue(p.S[p.At]) : -1;
    int low = high >= 0 && Has(p, p.At + 1) ? HexValue(p.S[p.At + 1]) : -1;
    if (high < 0 || low < 0) return Fail(p, {"\\x needs two hexadecimal digits"});
    p.At += 2;
    code = static_cast<std::uint8_t>(high * 16 + low);
    return true;
}

// Goes by the lead byte alone; a stray continuation byte (0x80 to 0xBF) counts as a character of
// one byte.
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// One character as the script wrote it (UTF-8), as its code page 437 byte.
bool Character(Parser& p, std::uint8_t& code) {
    const auto lead = static_cast<unsigned char>(p.S[p.At]);
    if (lead >= 0x20 && lead < 0x7f) {  // printable ASCII: the same byte in code page 437
        code = lead;
        ++p.At;
        return true;
    }
    std::size_t n = Utf8Length(lead);
    // Asking for the last byte covers the whole character. `Has` has then set `Short`, and no
    // fault is recorded.
    if (!Has(p, p.At + n - 1) && !p.Final) return false;  // the rest of it is still to come
    std::string_view ch = p.S.substr(p.At, n);
    p.At += ch.size();
    std::string bytes = cp437::FromUtf8(ch);
    // A "?" that comes back for some other character means it has no counterpart.
    if (bytes.size() != 1 || (bytes == "?" && ch != "?"))
        return Fail(p, {"\"", ch, "\" is no code page 437 character"});
    code = static_cast<std::uint8_t>(bytes[0]);
    return true;
}

// The character of a text that starts here, an escape or as written, as its byte.
bool Decode(Parser& p, std::uint8_t& code) {
    if (p.S[p.At] != '\\') return Character(p, code);
    ++p.At;
    return Escape(p, code);
}

}  // namespace

bool Quoted(Parser& p, bool keys, std::size_t& characters) {
    const std::size_t quote = p.At++;
    characters = 0;
    // The same opening quote was left undecided before: go on from the first character not yet
    // decoded.
    if (p.Checked.Quote == quote) {
        p.At = p.Checked.At;
        characters = p.Checked.Characters;
    }
    while (true) {
        const std::size_t at = p.At;
        bool open = Has(p, p.At) && p.S[p.At] != '\n';
        std::uint8_t code = 0;
        bool decoded = open && p.S[p.At] != '"' && Decode(p, code);
        // Stored before any return, and from `at`, since `Decode` may have moved `p.At` into an
        // unfinished escape. With the quote at 10 and `ab\x1` read so far, it keeps position 13
        // and 2 characters.
        if (p.Short) p.Checked = CheckedText{quote, at, characters};
        if (!open) return Fail(p, {"unterminated text"});
        if (p.S[at] == '"') break;
        if (!decoded) return false;
        if (keys && code == 0) return Fail(p, {"a key of code 0 is written <ext N>"});
        ++characters;
    }
    ++p.At;
    return true;
}

// A fresh parser is `Final`, so a character cut off by the end of `s` is a fault and not a wait
// for more.
bool DecodeAt(std::string_view s, std::size_t& at, std::uint8_t& code) {
    Parser p;
    p.S = s;
    p.At = at;
    bool decoded = Decode(p, code);
    at = p.At;
    return decoded;
}

// Decoding steps over an escaped quote as one character: in `a\"b"` the end is 4, not 2.
std::size_t TextEnd(std::string_view s, std::size_t at) {
    std::uint8_t code = 0;
    while (at < s.size() && s[at] != '"' && DecodeAt(s, at, code)) {
    }
    return at;
}

}  // namespace keyscript
