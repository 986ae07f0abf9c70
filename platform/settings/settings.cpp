// The layer's settings, read once from the environment: the drive map, the printer, the
// video mode and adapter, the DOS version, the console back end and the key script.
#include "settings.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "ascii.h"

namespace platform {

namespace {

Settings current;

constexpr std::string_view kDefaultDrives = "A=;C=/";

// A value a setting names, by its name.
template <typename T>
struct Named {
    std::string_view Name;
    T Value;
};

constexpr Named<std::uint8_t> kModes[] = {
    {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 7}, {"color", 3}, {"mono", 7},
};

constexpr Named<pc::Adapter> kAdapters[] = {
    {"vga", pc::Adapter::Vga},
    {"ega", pc::Adapter::Ega},
    {"cga", pc::Adapter::Cga},
    {"mda", pc::Adapter::Mda},
};

constexpr Named<ConsoleKind> kConsoles[] = {
    {"terminal", ConsoleKind::Terminal},
    {"script", ConsoleKind::Script},
};

// The value of the entry named `v`, the name matched without regard to case.
template <typename T, std::size_t N>
bool ByName(const Named<T> (&table)[N], std::string_view v, T& out) {
    for (const Named<T>& entry : table) {
        if (ascii::SameWord(entry.Name, v)) {
            out = entry.Value;
            return true;
        }
    }
    return false;
}

// A setting that is absent, or set to nothing, takes its default.
bool Given(EnvLookup env, const char* name, std::string_view& value) {
    const char* v = env(name);
    if (v == nullptr || *v == '\0') return false;
    value = v;
    return true;
}

bool Bad(std::string& error, const char* name, const std::string& fault) {
    error = std::string(name) + ": " + fault;
    return false;
}

// Built by appending: GCC 12 at -O3 wrongly reports overlapping copies when text is put
// in front of a temporary string.
std::string Quote(std::string_view s) {
    std::string quoted = "\"";
    quoted += s;
    quoted += '"';
    return quoted;
}

// A decimal number of at most `digits` digits and at most `max`; moves `at` past it.
bool Number(std::string_view s, std::size_t& at, std::size_t digits, unsigned max, unsigned& value) {
    std::size_t start = at;
    value = 0;
    while (at < s.size() && ascii::IsDigit(s[at]) && at - start < digits)
        value = value * 10 + unsigned(s[at++] - '0');
    return at > start && value <= max;
}

bool ReadDrives(EnvLookup env, Settings& out, std::string& error) {
    std::string_view map = kDefaultDrives;
    Given(env, "DOS_DRIVES", map);
    out.Drives.clear();
    bool seen[26] = {};
    while (!map.empty()) {
        std::size_t end = map.find(';');
        std::string_view item = map.substr(0, end);
        map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
        if (item.empty()) continue;  // a stray ";" separates nothing
        if (item.size() < 2 || !ascii::IsLetter(item[0]) || item[1] != '=')
            return Bad(error, "DOS_DRIVES", Quote(item) + " is not LETTER=PATH");
        char letter = ascii::Upper(item[0]);
        if (seen[letter - 'A'])
            return Bad(error, "DOS_DRIVES", std::string("drive ") + letter + ": is mapped twice");
        seen[letter - 'A'] = true;
        out.Drives.push_back(DriveMapping{letter, std::string(item.substr(2))});
    }
    if (out.Drives.empty()) return Bad(error, "DOS_DRIVES", "no drive is mapped");
    return true;
}

bool ReadLastDrive(EnvLookup env, Settings& out, std::string& error) {
    out.LastDrive = 'E';
    for (const DriveMapping& d : out.Drives)
        if (d.Letter > out.LastDrive) out.LastDrive = d.Letter;
    std::string_view v;
    if (!Given(env, "DOS_LASTDRIVE", v)) return true;
    if (v.size() != 1 || !ascii::IsLetter(v[0]))
        return Bad(error, "DOS_LASTDRIVE", Quote(v) + " is not a drive letter A to Z");
    out.LastDrive = ascii::Upper(v[0]);
    return true;
}

// Here an empty value has its own meaning: a printer that is switched off.
bool ReadPrinter(EnvLookup env, Settings& out, std::string& error) {
    const char* v = env("DOS_LPT1");
    out.PrinterNamed = v != nullptr;
    if (v == nullptr) {
        out.Printer = PrinterKind::File;
        out.PrinterTarget = "LPT1.TXT";
    } else if (*v == '\0') {
        out.Printer = PrinterKind::Off;
        out.PrinterTarget.clear();
    } else if (*v == '|') {
        out.Printer = PrinterKind::Pipe;
        out.PrinterTarget = v + 1;
        if (out.PrinterTarget.empty()) return Bad(error, "DOS_LPT1", "no command after \"|\"");
    } else {
        out.Printer = PrinterKind::File;
        out.PrinterTarget = v;
    }
    return true;
}

bool ReadVideo(EnvLookup env, int terminalColours, Settings& out, std::string& error) {
    std::string_view v;
    if (!Given(env, "DOS_VIDEO", v)) {
        const char* noColour = env("NO_COLOR");
        bool mono = (noColour != nullptr && *noColour != '\0') ||
                    (terminalColours > 0 && terminalColours < 8);
        out.VideoMode = mono ? 7 : 3;
        return true;
    }
    if (ByName(kModes, v, out.VideoMode)) return true;
    return Bad(error, "DOS_VIDEO", "unknown mode " + Quote(v) + " (0, 1, 2, 3, 7, color or mono)");
}

bool ReadAdapter(EnvLookup env, Settings& out, std::string& error) {
    std::string_view v;
    if (!Given(env, "DOS_ADAPTER", v)) {
        out.Adapter = out.VideoMode == 7 ? pc::Adapter::Mda : pc::Adapter::Vga;
        return true;
    }
    if (ByName(kAdapters, v, out.Adapter)) return true;
    return Bad(error, "DOS_ADAPTER", "unknown adapter " + Quote(v) + " (vga, ega, cga or mda)");
}

bool ReadVersion(EnvLookup env, Settings& out, std::string& error) {
    std::string_view v;
    out.DosVersion = 0x0616;
    if (!Given(env, "DOS_VERSION", v)) return true;
    std::size_t at = 0;
    unsigned major = 0, minor = 0;
    bool ok = Number(v, at, 3, 255, major) && major >= 1 && at < v.size() && v[at++] == '.' &&
              Number(v, at, 2, 99, minor) && at == v.size();
    if (!ok) return Bad(error, "DOS_VERSION", Quote(v) + " is not MAJOR.MINOR (such as 6.22)");
    out.DosVersion = static_cast<std::uint16_t>(major << 8 | minor);
    return true;
}

// Without a terminal only a key script can drive the program: a run that has neither is
// refused, rather than one that shows a snapshot and fails for want of keys.  A run without
// a screen needs neither.
bool ReadConsole(EnvLookup env, bool terminals, bool screenless, Settings& out, std::string& error) {
    std::string_view v;
    const bool given = Given(env, "DOS_CONSOLE", v);
    if (given && !ByName(kConsoles, v, out.Console))
        return Bad(error, "DOS_CONSOLE", "unknown console " + Quote(v) + " (terminal or script)");
    if (screenless) out.Console = ConsoleKind::None;
    if (given || screenless) return true;
    out.Console = terminals ? ConsoleKind::Terminal : ConsoleKind::Script;
    if (terminals || Given(env, "DOS_KEYS", v)) return true;
    error =
        "standard input or output is not a terminal: the program needs one, or "
        "script mode with a key script (DOS_KEYS=FILE; see doslayer(7))";
    return false;
}

bool ReadTime(EnvLookup env, Settings& out, std::string& error) {
    std::string_view v;
    out.StartCentis = 12u * 360000u;
    if (!Given(env, "DOS_TIME", v)) return true;
    std::size_t at = 0;
    unsigned h = 0, m = 0, s = 0, c = 0;
    bool ok = Number(v, at, 2, 23, h) && at < v.size() && v[at++] == ':' && Number(v, at, 2, 59, m) &&
              at < v.size() && v[at++] == ':' && Number(v, at, 2, 59, s) && at < v.size() &&
              v[at++] == '.' && at + 2 == v.size() && Number(v, at, 2, 99, c);
    if (!ok) return Bad(error, "DOS_TIME", Quote(v) + " is not HH:MM:SS.hh");
    out.StartCentis = ((h * 60u + m) * 60u + s) * 100u + c;
    return true;
}

void ReadPaths(EnvLookup env, Settings& out) {
    std::string_view v;
    out.KeysPath = Given(env, "DOS_KEYS", v) ? std::string(v) : std::string();
    out.ScreenPath = Given(env, "DOS_SCREEN", v) ? std::string(v) : std::string();
    out.RecordPath = Given(env, "DOS_RECORD", v) ? std::string(v) : std::string();
}

// ESCDELAY is the terminal's, shared with every ncurses program, and read as ncurses reads
// it: milliseconds as a C number (decimal, 0x hexadecimal or 0 octal) from 0 to the largest
// int.  Any other value is passed over, as ncurses does, and the default holds.
void ReadEscDelay(EnvLookup env, Settings& out) {
    const char* v = env("ESCDELAY");
    if (v == nullptr) return;
    char* end = nullptr;
    long ms = std::strtol(v, &end, 0);
    if (end == v || *end != '\0' || ms < 0 || ms > INT_MAX) return;
    out.EscDelayMs = static_cast<std::uint32_t>(ms);
}

}  // namespace

bool ReadSettings(EnvLookup env, bool terminals, int terminalColours, Settings& out,
                  std::string& error, bool screenless) {
    out = Settings{};
    if (!ReadDrives(env, out, error) || !ReadLastDrive(env, out, error) ||
        !ReadPrinter(env, out, error) || !ReadVideo(env, terminalColours, out, error) ||
        !ReadAdapter(env, out, error) || !ReadVersion(env, out, error) ||
        !ReadConsole(env, terminals, screenless, out, error) || !ReadTime(env, out, error))
        return false;
    ReadPaths(env, out);
    ReadEscDelay(env, out);
    return true;
}

const Settings& CurrentSettings() { return current; }
void UseSettings(const Settings& settings) { current = settings; }

}  // namespace platform
