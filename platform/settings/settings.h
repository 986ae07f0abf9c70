// The layer's settings, read once from the environment before the program starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pchost.h"

namespace platform {

struct DriveMapping {
    char letter = 'C';  // 'A' to 'Z'
    std::string path;   // host directory; empty: a removable drive with no disk in it
};

enum class PrinterKind { File, Pipe, Off };
enum class ConsoleKind { Terminal, Script };

struct Settings {
    std::vector<DriveMapping> drives;       // DOS_DRIVES, in the order given
    char lastDrive = 'E';                   // DOS_LASTDRIVE
    PrinterKind printer = PrinterKind::File;
    std::string printerTarget = "LPT1.TXT"; // file path or shell command
    std::uint8_t videoMode = 3;             // DOS_VIDEO
    pc::Adapter adapter = pc::Adapter::Vga; // DOS_ADAPTER
    std::uint16_t dosVersion = 0x0616;      // DOS_VERSION, major * 256 + minor (6.22)
    ConsoleKind console = ConsoleKind::Script;
    std::string keysPath;                   // DOS_KEYS ("-" = standard input; empty: none)
    std::string screenPath;                 // DOS_SCREEN (empty: standard output)
    std::string recordPath;                 // DOS_RECORD (empty: nothing recorded)
    std::uint32_t startCentis = 12u * 360000u;  // DOS_TIME, hundredths since midnight
};

// Environment lookup, so that tests can hand in their own.
using EnvLookup = const char* (*)(const char* name);

// Reads every setting.  `terminals` tells whether standard input and output are both
// terminals, `terminalColours` how many colours the terminal has (0 when unknown).
// False with a one-line message naming the variable and the fault for a bad value.
bool ReadSettings(EnvLookup env, bool terminals, int terminalColours, Settings& out,
                  std::string& error);

// The settings in force (set by the layer's start-up).
const Settings& CurrentSettings();
void UseSettings(const Settings& settings);

}  // namespace platform
