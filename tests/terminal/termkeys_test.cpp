// Key decoder: terminal byte strings as the BIOS key words a PC keyboard would give.
#include "termkeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keycodes.h"

namespace {

using termkeys::Decode;
using termkeys::Kind;

std::string Printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) out += "\\e";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

struct KeyCase {
    std::string bytes;
    std::uint16_t word;
    std::size_t used;
};

// Complete sequences: each gives its key at once, before any timeout.
const std::vector<KeyCase> kKeys = {
    {"a", 0x1E61, 1},
    {"A", 0x1E41, 1},
    {"1", 0x0231, 1},
    {"!", 0x0221, 1},
    {" ", 0x3920, 1},
    {"/", 0x352F, 1},
    {"\r", 0x1C0D, 1},
    {"\t", 0x0F09, 1},
    {"\x7f", 0x0E08, 1},
    {"\b", 0x0E08, 1},
    {"\x03", 0x2E03, 1},
    {"\x13", 0x1F13, 1},
    {"\x11", 0x1011, 1},
    {"\x1a", 0x2C1A, 1},
    {"\x01", 0x1E01, 1},
    {std::string(1, '\0'), 0x0300, 1},  // Ctrl-@ / Ctrl-Space
    // function keys: SS3, VT220 numbers, the Linux console's own, xterm modifiers
    {"\x1bOP", 0x3B00, 3},
    {"\x1bOS", 0x3E00, 3},
    {"\x1b[11~", 0x3B00, 5},
    {"\x1b[[A", 0x3B00, 4},
    {"\x1b[[E", 0x3F00, 4},
    {"\x1b[15~", 0x3F00, 5},
    {"\x1b[21~", 0x4400, 5},
    {"\x1b[1;2P", 0x5400, 6},
    {"\x1b[1;2S", 0x5700, 6},
    {"\x1b[15;2~", 0x5800, 7},
    {"\x1b[21;2~", 0x5D00, 7},
    {"\x1b[1;5P", 0x5E00, 6},
    {"\x1b[21;5~", 0x6700, 7},
    {"\x1b[1;3P", 0x6800, 6},
    {"\x1b[21;3~", 0x7100, 7},
    {"\x1b[1;9Q", 0x6900, 6},  // Meta counts as Alt
    {"\x1b[1;7P", 0x6800, 6},  // Alt wins over Ctrl, as in the BIOS
    {"\x1bO5P", 0x5E00, 4},
    {"\x1b[11^", 0x5E00, 5},
    {"\x1b[11$", 0x5400, 5},
    // cursor and editing keys
    {"\x1b[A", 0x4800, 3},
    {"\x1bOB", 0x5000, 3},
    {"\x1b[C", 0x4D00, 3},
    {"\x1b[D", 0x4B00, 3},
    {"\x1b[E", 0x4C00, 3},
    {"\x1b[H", 0x4700, 3},
    {"\x1b[1~", 0x4700, 4},
    {"\x1b[7~", 0x4700, 4},
    {"\x1bOF", 0x4F00, 3},
    {"\x1b[4~", 0x4F00, 4},
    {"\x1b[5~", 0x4900, 4},
    {"\x1b[6~", 0x5100, 4},
    {"\x1b[2~", 0x5200, 4},
    {"\x1b[3~", 0x5300, 4},
    {"\x1b[1;2A", 0x4800, 6},
    {"\x1b[1;5A", 0x8D00, 6},
    {"\x1b[1;5B", 0x9100, 6},
    {"\x1b[1;5C", 0x7400, 6},
    {"\x1b[1;5D", 0x7300, 6},
    {"\x1b[1;5H", 0x7700, 6},
    {"\x1b[1;5F", 0x7500, 6},
    {"\x1b[5;5~", 0x8400, 6},
    {"\x1b[6;5~", 0x7600, 6},
    {"\x1b[2;5~", 0x9200, 6},
    {"\x1b[3;5~", 0x9300, 6},
    {"\x1b[1;3A", 0x9800, 6},
    {"\x1b[1;3D", 0x9B00, 6},
    {"\x1b[1;3H", 0x9700, 6},
    {"\x1b[6;3~", 0xA100, 6},
    {"\x1b[3;3~", 0xA300, 6},
    {"\x1b[a", 0x4800, 3},
    {"\x1bOd", 0x7300, 3},
    {"\x1b[2^", 0x9200, 4},
    {"\x1b\x1b[A", 0x9800, 4},
    {"\x1b\x1bOD", 0x9B00, 4},  // Alt as a doubled Esc
    {"\x1b[Z", 0x0F00, 3},
    // Alt with a key
    {"\x1b"
     "a",
     0x1E00, 2},
    {"\x1bQ", 0x1000, 2},
    {"\x1bz", 0x2C00, 2},
    {"\x1bm", 0x3200, 2},
    {"\x1b"
     "1",
     0x7800, 2},
    {"\x1b"
     "0",
     0x8100, 2},
    {"\x1b!", 0x7800, 2},
    {"\x1b-", 0x8200, 2},
    {"\x1b=", 0x8300, 2},
    {"\x1b;", 0x2700, 2},
    {"\x1b\r", 0x1C00, 2},
    {"\x1b\x7f", 0x0E00, 2},
    {"\x1b\t", 0xA500, 2},
    // typed text beyond ASCII: its code page 437 code, no scan code
    {"\xC3\xA9", 0x0082, 2},
    {"\xE2\x96\x91", 0x00B0, 3},
    {"\xC2\xA0", 0x00FF, 2},
    {"\xE2\x82\xAC", 0x003F, 3},  // the euro sign has no code
};

TEST(TermKeys, CompleteSequencesGiveTheirKeyAtOnce) {
    for (const KeyCase& k : kKeys) {
        termkeys::Decoded d = Decode(k.bytes, false);
        EXPECT_EQ(d.Type, Kind::Key) << Printable(k.bytes);
        EXPECT_EQ(d.Word, k.word) << Printable(k.bytes) << " gave " << std::hex << d.Word;
        EXPECT_EQ(d.Used, k.used) << Printable(k.bytes);
    }
}

struct OtherCase {
    std::string bytes;
    bool final;
    Kind kind;
    std::uint16_t word;
    std::size_t used;
};

const std::vector<OtherCase> kOthers = {
    // F12 is the Scroll Lock key, with or without modifiers; F11 the classic read drops
    {"\x1b[24~", false, Kind::ScrollLock, 0, 5},
    {"\x1b[24;5~", false, Kind::ScrollLock, 0, 7},
    {"\x1b[23~", false, Kind::Ignored, 0, 5},
    // sequences that are no key
    {"\x1b[I", false, Kind::Ignored, 0, 3},
    {"\x1b[?1;2c", false, Kind::Ignored, 0, 7},
    {"\x1b[99~", false, Kind::Ignored, 0, 5},
    {"\x1bOM", false, Kind::Ignored, 0, 3},
    // mouse reports of every form: X10 (CSI M and three bytes), SGR, urxvt
    {"\x1b[M !!", false, Kind::Ignored, 0, 6},
    {"\x1b[M\x60\xC3\xA1", false, Kind::Ignored, 0, 6},
    {"\x1b\x1b[M !!", false, Kind::Ignored, 0, 7},
    {"\x1b[M !", false, Kind::NeedMore, 0, 0},
    {"\x1b[M !", true, Kind::Ignored, 0, 5},
    {"\x1b[<0;10;5M", false, Kind::Ignored, 0, 10},
    {"\x1b[32;10;5M", false, Kind::Ignored, 0, 10},
    // a lone Esc waits for the rest of a sequence, then is the Esc key
    {"\x1b", false, Kind::NeedMore, 0, 0},
    {"\x1b", true, Kind::Key, 0x011B, 1},
    {"\x1b\x1b", false, Kind::NeedMore, 0, 0},
    {"\x1b\x1b", true, Kind::Key, 0x011B, 1},
    {"\x1b\x1b"
     "a",
     false, Kind::Key, 0x011B, 1},
    {"\x1b[", false, Kind::NeedMore, 0, 0},
    {"\x1b[", true, Kind::Key, 0x1A00, 2},  // Alt-[ typed alone
    {"\x1bO", true, Kind::Key, 0x1800, 2},  // Alt-O typed alone
    {"\x1b[1;", false, Kind::NeedMore, 0, 0},
    {"\x1b[1;", true, Kind::Key, 0x011B, 1},
    {"\x1b[1\x03", false, Kind::Key, 0x011B, 1},  // cut by another key: not a sequence
    {"\x1b\x01", false, Kind::Key, 0x011B, 1},
    {"\x1b\xC3\xA9", false, Kind::Key, 0x011B, 1},
    // a UTF-8 character split across reads
    {"\xC3", false, Kind::NeedMore, 0, 0},
    {"\xE2\x96", false, Kind::NeedMore, 0, 0},
    {"\xE2\x96", true, Kind::Ignored, 0, 2},
    {"\xC3"
     "A",
     false, Kind::Ignored, 0, 1},
    {"\xA9", false, Kind::Ignored, 0, 1},
    {"\xFF", false, Kind::Ignored, 0, 1},
};

TEST(TermKeys, PartialAndForeignSequences) {
    for (const OtherCase& k : kOthers) {
        termkeys::Decoded d = Decode(k.bytes, k.final);
        std::string what = Printable(k.bytes) + (k.final ? " (final)" : "");
        EXPECT_EQ(d.Type, k.kind) << what;
        EXPECT_EQ(d.Word, k.word) << what << " gave " << std::hex << d.Word;
        EXPECT_EQ(d.Used, k.used) << what;
    }
}

// A read holding several keys decodes them one after another.
TEST(TermKeys, StreamOfKeys) {
    std::string bytes =
        "x\x1b[A\x1b[1;5P\r\x1b"
        "b\xC3\xA9\x1b";
    std::vector<std::uint16_t> words;
    while (!bytes.empty()) {
        termkeys::Decoded d = Decode(bytes, false);
        if (d.Type == Kind::NeedMore) break;
        ASSERT_GT(d.Used, 0u);
        words.push_back(d.Word);
        bytes.erase(0, d.Used);
    }
    EXPECT_EQ(words, (std::vector<std::uint16_t>{0x2D78, 0x4800, 0x5E00, 0x1C0D, 0x3000, 0x0082}));
    EXPECT_EQ(bytes, "\x1b");
}

// A sequence longer than any key is no key and never the Esc key: it is dropped whole up
// to its final byte, also when that comes in a later read (SequenceRest) or never.
TEST(TermKeys, OverlongSequencesAreDroppedWhole) {
    const std::string digits(40, '1');
    struct Case {
        std::string bytes;
        bool final;
        Kind kind;
        std::size_t used;
    } const cases[] = {
        {"\x1b[" + digits + "~", false, Kind::Ignored, 43},
        {"\x1b[" + digits + ";5~x", false, Kind::Ignored, 45},  // the key after it is its own
        {"\x1b[" + digits, false, Kind::Overlong, 42},
        {"\x1b[" + digits, true, Kind::Overlong, 42},
        {"\x1b[" + digits + "\x1b[A", false, Kind::Ignored, 42},  // cut by a key, which stays
        {"\x1b\x1b[" + digits + " q", false, Kind::Ignored, 45},
    };
    for (const Case& c : cases) {
        termkeys::Decoded d = Decode(c.bytes, c.final);
        std::string what = Printable(c.bytes) + (c.final ? " (final)" : "");
        EXPECT_EQ(d.Type, c.kind) << what;
        EXPECT_EQ(d.Used, c.used) << what;
    }

    struct Rest {
        std::string bytes;
        std::size_t used;
        bool ended;
    } const rests[] = {
        {"123", 3, false},  {"", 0, false},        {" !/;<?", 6, false}, {"12;3m", 5, true},
        {"9~abc", 2, true}, {"12\x1b[A", 2, true}, {"\r", 0, true},      {"\x7f", 0, true},
    };
    for (const Rest& r : rests) {
        bool ended = !r.ended;
        EXPECT_EQ(termkeys::SequenceRest(r.bytes, ended), r.used) << Printable(r.bytes);
        EXPECT_EQ(ended, r.ended) << Printable(r.bytes);
    }
}

}  // namespace

// The key-script names and the terminal decoder keep scan codes in two tables: every named
// key a terminal can send decodes to the word its name stands for.
namespace keytables {

struct BaseKey {
    std::string_view name;
    std::string_view csi;  // after CSI (and "1;m" or ";m"), or empty
    std::string_view ss3;  // the plain form when it is SS3, or empty
    bool tilde;            // CSI n ~ (modifier as "n;m~")
};
constexpr BaseKey kBases[] = {
    {"F1", "P", "P", false},   {"F2", "Q", "Q", false},  {"F3", "R", "R", false},
    {"F4", "S", "S", false},   {"F5", "15", "", true},   {"F6", "17", "", true},
    {"F7", "18", "", true},    {"F8", "19", "", true},   {"F9", "20", "", true},
    {"F10", "21", "", true},   {"Up", "A", "", false},   {"Down", "B", "", false},
    {"Right", "C", "", false}, {"Left", "D", "", false}, {"Home", "H", "", false},
    {"End", "F", "", false},   {"PgUp", "5", "", true},  {"PgDn", "6", "", true},
    {"Ins", "2", "", true},    {"Del", "3", "", true},
};

// xterm's bytes for a base key with modifier parameter m (1: none, 2 Shift, 3 Alt, 5 Ctrl).
std::string Sequence(const BaseKey& b, int m) {
    std::string mod = m == 1 ? "" : ";" + std::to_string(m);
    if (b.tilde) return "\x1b[" + std::string(b.csi) + mod + "~";
    if (m == 1 && !b.ss3.empty()) return "\x1bO" + std::string(b.ss3);
    return "\x1b[" + std::string(m == 1 ? "" : "1" + mod) + std::string(b.csi);
}

// The bytes a terminal sends for a named key, or empty when it sends none of its own:
// Ctrl-H, Ctrl-I, Ctrl-J and Ctrl-M arrive as Backspace, Tab, Ctrl-Enter and Enter, and
// Ctrl-Backspace as Backspace.
std::string BytesOf(std::string_view name) {
    struct Prefix {
        std::string_view text;
        int m;
    };
    int m = 1;
    for (Prefix p : {Prefix{"Shift-", 2}, Prefix{"Alt-", 3}, Prefix{"Ctrl-", 5}})
        if (name.substr(0, p.text.size()) == p.text) {
            m = p.m;
            name.remove_prefix(p.text.size());
        }
    for (const BaseKey& b : kBases)
        if (b.name == name) return Sequence(b, m);
    if (name == "Tab") return m == 2 ? "\x1b[Z" : m == 1 ? "\t" : "";
    if (m == 1 && name == "Enter") return "\r";
    if (m == 1 && name == "Esc") return "\x1b";
    if (m == 1 && name == "Backspace") return "\b";
    if (m == 1 && name == "Space") return " ";
    if (name.size() != 1) return "";
    char c = name[0];
    if (m == 3)
        return std::string("\x1b") + static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (m == 5 && c >= 'A' && c <= 'Z' && std::string_view("HIJM").find(c) == std::string_view::npos)
        return std::string(1, static_cast<char>(c - 'A' + 1));
    return "";
}

TEST(KeyTables, EveryNamedKeyATerminalSendsDecodesToItsWord) {
    int checked = 0;
    for (const keycodes::NamedKey& k : keycodes::kNamedKeys) {
        std::string bytes = BytesOf(k.Name);
        if (bytes.empty()) continue;
        termkeys::Decoded d = Decode(bytes, true);
        EXPECT_EQ(d.Type, Kind::Key) << k.Name;
        EXPECT_EQ(d.Word, k.Word) << k.Name << " from " << Printable(bytes);
        EXPECT_EQ(d.Used, bytes.size()) << k.Name;
        ++checked;
    }
    // All but Ctrl-H, -I, -J, -M and Ctrl-Backspace.
    EXPECT_EQ(checked, static_cast<int>(keycodes::kNamedKeys.size()) - 5);
}

}  // namespace keytables
