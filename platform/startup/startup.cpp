// The layer's start-up: settings, PC, drives, command tail, the run-time's end and the
// back end, in that order, before the program's own start-up.
#include "startup.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "backend.h"
#include "consolehost.h"
#include "drives.h"
#include "errline.h"
#include "hostcall.h"
#include "pcinternal.h"
#include "runtime.h"
#include "scriptcon.h"
#include "settings.h"
#include "terminal.h"

namespace {

constexpr int kSettingsFault = 2;

void Fault(const std::string& message) {
    errline::Write(message);
    std::exit(kSettingsFault);
}

// A standard descriptor left closed by whoever started us would be the number the next
// open gets: a message or a snapshot would then be written into that file (the target of
// the installer among them).  /dev/null takes its place: an open gives the lowest number
// that is free, and the ones below have been filled first.
void FillStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (hostcall::FileControl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (hostcall::Open("/dev/null", O_RDWR, 0, hostcall::Kind::Console) != fd)
            Fault("cannot open /dev/null for a closed standard descriptor");
    }
}

}  // namespace

namespace platform {

void Start(int argc, char** argv, bool screenless) {
    FillStandardDescriptors();
    bool terminals = !screenless && hostcall::IsTerminal(STDIN_FILENO) == 1 &&
                     hostcall::IsTerminal(STDOUT_FILENO) == 1;
    Settings settings;
    std::string error;
    auto env = [](const char* name) -> const char* { return std::getenv(name); };
    if (!ReadSettings(env, terminals, terminals ? TerminalColours() : 0, settings, error, screenless))
        Fault(error);
    UseSettings(settings);
    pc::Reset(settings.VideoMode, settings.Adapter);
    ResetConsole();
    if (!InitDrives(error)) Fault(error);
    SetCommandTail(argc, argv);
    StartRun();
    if (settings.Console == ConsoleKind::None) return;
    const Backend& backend =
        settings.Console == ConsoleKind::Terminal ? TerminalBackend() : ScriptBackend();
    UseBackend(backend);
    BackendOptions options{settings.KeysPath, settings.ScreenPath, settings.StartCentis,
                           settings.RecordPath, settings.EscDelayMs};
    if (!backend.Start(options, error)) Fault(error);
}

}  // namespace platform
