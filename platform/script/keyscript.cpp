// Parser of the key-script language: whitespace-separated actions, # comments, quoted
// texts with escapes, and <...> words for named keys and the script's own actions.
#include "keyscript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "ascii.h"
#include "cp437.h"
#include "hostcall.h"
#include "keycodes.h"

namespace keyscript {
namespace {

// The first room for actions, and for a source read from a pipe; both grow by doubling.
constexpr std::size_t kFirstActions = 256;
constexpr std::size_t kFirstSource = 64 * 1024;

// A token's fault is told with at most this many of its bytes.
constexpr std::size_t kShownToken = 40;
// Longer than every word a <...> token may hold: a longer one is unknown, whatever follows.
constexpr std::size_t kLongestWord = 32;

// The parser reads the source as far as it has been read.  While more may come (`Final`
// false), a token that runs into the end of what was read is undecided (`Short`): it is
// parsed again once more has come.  Every other fault is decided where it stands, so the
// first bad token ends the reading.
// How far the text of a quote left undecided was found good.
struct CheckedText {
    std::size_t Quote = SIZE_MAX;  // where its opening quote stands
    std::size_t At = 0;            // where the first character not yet decoded stands
    std::size_t Characters = 0;    // how many it holds up to there
};

struct Parser {
    std::string_view S;
    std::size_t At = 0;
    std::uint64_t Line = 1;
    Script* Out = nullptr;
    std::string Error;
    bool Final = true;
    bool Short = false;
    CheckedText Checked;
};

// Whether the byte at `at` has been read; looking past what was read, while more may come,
// leaves the token undecided.
bool Has(Parser& p, std::size_t at) {
    if (at < p.S.size()) return true;
    if (!p.Final) p.Short = true;
    return false;
}

// Makes room for `want` items in a block from malloc: the double of what it holds, or,
// when that much is not there, a little more than asked.  False when memory has run out.
template <typename T>
bool Reserve(std::unique_ptr<T[], FreeMemory>& block, std::size_t& capacity, std::size_t want) {
    if (want <= capacity) return true;
    for (std::size_t n : {std::max(want, capacity * 2), want + want / 8}) {
        void* grown = std::realloc(block.get(), n * sizeof(T));
        if (grown == nullptr) continue;
        (void)block.release();
        block.reset(static_cast<T*>(grown));
        capacity = n;
        return true;
    }
    return false;
}

// Gives back the room past the items the block holds.
template <typename T>
void Fit(std::unique_ptr<T[], FreeMemory>& block, std::size_t& capacity, std::size_t size) {
    if (size == 0 || size == capacity) return;
    void* fitted = std::realloc(block.get(), size * sizeof(T));
    if (fitted == nullptr) return;
    (void)block.release();
    block.reset(static_cast<T*>(fitted));
    capacity = size;
}

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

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
    while (Has(p, p.At) && (Space(p.S[p.At]) && p.S[p.At] != '\n')) ++p.At;
}

// Skips blanks, line ends and comments up to the next token.  A comment that runs into the
// end of what was read leaves the parser at its "#", undecided.
void SkipGap(Parser& p) {
    while (p.At < p.S.size()) {
        char c = p.S[p.At];
        if (c == '\n') {
            ++p.Line;
            ++p.At;
        } else if (Space(c)) {
            ++p.At;
        } else if (c == '#') {
            std::size_t start = p.At;
            while (Has(p, p.At) && p.S[p.At] != '\n') ++p.At;
            if (p.Short) p.At = start;
            if (p.Short) return;
        } else {
            return;
        }
    }
}

// The token that starts here, up to the next blank, for a message: its first kShownToken
// bytes (cut at a character's start) and "..." when it is longer.
std::string TokenHere(Parser& p) {
    std::size_t end = p.At;
    while (end - p.At <= kShownToken && Has(p, end) && !Space(p.S[end])) ++end;
    if (end - p.At <= kShownToken) return std::string(p.S.substr(p.At, end - p.At));
    end = p.At + kShownToken;
    while (end > p.At && (static_cast<unsigned char>(p.S[end]) & 0xC0) == 0x80) --end;
    return std::string(p.S.substr(p.At, end - p.At)) + "...";
}

int HexValue(char c) {
    if (ascii::IsDigit(c)) return c - '0';
    c = ascii::Lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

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
    int high = Has(p, p.At) ? HexValue(p.S[p.At]) : -1;
    int low = high >= 0 && Has(p, p.At + 1) ? HexValue(p.S[p.At + 1]) : -1;
    if (high < 0 || low < 0) return Fail(p, {"\\x needs two hexadecimal digits"});
    p.At += 2;
    code = static_cast<std::uint8_t>(high * 16 + low);
    return true;
}

std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// One character as the script wrote it (UTF-8), as its code page 437 byte.
bool Character(Parser& p, std::uint8_t& code) {
    std::size_t n = Utf8Length(static_cast<unsigned char>(p.S[p.At]));
    if (!Has(p, p.At + n - 1) && !p.Final) return false;  // the rest of it is still to come
    std::string_view ch = p.S.substr(p.At, n);
    p.At += ch.size();
    std::string bytes = cp437::FromUtf8(ch);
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

// A quoted text from its opening quote through its closing one, checked: how many
// characters it holds.  A text of keys has no key of code 0, which is refused where it
// stands.
// A text still open at the end of what was read goes on where its last whole character
// ended, so that a long one is not decoded again at every read.
bool Quoted(Parser& p, bool keys, std::size_t& characters) {
    const std::size_t quote = p.At++;
    characters = 0;
    if (p.Checked.Quote == quote) {
        p.At = p.Checked.At;
        characters = p.Checked.Characters;
    }
    while (true) {
        const std::size_t at = p.At;
        bool open = Has(p, p.At) && p.S[p.At] != '\n';
        std::uint8_t code = 0;
        bool decoded = open && p.S[p.At] != '"' && Decode(p, code);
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

// Where the text that starts at `at` ends: at its closing quote.
std::size_t TextEnd(std::string_view s, std::size_t at) {
    Parser p;
    p.S = s;
    p.At = at;
    std::uint8_t code = 0;
    while (p.At < s.size() && s[p.At] != '"' && Decode(p, code)) {
    }
    return p.At;
}

bool Number(Parser& p, std::string_view word, std::uint32_t low, std::uint32_t high,
            std::uint32_t& value) {
    SkipSpaces(p);
    std::uint64_t n = 0;
    std::size_t start = p.At;
    while (Has(p, p.At) && ascii::IsDigit(p.S[p.At]) && n <= high) n = n * 10 + (p.S[p.At++] - '0');
    if (p.At == start || n < low || n > high || (Has(p, p.At) && ascii::IsDigit(p.S[p.At])))
        return Fail(p, {"<", word, " N> needs a number from ", std::to_string(low), " to ",
                        std::to_string(high)});
    value = static_cast<std::uint32_t>(n);
    return true;
}

bool Close(Parser& p, std::string_view word) {
    SkipSpaces(p);
    if (Has(p, p.At) && p.S[p.At] == '>') {
        ++p.At;
        return true;
    }
    return Fail(p, {"<", word, " ...> is not closed with >"});
}

bool Add(Parser& p, ActionKind kind, std::uint32_t value = 0) {
    if (p.Line > kMaxLine)
        return Fail(p, {"a key script has at most ", std::to_string(kMaxLine), " lines"});
    Script& s = *p.Out;
    if (!Reserve(s.Actions, s.Capacity, std::max(s.Count + 1, kFirstActions))) {
        if (p.Error.empty()) p.Error = kNoMemory;
        return false;
    }
    auto head = static_cast<std::uint32_t>(kind) | static_cast<std::uint32_t>(p.Line) << kKindBits;
    s.Actions[s.Count++] = Action{head, value};
    return true;
}

// Where the text of the quote that starts here will begin.
std::uint32_t TextStart(const Parser& p) { return static_cast<std::uint32_t>(p.At + 1); }

bool Text(Parser& p) {
    std::uint32_t start = TextStart(p);
    std::size_t characters = 0;
    if (!Quoted(p, true, characters)) return false;
    return characters == 0 || Add(p, ActionKind::Text, start);
}

bool Until(Parser& p, std::string_view word) {
    SkipSpaces(p);
    if (!Has(p, p.At) || p.S[p.At] != '"') return Fail(p, {"<until> needs a quoted text"});
    std::uint32_t start = TextStart(p);
    std::size_t characters = 0;
    if (!Quoted(p, false, characters) || !Close(p, word)) return false;
    if (characters == 0) return Fail(p, {"<until> needs a text that is not empty"});
    return Add(p, ActionKind::Until, start);
}

// The words that take an argument: <key N>, <ext N>, <wait N>, <until "text">.
bool WordWithArgument(Parser& p, std::string_view word, bool& known) {
    known = true;
    std::uint32_t n = 0;
    if (ascii::SameWord(word, "key")) {
        return Number(p, word, 1, 255, n) && Close(p, word) &&
               Add(p, ActionKind::Key, keycodes::CharKey(static_cast<std::uint8_t>(n)));
    }
    if (ascii::SameWord(word, "ext"))
        return Number(p, word, 1, 255, n) && Close(p, word) && Add(p, ActionKind::Key, n << 8);
    if (ascii::SameWord(word, "wait"))
        return Number(p, word, 0, kMaxWaitMs, n) && Close(p, word) && Add(p, ActionKind::Wait, n);
    if (ascii::SameWord(word, "until")) return Until(p, word);
    known = false;
    return true;
}

bool Angle(Parser& p) {
    std::size_t tokenStart = p.At;
    std::size_t start = ++p.At;
    while (p.At - start <= kLongestWord && Has(p, p.At) && !Space(p.S[p.At]) && p.S[p.At] != '>')
        ++p.At;
    std::string_view word = p.S.substr(start, p.At - start);
    bool known = false;
    if (word.size() <= kLongestWord && !WordWithArgument(p, word, known)) return false;
    if (known) return true;
    bool closed = word.size() <= kLongestWord && Has(p, p.At) && p.S[p.At] == '>';
    std::uint16_t key = 0;
    bool added = false;
    if (closed && ascii::SameWord(word, "ScrollLock")) {
        added = Add(p, ActionKind::ScrollLock);
    } else if (closed && ascii::SameWord(word, "dump")) {
        added = Add(p, ActionKind::Dump);
    } else if (closed && keycodes::KeyByName(word, key)) {
        added = Add(p, ActionKind::Key, key);
    } else {
        p.At = tokenStart;
        return Fail(p, {"unknown token ", TokenHere(p)});
    }
    if (!added) return false;
    ++p.At;
    return true;
}

ActionKind KindOf(const Action& a) {
    return static_cast<ActionKind>(a.KindAndLine & ((1u << kKindBits) - 1));
}

// The next character of a text action, typed.
void TypeCharacter(std::string_view source, const Action& a, Cursor& cursor, Step& step) {
    Parser p;
    p.S = source;
    p.At = cursor.At != 0 ? cursor.At : a.Value;
    std::uint8_t code = 0;
    Decode(p, code);
    step.Kind = ActionKind::Key;
    step.Word = keycodes::CharKey(code);
    bool last = p.At >= source.size() || source[p.At] == '"';
    cursor.At = last ? 0 : p.At;
    if (last) ++cursor.Action;
}

// Parses the tokens of what was read so far; a token the end of it leaves undecided is
// left for the next call, with the parser standing at its start.  False at a fault, which
// `error` tells; no action of a refused script is kept.
bool ParseRead(Parser& p, std::string& error) {
    while (true) {
        SkipGap(p);
        if (p.Short || p.At >= p.S.size()) break;
        const std::size_t start = p.At, count = p.Out->Count;
        const std::uint64_t line = p.Line;
        char c = p.S[p.At];
        bool ok = c == '"'   ? Text(p)
                  : c == '<' ? Angle(p)
                             : Fail(p, {"unknown token ", TokenHere(p)});
        if (p.Short) {
            p.At = start;
            p.Line = line;
            p.Out->Count = count;
            p.Error.clear();
            break;
        }
        if (!ok) {
            error = p.Error;
            p.Out->Count = 0;
            return false;
        }
    }
    p.Short = false;
    return true;
}

}  // namespace

ReadResult Read(int fd, Script& script, std::string& error) {
    struct stat st {};
    std::size_t want = kFirstSource;
    // A file's size is known: room for it and one byte more, to see its end at once.
    if (hostcall::FStat(fd, &st, hostcall::Kind::Console) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uintmax_t>(st.st_size) > kMaxSourceBytes) return ReadResult::NoMemory;
        want = static_cast<std::size_t>(st.st_size) + 1;
    }
    script.SourceSize = 0;
    script.Count = 0;
    if (!Reserve(script.Source, script.SourceCapacity, want)) return ReadResult::NoMemory;
    Parser p;
    p.Out = &script;
    p.Final = false;
    // An undecided token is parsed again only once what was read has grown by its length,
    // so that a long one (a comment, say) is not looked through anew at every read.
    std::size_t parseAt = 0;
    while (true) {
        if (script.SourceSize == script.SourceCapacity &&
            !Reserve(script.Source, script.SourceCapacity, script.SourceSize + 1))
            return ReadResult::NoMemory;
        ssize_t n = hostcall::Read(fd, script.Source.get() + script.SourceSize,
                                   script.SourceCapacity - script.SourceSize, hostcall::Kind::Console);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::HostError;
        if (n == 0) break;
        script.SourceSize += static_cast<std::size_t>(n);
        if (script.SourceSize > kMaxSourceBytes) return ReadResult::NoMemory;
        if (script.SourceSize < parseAt) continue;
        p.S = std::string_view(script.Source.get(), script.SourceSize);
        if (!ParseRead(p, error)) return ReadResult::Fault;
        parseAt = script.SourceSize + (script.SourceSize - p.At);
    }
    Fit(script.Source, script.SourceCapacity, script.SourceSize);
    p.S = std::string_view(script.Source.get(), script.SourceSize);
    p.Final = true;
    if (!ParseRead(p, error)) return ReadResult::Fault;
    Fit(script.Actions, script.Capacity, script.Count);
    return ReadResult::Read;
}

bool Parse(std::string_view text, Script& script, std::string& error) {
    script.SourceSize = 0;
    script.Count = 0;
    if (text.size() > kMaxSourceBytes || !Reserve(script.Source, script.SourceCapacity, text.size())) {
        error = kNoMemory;
        return false;
    }
    if (!text.empty()) std::memcpy(script.Source.get(), text.data(), text.size());
    script.SourceSize = text.size();
    Parser p;
    p.S = std::string_view(script.Source.get(), script.SourceSize);
    p.Out = &script;
    if (!ParseRead(p, error)) return false;
    Fit(script.Actions, script.Capacity, script.Count);
    return true;
}

bool AtEnd(const Script& script, const Cursor& cursor) { return cursor.Action >= script.Count; }

bool Next(const Script& script, Cursor& cursor, Step& step) {
    if (AtEnd(script, cursor)) return false;
    const Action& a = script.Actions[cursor.Action];
    std::string_view source(script.Source.get(), script.SourceSize);
    step = Step{};
    step.Kind = KindOf(a);
    step.Line = static_cast<int>(a.KindAndLine >> kKindBits);
    if (step.Kind == ActionKind::Text) {
        TypeCharacter(source, a, cursor, step);
        return true;
    }
    if (step.Kind == ActionKind::Key) step.Word = static_cast<std::uint16_t>(a.Value);
    if (step.Kind == ActionKind::Wait) step.Ms = a.Value;
    if (step.Kind == ActionKind::Until)
        step.Written = source.substr(a.Value, TextEnd(source, a.Value) - a.Value);
    ++cursor.Action;
    return true;
}

std::string UntilText(std::string_view written) {
    Parser p;
    p.S = written;
    std::string bytes;
    for (std::uint8_t code = 0; p.At < written.size() && Decode(p, code);)
        bytes += static_cast<char>(code);
    return bytes;
}

std::size_t HeldBytes(const Script& script) {
    return script.SourceCapacity + script.Capacity * sizeof(Action);
}

}  // namespace keyscript
