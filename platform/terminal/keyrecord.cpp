// Key recording in the key-script language: typed characters gathered into quoted texts,
// every other key by its name in the key-name table, <wait N> before a key where the
// program let time pass before it came.
#include "keyrecord.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "appendfile.h"
#include "hostcall.h"
#include "keycodes.h"

namespace keyrecord {
namespace {

constexpr std::size_t kLineWidth = 72;  // a new line starts before a token would pass it

struct RecordState {
    int Fd = -1;
    std::string Path;
    std::string Out;   // what is not written yet
    int Error = 0;     // the first write that failed: its errno
    std::string Text;  // typed characters not yet written, without quotes
    std::size_t Column = 0;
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
    if (rec.Column > 0 && rec.Column + 1 + token.size() > kLineWidth) {
        rec.Out += '\n';
        rec.Column = 0;
    }
    if (rec.Column > 0) {
        rec.Out += ' ';
        ++rec.Column;
    }
    rec.Out += token;
    rec.Column += token.size();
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
    if (rec.Text.empty()) return;
    Put(Quoted(rec.Text));
    rec.Text.clear();
}

void EndLine() {
    if (rec.Column == 0) return;
    rec.Out += '\n';
    rec.Column = 0;
}

void Wait(std::uint64_t ms) {
    if (ms == 0) return;
    FlushText();
    Put("<wait " + std::to_string(ms) + ">");
}

// A session starts on a line of its own, after a comment that says when it was recorded.
// Every event reaches the file at once, so that a session cut short keeps what came before.
void Flush() {
    if (!hostcall::WriteAll(rec.Fd, rec.Out.data(), rec.Out.size(), hostcall::Kind::Console) &&
        rec.Error == 0)
        rec.Error = errno;
    rec.Out.clear();
}

void Heading() {
    std::time_t now = std::time(nullptr);
    char when[32] = "";
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    rec.Out += std::string("# keys recorded ") + when + "\n";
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
    rec.Fd = appendfile::Open("DOS_RECORD", path, error);
    if (rec.Fd < 0) return false;
    rec.Path = path;
    Heading();
    Flush();
    return true;
}

bool Recording() { return rec.Fd >= 0; }

void Key(std::uint16_t word, std::uint64_t waitMs) {
    if (rec.Fd < 0) return;
    Wait(waitMs);
    if (char c = TextChar(word)) {
        rec.Text += c;
        return;
    }
    FlushText();
    Put(Token(word));
    if ((word & 0xFF) == '\r') EndLine();  // a line of the script for each line typed
    Flush();
}

void ScrollLock(std::uint64_t waitMs) {
    if (rec.Fd < 0) return;
    Wait(waitMs);
    FlushText();
    Put("<ScrollLock>");
    Flush();
}

std::string Close() {
    if (rec.Fd < 0) return {};
    FlushText();
    EndLine();
    Flush();
    if (hostcall::Close(rec.Fd, hostcall::Kind::Console) != 0 && rec.Error == 0) rec.Error = errno;
    rec.Fd = -1;
    if (rec.Error == 0) return {};
    return "DOS_RECORD: cannot write " + rec.Path + ": " + std::strerror(rec.Error) +
           " (the recording is incomplete)";
}

}  // namespace keyrecord
