// mkqexe's key-layout parser: every fault names a line of the text, and a layout that
// parses and fits packs into lists that the installer unpacks to the sequences it named.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands.h"
#include "fuzzcheck.h"
#include "keylayout.h"

namespace {

int NamedLine(const std::string& error) {
    if (error.rfind("line ", 0) != 0) return 0;
    std::size_t end = 5;
    while (end < error.size() && error[end] >= '0' && error[end] <= '9') ++end;
    if (end == 5 || end > 14 || error.compare(end, 2, ": ") != 0) return 0;
    return std::stoi(error.substr(5, end - 5));
}

// What the installer reads back of an entry: no key and an empty entry read as no key, a
// longer entry keeps its first 6 bytes, and a lone 255 is the no-key mark.
std::string Expected(const keylayout::Entry& e) {
    if (e.Type != keylayout::Entry::Bytes || e.Keys == "\xFF") return {};
    return e.Keys.substr(0, 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t tailFill = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    keylayout::Layout layout;
    std::string error;
    if (!keylayout::Parse(text, layout, error)) {
        int line = NamedLine(error);
        FUZZ_CHECK(line >= 1 && line <= lines, "a fault names a line of the layout");
        return 0;
    }
    KeyList secondary{}, primary{};
    bool fitsS = keylayout::Pack(layout.Secondary, tailFill, secondary);
    bool fitsP = keylayout::Pack(layout.Primary, tailFill, primary);
    if (!fitsS || !fitsP) return 0;
    InitCommandTable();
    UnpackKeyLists(secondary, primary);
    for (int slot = 0; slot < kListedSlots; ++slot) {
        FUZZ_CHECK(CommandTable[slot].Primary.Sequence.View() == Expected(layout.Primary[slot]),
                   "a primary sequence reads back as the layout named it");
        FUZZ_CHECK(CommandTable[slot].Secondary.Sequence.View() == Expected(layout.Secondary[slot]),
                   "a secondary sequence reads back as the layout named it");
    }
    return 0;
}
