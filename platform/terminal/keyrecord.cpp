// Key recording in the key-script language: typed characters gathered into quoted texts,
// every other key by its name in the key-name table, <wait N> before a key where the
// program let time pass before it came.
#include "keyrecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "keycodes.h"

namespace keyrecord {
namespace {

constexpr std::size_t kLineWidth = 72;  // a new line starts before a token would pass it

struct RecordState {
    std::FILE* file = nullptr;
    std::string path;
    int error = 0;       // the first write that failed: its errno
    std::string text;    // typed characters not yet written, without quotes
    std::size_t column = 0;
};
RecordState rec;

// The character a key word types when it is one a quoted text can hold and reads back
// as the same word; 0 otherwise.
char TextChar(std::uint16_t word) {
    auto c = static_cast<std::uint8_t>(word & 0xFF);
    if (c < 32 || c > 126 || keycodes::CharKey(c) != word) return 0;
    return static_cast<char>(c);
}

void Put(const std::string& token) {
    if (rec.column > 0 && rec.column + 1 + token.size() > kLineWidth) {
        std::fputc('\n', rec.file);
        rec.column = 0;
    }
    if (rec.column > 0) {
        std::fputc(' ', rec.file);
        ++rec.column;
    }
    std::fputs(token.c_str(), rec.file);
    rec.column += token.size();
}

std::string Quoted(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}

void FlushText() {
    if (rec.text.empty()) return;
    Put(Quoted(rec.text));
    rec.text.clear();
}

void EndLine() {
    if (rec.column == 0) return;
    std::fputc('\n', rec.file);
    rec.column = 0;
}

void Wait(std::uint64_t ms) {
    if (ms == 0) return;
    FlushText();
    Put("<wait " + std::to_string(ms) + ">");
}

// A session starts on a line of its own, after a comment that says when it was recorded.
// Every event reaches the file at once, so that a session cut short keeps what came before.
void Flush() {
    errno = 0;
    if ((std::fflush(rec.file) != 0 || std::ferror(rec.file) != 0) && rec.error == 0)
        rec.error = errno != 0 ? errno : EIO;
}

void Heading() {
    std::time_t now = std::time(nullptr);
    char when[32] = "";
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(rec.file, "# keys recorded %s\n", when);
}

}  // namespace

std::string Token(std::uint16_t word) {
    if (char c = TextChar(word)) return Quoted(std::string(1, c));
    for (const keycodes::NamedKey& key : keycodes::kNamedKeys)
        if (key.Word == word) return "<" + std::string(key.Name) + ">";
    auto c = static_cast<unsigned>(word & 0xFF);
    if (c == 0) return "<ext " + std::to_string(word >> 8) + ">";
    return "<key " + std::to_string(c) + ">";
}

bool Open(const std::string& path, std::string& error) {
    rec = RecordState{};
    rec.file = std::fopen(path.c_str(), "a");
    if (rec.file == nullptr) {
        error = "DOS_RECORD: cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    rec.path = path;
    Heading();
    Flush();
    return true;
}

bool Recording() { return rec.file != nullptr; }

void Key(std::uint16_t word, std::uint64_t waitMs) {
    if (rec.file == nullptr) return;
    Wait(waitMs);
    if (char c = TextChar(word)) {
        rec.text += c;
        return;
    }
    FlushText();
    Put(Token(word));
    if ((word & 0xFF) == '\r') EndLine();  // a line of the script for each line typed
    Flush();
}

void ScrollLock(std::uint64_t waitMs) {
    if (rec.file == nullptr) return;
    Wait(waitMs);
    FlushText();
    Put("<ScrollLock>");
    Flush();
}

std::string Close() {
    if (rec.file == nullptr) return {};
    FlushText();
    EndLine();
    Flush();
    errno = 0;
    if (std::fclose(rec.file) != 0 && rec.error == 0) rec.error = errno != 0 ? errno : EIO;
    rec.file = nullptr;
    if (rec.error == 0) return {};
    return "DOS_RECORD: cannot write " + rec.path + ": " + std::strerror(rec.error) +
           " (the recording is incomplete)";
}

}  // namespace keyrecord
