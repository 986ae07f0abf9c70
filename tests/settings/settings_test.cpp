// The layer's settings: every variable's default, good values and faults.
#include "settings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Lookup receives only a name, so the variables reach it through this map. It must be filled
// before ReadSettings is called.
std::map<std::string, std::string> env;

// Tells an absent variable (null) from one set to nothing (an empty string). The difference
// matters: without DOS_LPT1 printing goes to LPT1.TXT, while an empty DOS_LPT1 switches the
// printer off. The pointer belongs to the map and is good only until env is replaced.
const char* Lookup(const char* name) {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
}

// Unless a test says otherwise, standard input and output are a terminal.
platform::Settings Read(std::map<std::string, std::string> vars, bool terminals = true,
                        int colours = 0) {
    // Replaces the whole map, so nothing is left over from an earlier call in the same test.
    env = std::move(vars);
    platform::Settings s;
    std::string error;
    // A fatal assertion cannot be used in a function that returns a value, so after a failure the
    // test goes on with whatever s holds.
    EXPECT_TRUE(platform::ReadSettings(Lookup, terminals, colours, s, error)) << error;
    return s;
}

std::string Fault(std::map<std::string, std::string> vars) {
    env = std::move(vars);
    platform::Settings s;
    std::string error;
    // Terminals are present here, so a refusal can come only from the variable under test and not
    // from the lack of a terminal.
    EXPECT_FALSE(platform::ReadSettings(Lookup, true, 0, s, error));
    return error;
}

TEST(Settings, Defaults) {
    platform::Settings s = Read({});
    ASSERT_EQ(s.Drives.size(), 2u);
    EXPECT_EQ(s.Drives[0].Letter, 'A');
    EXPECT_EQ(s.Drives[0].Path, "");
    EXPECT_EQ(s.Drives[1].Letter, 'C');
    EXPECT_EQ(s.Drives[1].Path, "/");
    // The last drive is E although nothing beyond C is mapped.
    EXPECT_EQ(s.LastDrive, 'E');
    EXPECT_EQ(s.Printer, platform::PrinterKind::File);
    EXPECT_EQ(s.PrinterTarget, "LPT1.TXT");
    EXPECT_FALSE(s.PrinterNamed);
    EXPECT_EQ(s.VideoMode, 3);
    EXPECT_EQ(s.Adapter, pc::Adapter::Vga);
    // Major version in the high byte and minor in the low byte, in binary: 22 is 0x16, so 6.22 is
    // 0x0616.
    EXPECT_EQ(s.DosVersion, 0x0616);
    EXPECT_EQ(s.Console, platform::ConsoleKind::Terminal);
    EXPECT_EQ(s.KeysPath, "");
    EXPECT_EQ(s.ScreenPath, "");
    EXPECT_EQ(s.RecordPath, "");
    // Hundredths of a second since midnight: an hour has 3600 * 100 = 360000, so the default start
    // is noon.
    EXPECT_EQ(s.StartCentis, 12u * 360000u);
    EXPECT_EQ(s.EscDelayMs, 25u);
}

// ESCDELAY as ncurses reads it; a value it would pass over leaves the 25 ms and refuses
// nothing.
TEST(Settings, EscDelay) {
    struct Case {
        const char* value;
        unsigned ms;
    } const cases[] = {
        {"100", 100},
        {"0", 0},
        {"2000", 2000},
        {"0x20", 32},
        {"010", 8},
        {" 40", 40},
        {"2147483647", 2147483647u},
        {"", 25},
        {"fast", 25},
        {"100ms", 25},
        {"-5", 25},
        {"2147483648", 25},
        {"99999999999999999999", 25},
        {"1.5", 25},
        {"0x", 25},
    };
    // Read also expects success, so each bad value is shown to be passed over and not reported as
    // a fault.
    for (const Case& c : cases) EXPECT_EQ(Read({{"ESCDELAY", c.value}}).EscDelayMs, c.ms) << c.value;
}

TEST(Settings, DefaultsThatDependOnTheTerminal) {
    EXPECT_EQ(Read({}, true, 256).Console, platform::ConsoleKind::Terminal);
    EXPECT_EQ(Read({}, true, 256).VideoMode, 3);
    // Too few colours choose the monochrome mode and, with it, the monochrome adapter.
    platform::Settings fewColours = Read({}, true, 2);
    EXPECT_EQ(fewColours.VideoMode, 7);
    EXPECT_EQ(fewColours.Adapter, pc::Adapter::Mda);
    EXPECT_EQ(Read({{"NO_COLOR", "1"}}, true, 256).VideoMode, 7);
    EXPECT_EQ(Read({{"NO_COLOR", ""}}, true, 256).VideoMode, 3);  // set to nothing: not set
    // Zero colours means the number is not known, so it does not count as few and the colour mode
    // stays. The key script is what lets this reading succeed without a terminal.
    EXPECT_EQ(Read({{"DOS_KEYS", "-"}}, false, 0).VideoMode, 3);  // colours unknown
}

TEST(Settings, DriveMapAndLastDrive) {
    // Letters are raised to upper case, an entry is split at its first = so that a path may hold
    // another, and the empty entry between the two semicolons is skipped. A drive with an empty
    // path is kept, which makes three drives.
    platform::Settings s = Read({{"DOS_DRIVES", "c=/tmp;D=/a=b;;A="}});
    ASSERT_EQ(s.Drives.size(), 3u);
    EXPECT_EQ(s.Drives[0].Letter, 'C');
    EXPECT_EQ(s.Drives[0].Path, "/tmp");
    EXPECT_EQ(s.Drives[1].Path, "/a=b");
    EXPECT_EQ(s.Drives[2].Letter, 'A');
    EXPECT_EQ(s.LastDrive, 'E');
    // A mapped drive beyond E raises the last drive to its own letter; an explicit DOS_LASTDRIVE,
    // as below, may also set it lower than E.
    EXPECT_EQ(Read({{"DOS_DRIVES", "C=/;K=/tmp"}}).LastDrive, 'K');
    EXPECT_EQ(Read({{"DOS_LASTDRIVE", "z"}}).LastDrive, 'Z');
    EXPECT_EQ(Read({{"DOS_LASTDRIVE", "C"}}).LastDrive, 'C');
}

TEST(Settings, PrinterSinks) {
    platform::Settings off = Read({{"DOS_LPT1", ""}});
    EXPECT_EQ(off.Printer, platform::PrinterKind::Off);
    platform::Settings pipe = Read({{"DOS_LPT1", "|lpr -P x"}});
    EXPECT_EQ(pipe.Printer, platform::PrinterKind::Pipe);
    // The bar only selects the pipe and is removed from the command.
    EXPECT_EQ(pipe.PrinterTarget, "lpr -P x");
    platform::Settings file = Read({{"DOS_LPT1", "/tmp/out.prn"}});
    EXPECT_EQ(file.Printer, platform::PrinterKind::File);
    EXPECT_EQ(file.PrinterTarget, "/tmp/out.prn");
    EXPECT_TRUE(file.PrinterNamed);
    EXPECT_TRUE(Read({{"DOS_LPT1", "LPT1.TXT"}}).PrinterNamed)
        << "named by the user, also when it is the default's name";
}

TEST(Settings, GoodValues) {
    struct Mode {
        const char* value;
        int mode;
    };
    // The first element names its type so that the loop can deduce the list's type; the others
    // then need only braces.
    for (Mode m : {Mode{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 7}, {"color", 3}, {"MONO", 7}})
        EXPECT_EQ(Read({{"DOS_VIDEO", m.value}}).VideoMode, m.mode) << m.value;
    EXPECT_EQ(Read({{"DOS_VIDEO", "7"}}).Adapter, pc::Adapter::Mda);
    // Mode 7 brings the monochrome adapter only as a default; a named adapter wins over it.
    EXPECT_EQ(Read({{"DOS_VIDEO", "7"}, {"DOS_ADAPTER", "vga"}}).Adapter, pc::Adapter::Vga);
    EXPECT_EQ(Read({{"DOS_ADAPTER", "ega"}}).Adapter, pc::Adapter::Ega);
    EXPECT_EQ(Read({{"DOS_ADAPTER", "CGA"}}).Adapter, pc::Adapter::Cga);
    EXPECT_EQ(Read({{"DOS_ADAPTER", "mda"}}).Adapter, pc::Adapter::Mda);
    EXPECT_EQ(Read({{"DOS_VERSION", "3.30"}}).DosVersion, 0x031E);
    // The minor part is read as a plain number, so 2.1 gives minor 1 and not 10, while 3.30 above
    // gives 30, or 0x1E.
    EXPECT_EQ(Read({{"DOS_VERSION", "2.1"}}).DosVersion, 0x0201);
    // An explicit console choice overrides what the terminal check would pick, in both directions.
    EXPECT_EQ(Read({{"DOS_CONSOLE", "terminal"}}, false).Console, platform::ConsoleKind::Terminal);
    EXPECT_EQ(Read({{"DOS_CONSOLE", "script"}}, true).Console, platform::ConsoleKind::Script);
    EXPECT_EQ(Read({{"DOS_KEYS", "-"}}).KeysPath, "-");
    EXPECT_EQ(Read({{"DOS_SCREEN", "/tmp/s.txt"}}).ScreenPath, "/tmp/s.txt");
    EXPECT_EQ(Read({{"DOS_RECORD", "/tmp/k.rec"}}).RecordPath, "/tmp/k.rec");
    // 23 * 360000 + 59 * 6000 + 58 * 100 + 75 = 8639875, in hundredths of a second.
    EXPECT_EQ(Read({{"DOS_TIME", "23:59:58.75"}}).StartCentis, 8639875u);
    EXPECT_EQ(Read({{"DOS_TIME", "0:00:00.00"}}).StartCentis, 0u);
}

// Without a terminal a key script drives the program; with neither the run is refused.
TEST(Settings, NoTerminalNeedsAKeyScriptOrScriptModeAskedFor) {
    struct Case {
        std::map<std::string, std::string> vars;
        bool refused;
        // Compared only when the reading succeeds, so the refused cases leave it at its zero
        // value.
        platform::ConsoleKind console;
    } cases[] = {
        {{}, true, {}},
        {{{"DOS_KEYS", ""}}, true, {}},  // set to nothing: not set
        {{{"DOS_CONSOLE", ""}}, true, {}},
        {{{"DOS_SCREEN", "s"}, {"DOS_RECORD", "r"}}, true, {}},
        {{{"DOS_KEYS", "keys"}}, false, platform::ConsoleKind::Script},
        {{{"DOS_KEYS", "-"}}, false, platform::ConsoleKind::Script},
        {{{"DOS_CONSOLE", "script"}}, false, platform::ConsoleKind::Script},
        {{{"DOS_CONSOLE", "terminal"}}, false, platform::ConsoleKind::Terminal},
    };
    for (const Case& c : cases) {
        // Sets the map and calls ReadSettings itself, because Read expects success and Fault
        // expects failure, while this table mixes both.
        env = c.vars;
        platform::Settings s;
        std::string error;
        bool ok = platform::ReadSettings(Lookup, false, 0, s, error);
        EXPECT_EQ(!c.refused, ok) << c.vars.size() << " variables: " << error;
        if (c.refused) {
            EXPECT_EQ(error,
                      "standard input or output is not a terminal: the program needs one, or "
                      "script mode with a key script (DOS_KEYS=FILE; see doslayer(7))");
        } else {
            EXPECT_EQ(s.Console, c.console);
        }
    }
}

TEST(Settings, FaultsNameTheVariable) {
    struct Case {
        const char* name;
        const char* value;
        const char* error;
    };
    // Letters are compared after raising their case, so C and c clash as one drive. A list of bare
    // separators maps nothing and is refused, though a single empty entry among good ones is
    // skipped. A version needs a major part above 0 and at most two minor digits. In a time, hour
    // 24 and minute 60 are just out of range, and the hundredths must have exactly two digits.
    const Case cases[] = {
        {"DOS_DRIVES", "C", "DOS_DRIVES: \"C\" is not LETTER=PATH"},
        {"DOS_DRIVES", "C:/tmp", "DOS_DRIVES: \"C:/tmp\" is not LETTER=PATH"},
        {"DOS_DRIVES", "1=/tmp", "DOS_DRIVES: \"1=/tmp\" is not LETTER=PATH"},
        {"DOS_DRIVES", "C=/;c=/tmp", "DOS_DRIVES: drive C: is mapped twice"},
        {"DOS_DRIVES", ";;", "DOS_DRIVES: no drive is mapped"},
        {"DOS_LASTDRIVE", "CD", "DOS_LASTDRIVE: \"CD\" is not a drive letter A to Z"},
        {"DOS_LASTDRIVE", "3", "DOS_LASTDRIVE: \"3\" is not a drive letter A to Z"},
        {"DOS_LPT1", "|", "DOS_LPT1: no command after \"|\""},
        {"DOS_VIDEO", "4", "DOS_VIDEO: unknown mode \"4\" (0, 1, 2, 3, 7, color or mono)"},
        {"DOS_VIDEO", "colour", "DOS_VIDEO: unknown mode \"colour\" (0, 1, 2, 3, 7, color or mono)"},
        {"DOS_ADAPTER", "hercules",
         "DOS_ADAPTER: unknown adapter \"hercules\" (vga, ega, cga or mda)"},
        {"DOS_VERSION", "6", "DOS_VERSION: \"6\" is not MAJOR.MINOR (such as 6.22)"},
        {"DOS_VERSION", "6.222", "DOS_VERSION: \"6.222\" is not MAJOR.MINOR (such as 6.22)"},
        {"DOS_VERSION", "0.5", "DOS_VERSION: \"0.5\" is not MAJOR.MINOR (such as 6.22)"},
        {"DOS_VERSION", "x.y", "DOS_VERSION: \"x.y\" is not MAJOR.MINOR (such as 6.22)"},
        {"DOS_CONSOLE", "tty", "DOS_CONSOLE: unknown console \"tty\" (terminal or script)"},
        {"DOS_TIME", "24:00:00.00", "DOS_TIME: \"24:00:00.00\" is not HH:MM:SS.hh"},
        {"DOS_TIME", "12:60:00.00", "DOS_TIME: \"12:60:00.00\" is not HH:MM:SS.hh"},
        {"DOS_TIME", "12:00:00", "DOS_TIME: \"12:00:00\" is not HH:MM:SS.hh"},
        {"DOS_TIME", "12:00:00.5", "DOS_TIME: \"12:00:00.5\" is not HH:MM:SS.hh"},
        {"DOS_TIME", "12:00:00.500", "DOS_TIME: \"12:00:00.500\" is not HH:MM:SS.hh"},
    };
    // One variable is set at a time, so the message can only concern that one.
    for (const Case& c : cases)
        EXPECT_EQ(Fault({{c.name, c.value}}), c.error) << c.name << "=" << c.value;
}

}  // namespace
