// The terminal's bytes turned into keys typed ahead, across reads and the Esc delay.
#include "keyinput.h"

#include <algorithm>

#include "termkeys.h"

namespace keyinput {
namespace {

std::string_view Unread(const Input& in) { return std::string_view(in.Pending).substr(in.Head); }

void Consume(Input& in, std::size_t n) {
    in.Head += n;
    if (in.Head >= in.Pending.size()) {
        in.Pending.clear();
        in.Head = 0;
    } else if (in.Head > 4096) {
        in.Pending.erase(0, in.Head);
        in.Head = 0;
    }
}

bool Undecided(const Input& in) { return in.Head < in.Pending.size() || in.InOverlong; }

// Turns the bytes read into keys typed ahead at `nowUs`.  `final`: no byte has come for
// the Esc delay, so a sequence started is decided now.  One longer than any key is dropped
// whole, also across reads, until such a pause.  A key is typed ahead from when it is told,
// not from its first byte: an Esc that waited out a long delay has not waited for room in
// the keyboard buffer, and must not be dropped as a paste the program did not keep up with.
void Decode(Input& in, bool final, std::uint64_t nowUs) {
    while (in.Head < in.Pending.size()) {
        if (in.InOverlong) {
            bool ended = false;
            Consume(in, termkeys::SequenceRest(Unread(in), ended));
            in.InOverlong = !ended;
            continue;
        }
        termkeys::Decoded d = termkeys::Decode(Unread(in), final);
        if (d.Type == termkeys::Kind::NeedMore) return;
        Consume(in, d.Used);
        in.InOverlong = d.Type == termkeys::Kind::Overlong;
        if (d.Type == termkeys::Kind::Key)
            typeahead::Add(in.Typed, {typeahead::What::Key, d.Word, nowUs});
        if (d.Type == termkeys::Kind::ScrollLock)
            typeahead::Add(in.Typed, {typeahead::What::ScrollLock, 0, nowUs});
    }
    if (final) in.InOverlong = false;  // what comes after a pause is new keys
}

}  // namespace

void Arrived(Input& in, std::string_view bytes, std::uint64_t nowUs) {
    if (bytes.empty()) return;
    in.Pending.append(bytes);
    in.LastByteUs = nowUs;
    Decode(in, false, nowUs);
}

void Decide(Input& in, std::uint64_t nowUs) {
    Decode(in, nowUs - in.LastByteUs >= in.EscDelayUs, nowUs);
}

int WaitMs(const Input& in, std::uint64_t nowUs, int otherwise) {
    if (!Undecided(in)) return otherwise;
    std::uint64_t due = in.LastByteUs + in.EscDelayUs;
    int ms = nowUs >= due ? 0 : static_cast<int>((due - nowUs + 999) / 1000);
    return otherwise < 0 ? ms : std::min(ms, otherwise);
}

}  // namespace keyinput
