// The layer's start-up: settings, PC, drives, command tail, the run-time's end and the
// back end, in that order, before the program's own start-up.
#include "startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"
#include "consolehost.h"
#include "drives.h"
#include "pchost.h"
#include "runtime.h"
#include "scriptcon.h"
#include "settings.h"
#include "terminal.h"

namespace {

constexpr int kSettingsFault = 2;

void Fault(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(kSettingsFault);
}

}  // namespace

namespace platform {

void Start(int argc, char** argv) {
    bool terminals = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    Settings settings;
    std::string error;
    auto env = [](const char* name) -> const char* { return std::getenv(name); };
    if (!ReadSettings(env, terminals, terminals ? TerminalColours() : 0, settings, error))
        Fault(error);
    UseSettings(settings);
    pc::Reset(settings.VideoMode, settings.Adapter);
    ResetConsole();
    if (!InitDrives(error)) Fault(error);
    SetCommandTail(argc, argv);
    StartRun();
    const Backend& backend =
        settings.Console == ConsoleKind::Terminal ? TerminalBackend() : ScriptBackend();
    UseBackend(backend);
    BackendOptions options{settings.KeysPath, settings.ScreenPath, settings.StartCentis,
                           settings.RecordPath, settings.EscDelayMs};
    if (!backend.Start(options, error)) Fault(error);
}

}  // namespace platform
