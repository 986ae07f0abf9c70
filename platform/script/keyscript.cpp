// Parser of the key-script language: whitespace-separated actions, # comments, quoted
// texts (quotedtext.h), and <...> words for named keys and the script's own actions; and
// the reading of a script in steps, each step's tokens parsed as they come.
#include "keyscript.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ascii.h"
#include "hostcall.h"
#include "keycodes.h"
#include "quotedtext.h"
#include "scriptscan.h"

namespace keyscript {
namespace {

// The first room for actions, and for a source read from a pipe; both grow by doubling.
constexpr std::size_t kFirstActions = 256;
constexpr std::size_t kFirstSource = 64 * 1024;

// Longer than every word a <...> token may hold: a longer one is unknown, whatever follows.
constexpr std::size_t kLongestWord = 32;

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

std::size_t HeldBytes(const Script& script) {
    return script.SourceCapacity + script.Capacity * sizeof(Action);
}

}  // namespace keyscript
