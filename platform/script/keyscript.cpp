// Parser of the key-script language: whitespace-separated actions, # comments, quoted
// texts with escapes, and <...> words for named keys and the script's own actions.
#include "keyscript.h"

#include <initializer_list>

#include "ascii.h"
#include "cp437.h"
#include "keycodes.h"

namespace keyscript {
namespace {

struct Parser {
    std::string_view S;
    std::size_t At = 0;
    int Line = 1;
    std::vector<Action>* Out = nullptr;
    std::string Error;
};

bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Keeps the first fault, with its line.  Messages are built by appending their pieces:
// GCC 12 at -O3 wrongly reports overlapping copies when text is put in front of a
// temporary string.
bool Fail(Parser& p, std::initializer_list<std::string_view> fault) {
    if (!p.Error.empty()) return false;
    p.Error = "line ";
    p.Error += std::to_string(p.Line);
    p.Error += ": ";
    for (std::string_view piece : fault) p.Error += piece;
    return false;
}

void SkipSpaces(Parser& p) {
    while (p.At < p.S.size() && (Space(p.S[p.At]) && p.S[p.At] != '\n')) ++p.At;
}

// Skips blanks, line ends and comments up to the next token.
void SkipGap(Parser& p) {
    while (p.At < p.S.size()) {
        char c = p.S[p.At];
        if (c == '\n') {
            ++p.Line;
            ++p.At;
        } else if (Space(c)) {
            ++p.At;
        } else if (c == '#') {
            while (p.At < p.S.size() && p.S[p.At] != '\n') ++p.At;
        } else {
            return;
        }
    }
}

// The token that starts here, up to the next blank, for a message.
std::string TokenHere(const Parser& p) {
    std::size_t end = p.At;
    while (end < p.S.size() && !Space(p.S[end])) ++end;
    return std::string(p.S.substr(p.At, end - p.At));
}

int HexValue(char c) {
    if (ascii::IsDigit(c)) return c - '0';
    c = ascii::Lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

bool Escape(Parser& p, std::string& bytes) {
    if (p.At >= p.S.size()) return Fail(p, {"unterminated text"});
    char c = p.S[p.At++];
    switch (c) {
        case '"': bytes += '"'; return true;
        case '\\': bytes += '\\'; return true;
        case 'e': bytes += '\x1b'; return true;
        case 't': bytes += '\t'; return true;
        case 'r': bytes += '\r'; return true;
        case 'n': bytes += '\n'; return true;
        case 'x': break;
        default: return Fail(p, {"unknown escape \\", std::string_view(&c, 1)});
    }
    int high = p.At < p.S.size() ? HexValue(p.S[p.At]) : -1;
    int low = p.At + 1 < p.S.size() ? HexValue(p.S[p.At + 1]) : -1;
    if (high < 0 || low < 0) return Fail(p, {"\\x needs two hexadecimal digits"});
    p.At += 2;
    bytes += static_cast<char>(high * 16 + low);
    return true;
}

std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// One character as the script wrote it (UTF-8), as its code page 437 byte.
bool Character(Parser& p, std::string& bytes) {
    std::size_t n = Utf8Length(static_cast<unsigned char>(p.S[p.At]));
    std::string_view ch = p.S.substr(p.At, n);
    p.At += ch.size();
    std::string code = cp437::FromUtf8(ch);
    if (code.size() != 1 || (code == "?" && ch != "?"))
        return Fail(p, {"\"", ch, "\" is no code page 437 character"});
    bytes += code;
    return true;
}

// A quoted text from its opening quote; gives its bytes in code page 437.
bool Quoted(Parser& p, std::string& bytes, std::string& written) {
    std::size_t start = ++p.At;
    while (true) {
        if (p.At >= p.S.size() || p.S[p.At] == '\n') return Fail(p, {"unterminated text"});
        char c = p.S[p.At];
        if (c == '"') break;
        if (c == '\\') {
            ++p.At;
            if (!Escape(p, bytes)) return false;
        } else if (!Character(p, bytes)) {
            return false;
        }
    }
    written = std::string(p.S.substr(start, p.At - start));
    ++p.At;
    return true;
}

bool Number(Parser& p, std::string_view word, std::uint32_t low, std::uint32_t high,
            std::uint32_t& value) {
    SkipSpaces(p);
    std::uint64_t n = 0;
    std::size_t start = p.At;
    while (p.At < p.S.size() && ascii::IsDigit(p.S[p.At]) && n <= high) n = n * 10 + (p.S[p.At++] - '0');
    if (p.At == start || n < low || n > high || (p.At < p.S.size() && ascii::IsDigit(p.S[p.At])))
        return Fail(p, {"<", word, " N> needs a number from ", std::to_string(low), " to ",
                        std::to_string(high)});
    value = static_cast<std::uint32_t>(n);
    return true;
}

bool Close(Parser& p, std::string_view word) {
    SkipSpaces(p);
    if (p.At < p.S.size() && p.S[p.At] == '>') {
        ++p.At;
        return true;
    }
    return Fail(p, {"<", word, " ...> is not closed with >"});
}

Action Of(ActionKind kind, std::uint16_t word = 0) {
    Action a;
    a.Kind = kind;
    a.Word = word;
    return a;
}

void Add(Parser& p, Action a) {
    a.Line = p.Line;
    p.Out->push_back(std::move(a));
}

bool Text(Parser& p) {
    std::string bytes, written;
    if (!Quoted(p, bytes, written)) return false;
    for (char c : bytes) {
        if (c == 0) return Fail(p, {"a key of code 0 is written <ext N>"});
        Add(p, Of(ActionKind::Key, keycodes::CharKey(static_cast<std::uint8_t>(c))));
    }
    return true;
}

// The words that take an argument: <key N>, <ext N>, <wait N>, <until "text">.
bool WordWithArgument(Parser& p, std::string_view word, bool& known) {
    known = true;
    std::uint32_t n = 0;
    if (ascii::SameWord(word, "key")) {
        if (!Number(p, word, 1, 255, n) || !Close(p, word)) return false;
        Add(p, Of(ActionKind::Key, keycodes::CharKey(static_cast<std::uint8_t>(n))));
    } else if (ascii::SameWord(word, "ext")) {
        if (!Number(p, word, 1, 255, n) || !Close(p, word)) return false;
        Add(p, Of(ActionKind::Key, static_cast<std::uint16_t>(n << 8)));
    } else if (ascii::SameWord(word, "wait")) {
        if (!Number(p, word, 0, kMaxWaitMs, n) || !Close(p, word)) return false;
        Action a = Of(ActionKind::Wait);
        a.Ms = n;
        Add(p, std::move(a));
    } else if (ascii::SameWord(word, "until")) {
        SkipSpaces(p);
        if (p.At >= p.S.size() || p.S[p.At] != '"') return Fail(p, {"<until> needs a quoted text"});
        Action a = Of(ActionKind::Until);
        if (!Quoted(p, a.Text, a.Written) || !Close(p, word)) return false;
        if (a.Text.empty()) return Fail(p, {"<until> needs a text that is not empty"});
        Add(p, std::move(a));
    } else {
        known = false;
    }
    return true;
}

bool Angle(Parser& p) {
    std::size_t tokenStart = p.At;
    std::size_t start = ++p.At;
    while (p.At < p.S.size() && !Space(p.S[p.At]) && p.S[p.At] != '>') ++p.At;
    std::string_view word = p.S.substr(start, p.At - start);
    bool known = false;
    if (!WordWithArgument(p, word, known)) return false;
    if (known) return true;
    bool closed = p.At < p.S.size() && p.S[p.At] == '>';
    std::uint16_t key = 0;
    if (closed && ascii::SameWord(word, "ScrollLock")) {
        Add(p, Of(ActionKind::ScrollLock));
    } else if (closed && ascii::SameWord(word, "dump")) {
        Add(p, Of(ActionKind::Dump));
    } else if (closed && keycodes::KeyByName(word, key)) {
        Add(p, Of(ActionKind::Key, key));
    } else {
        p.At = tokenStart;
        return Fail(p, {"unknown token ", TokenHere(p)});
    }
    ++p.At;
    return true;
}

}  // namespace

bool Parse(std::string_view script, std::vector<Action>& out, std::string& error) {
    Parser p;
    p.S = script;
    p.Out = &out;
    out.clear();
    for (SkipGap(p); p.At < p.S.size(); SkipGap(p)) {
        char c = p.S[p.At];
        bool ok = c == '"' ? Text(p) : c == '<' ? Angle(p) : Fail(p, {"unknown token ", TokenHere(p)});
        if (!ok) {
            error = p.Error;
            out.clear();
            return false;
        }
    }
    return true;
}

}  // namespace keyscript
