// Lines on standard error: the program's name, then the message with outside input made
// harmless, written in as few writes as it fits in.
#include "errline.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "hostcall.h"

namespace errline {
namespace {

// A line longer than this goes out in more than one write.
constexpr std::size_t kChunk = 2048;
constexpr std::size_t kMaxName = 255;

struct NameState {
    char Name[kMaxName + 1] = {};
    std::size_t Size = 0;
};
NameState program;

// Where made-visible text goes: a buffer written to standard error as it fills, or a string.
struct Out {
    char Buf[kChunk];
    std::size_t Used = 0;
    std::string* Into = nullptr;
};

// A standard error that takes no more leaves nobody to tell.
void WriteAll(const char* data, std::size_t size) {
    hostcall::WriteAll(STDERR_FILENO, data, size, hostcall::Kind::Console);
}

void Flush(Out& out) {
    if (out.Into == nullptr) WriteAll(out.Buf, out.Used);
    out.Used = 0;
}

void Put(Out& out, std::string_view s) {
    if (out.Into != nullptr) {
        out.Into->append(s);
        return;
    }
    for (char c : s) {
        if (out.Used == kChunk) Flush(out);
        out.Buf[out.Used++] = c;
    }
}

void PutHex(Out& out, std::uint8_t b) {
    constexpr char kDigits[] = "0123456789abcdef";
    const char text[4] = {'\\', 'x', kDigits[b >> 4], kDigits[b & 15]};
    Put(out, std::string_view(text, 4));
}

void PutControl(Out& out, std::uint8_t b) {
    if (b == '\n') return Put(out, "\\n");
    if (b == '\t') return Put(out, "\\t");
    if (b == 0x1b) return Put(out, "\\e");
    PutHex(out, b);
}

bool Continuation(std::uint8_t b, std::uint8_t low = 0x80, std::uint8_t high = 0xbf) {
    return b >= low && b <= high;
}

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when its first byte
// begins none (a stray continuation, an overlong form, a surrogate, past U+10FFFF).
std::size_t SequenceLength(std::string_view s) {
    auto at = [&](std::size_t i) { return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0; };
    std::uint8_t lead = at(0);
    if (lead >= 0xc2 && lead <= 0xdf) return Continuation(at(1)) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        std::uint8_t low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
        return Continuation(at(1), low, high) && Continuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        std::uint8_t low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
        return Continuation(at(1), low, high) && Continuation(at(2)) && Continuation(at(3)) ? 4 : 0;
    }
    return 0;
}

void Escape(Out& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<std::uint8_t>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7f) PutControl(out, b);
            else Put(out, text.substr(i, 1));
            ++i;
            continue;
        }
        std::size_t n = SequenceLength(text.substr(i));
        // U+0080 to U+009F are the C1 controls, which some terminals obey as CSI and the like.
        bool c1 = n == 2 && b == 0xc2 && static_cast<std::uint8_t>(text[i + 1]) < 0xa0;
        if (n == 0 || c1) {
            PutHex(out, b);
            ++i;
            continue;
        }
        Put(out, text.substr(i, n));
        i += n;
    }
}

}  // namespace

void SetProgram(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() > kMaxName) name = name.substr(0, kMaxName);
    program.Size = name.copy(program.Name, kMaxName);
}

std::string_view Program() { return std::string_view(program.Name, program.Size); }

std::string Visible(std::string_view text) {
    std::string visible;
    Out out;
    out.Into = &visible;
    Escape(out, text);
    return visible;
}

void Write(std::string_view message) {
    int saved = errno;
    Out out;
    if (program.Size > 0) {
        Escape(out, Program());
        Put(out, ": ");
    }
    Escape(out, message);
    Put(out, "\n");
    Flush(out);
    errno = saved;
}

}  // namespace errline
