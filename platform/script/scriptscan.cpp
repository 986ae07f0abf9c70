// The parse's place in a key script's source: bytes read, gaps, faults.
#include "scriptscan.h"

namespace keyscript {
namespace {

// A token's fault is told with at most this many of its bytes.
constexpr std::size_t kShownToken = 40;

}  // namespace

bool Has(Parser& p, std::size_t at) {
    if (at < p.S.size()) return true;
    if (!p.Final) p.Short = true;
    return false;
}

// Messages are built by appending their pieces: GCC 12 at -O3 wrongly reports overlapping
// copies when text is put in front of a temporary string.
bool Fail(Parser& p, std::initializer_list<std::string_view> fault) {
    if (!p.Error.empty()) return false;
    p.Error = "line ";
    p.Error += std::to_string(p.Line);
    p.Error += ": ";
    for (std::string_view piece : fault) p.Error += piece;
    return false;
}

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

void SkipSpaces(Parser& p) {
    while (Has(p, p.At) && (Space(p.S[p.At]) && p.S[p.At] != '\n')) ++p.At;
}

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

std::string TokenHere(Parser& p) {
    std::size_t end = p.At;
    while (end - p.At <= kShownToken && Has(p, end) && !Space(p.S[end])) ++end;
    if (end - p.At <= kShownToken) return std::string(p.S.substr(p.At, end - p.At));
    end = p.At + kShownToken;
    while (end > p.At && (static_cast<unsigned char>(p.S[end]) & 0xC0) == 0x80) --end;
    return std::string(p.S.substr(p.At, end - p.At)) + "...";
}

}  // namespace keyscript
