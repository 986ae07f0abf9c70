// Terminal key decoder: the bytes are decoded from a buffer of exactly their size (so a
// read past it is caught), every answer uses no more than it was given, a final buffer
// never asks for more, and an overlong sequence left open has used every byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "termkeys.h"
#include "fuzzcheck.h"

namespace {

void CheckAnswer(const termkeys::Decoded& d, std::size_t size, bool final) {
    if (d.Type == termkeys::Kind::NeedMore) {
        FUZZ_CHECK(!final, "a final buffer never asks for more");
        FUZZ_CHECK(d.Used == 0, "asking for more uses nothing");
        return;
    }
    FUZZ_CHECK(d.Used >= 1 && d.Used <= size, "a decoded key uses some of its bytes and no more");
    if (d.Type == termkeys::Kind::Overlong)
        FUZZ_CHECK(d.Used == size, "an overlong sequence whose end has not come runs to the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A buffer of its own, exactly as long as the bytes: AddressSanitizer sees any read past it.
    std::unique_ptr<char[]> own(new char[size]);
    std::memcpy(own.get(), data, size);
    std::string_view all(own.get(), size);

    // Every prefix, as the bytes arrive one by one, and not final.
    for (std::size_t n = 1; n <= size && n <= 64; ++n)
        CheckAnswer(termkeys::Decode(all.substr(0, n), false), n, false);

    // The whole input drained as the back end drains it once the timeout has passed:
    // every step makes progress, so a buffer always empties.
    std::string_view rest = all;
    while (!rest.empty()) {
        termkeys::Decoded d = termkeys::Decode(rest, true);
        CheckAnswer(d, rest.size(), true);
        termkeys::Decoded again = termkeys::Decode(rest, false);
        if (again.Type != termkeys::Kind::NeedMore)
            FUZZ_CHECK(again.Used == d.Used && again.Word == d.Word && again.Type == d.Type,
                       "a complete key decodes the same whether or not more may follow");
        rest.remove_prefix(d.Used);
    }
    return 0;
}
