// The layer's settings, read once from the environment before the program starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend.h"
#include "pcinternal.h"

namespace platform {

struct DriveMapping {
    char Letter = 'C';  // 'A' to 'Z'
    std::string Path;   // host directory; empty: a removable drive with no disk in it
};

enum class PrinterKind { File, Pipe, Off };
// None: a run with no screen and no keys (Quillane's list mode), which the bare back end
// serves.
enum class ConsoleKind { Terminal, Script, None };

struct Settings {
    std::vector<DriveMapping> Drives;  // DOS_DRIVES, in the order given
    char LastDrive = 'E';              // DOS_LASTDRIVE
    PrinterKind Printer = PrinterKind::File;
    std::string PrinterTarget = "LPT1.TXT";  // file path or shell command
    bool PrinterNamed = false;               // DOS_LPT1 named it (else the default file)
    std::uint8_t VideoMode = 3;              // DOS_VIDEO
    pc::Adapter Adapter = pc::Adapter::Vga;  // DOS_ADAPTER
    std::uint16_t DosVersion = 0x0616;       // DOS_VERSION, major * 256 + minor (6.22)
    ConsoleKind Console = ConsoleKind::Script;
    std::string KeysPath;                       // DOS_KEYS ("-" = standard input; empty: none)
    std::string ScreenPath;                     // DOS_SCREEN (empty: standard output)
    std::string RecordPath;                     // DOS_RECORD (empty: nothing recorded)
    std::uint32_t StartCentis = 12u * 360000u;  // DOS_TIME, hundredths since midnight
    std::uint32_t EscDelayMs = kEscDelayMs;     // ESCDELAY: how long a lone Esc waits
};

// Environment lookup, so that tests can hand in their own.
using EnvLookup = const char* (*)(const char* name);

// Reads every setting.  `terminals` tells whether standard input and output are both
// terminals, `terminalColours` how many colours the terminal has (0 when unknown), and
// `screenless` that the run needs no console: it is then ConsoleKind::None whatever
// DOS_CONSOLE says (a bad value is still refused), and no terminal is asked for.
// False with a one-line message naming the variable and the fault for a bad value.
bool ReadSettings(EnvLookup env, bool terminals, int terminalColours, Settings& out,
                  std::string& error, bool screenless = false);

// The settings in force (set by the layer's start-up).
const Settings& CurrentSettings();
void UseSettings(const Settings& settings);

}  // namespace platform
