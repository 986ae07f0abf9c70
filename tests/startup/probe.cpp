// A small program on the layer for the core's program tests: its first word picks what it
// does (read keys, poll, spin idle or busy, run exit procedures, leave lines for the end,
// fail, take signals).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "about.h"
#include "console.h"
#include "dos.h"
#include "pc.h"
#include "startup.h"

namespace {

std::string Clock() {
    std::uint16_t h, m, s, c;
    dos::GetTime(h, m, s, c);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", h, m, s, c);
    return text;
}

// One key per line: its code, and the clock when it was read.
void ShowKey(std::uint8_t code) { con::WriteLn(std::to_string(code) + "@" + Clock()); }

[[noreturn]] void Keys() {
    for (;;) ShowKey(con::WaitKey());
}

[[noreturn]] void Poll() {
    for (;;) {
        while (!con::KeyWaiting()) {
        }
        ShowKey(con::WaitKey());
    }
}

// The Scroll Lock state read just before each key, as a key editor reads its mode.
[[noreturn]] void Shift() {
    for (;;) {
        bool on = (pc::ShiftFlags() & pc::kScrollLockFlag) != 0;
        std::uint8_t code = con::WaitKey();
        con::WriteLn(std::to_string(code) + (on ? " scroll" : " -"));
    }
}

// Shows "Ready" only after a while; a key typed before then is reported as early.
void Late() {
    con::WriteLn("Loading");
    for (int i = 0; i < 300; ++i) {
        if (con::KeyWaiting()) con::WriteLn("early");
    }
    con::WriteLn("Ready");
    ShowKey(con::WaitKey());
}

[[noreturn]] void Idle(const String& how) {
    con::WriteLn("spinning");
    for (;;) {
        if (how == "pauses") con::PauseMs(10);
        if (how == "clock") {
            std::uint16_t h, m, s, c;
            dos::GetTime(h, m, s, c);
            dos::SetTime(h, m, s, 0);
        }
        con::KeyWaiting();
    }
}

// Polls the keyboard between pieces of DOS work for 100 seconds of polls.
void Busy() {
    for (int i = 0; i < 100000; ++i) {
        con::KeyWaiting();
        dos::GetCurrentDrive();
    }
    con::WriteLn("done at " + Clock());
}

// The timed wait of a message box: the clock put at the start of its second, then
// polls until two changes of the seconds field have counted two seconds.
void TimedWait() {
    std::uint16_t h, m, s, c;
    dos::GetTime(h, m, s, c);
    con::WriteLn("opened " + Clock());
    dos::SetTime(h, m, s, 0);
    con::PauseMs(70);
    int last = s, elapsed = 0;
    while (elapsed < 2) {
        if (con::KeyWaiting()) break;
        dos::GetTime(h, m, s, c);
        if (s != last) {
            elapsed += (s < last ? s + 60 : s) - last;
            last = s;
        }
    }
    con::WriteLn("closed " + Clock());
}

void Args() {
    con::WriteLn(std::to_string(dos::ParamCount()));
    for (int i = 1; i <= dos::ParamCount(); ++i) con::WriteLn("[" + dos::ParamStr(i) + "]");
}

// Three exit procedures, each putting back the one it displaced.
dos::ExitProcedure savedA, savedB, savedC;
bool haltInB = false;
void Report(const char* name) { std::fprintf(stderr, "%s %d\n", name, dos::ExitCode()); }
void ExitA() {
    dos::SetExitProc(savedA);
    Report("A");
}
void ExitB() {
    dos::SetExitProc(savedB);
    Report("B");
    if (haltInB) dos::Halt(9);
}
void ExitC() {
    dos::SetExitProc(savedC);
    Report("C");
}

void Chain(const String& how) {
    savedA = dos::GetExitProc();
    dos::SetExitProc(ExitA);
    savedB = dos::GetExitProc();
    dos::SetExitProc(ExitB);
    savedC = dos::GetExitProc();
    dos::SetExitProc(ExitC);
    con::WriteLn("chained");
    haltInB = how == "halt-in-exit";
    if (how == "halt" || how == "halt-in-exit") dos::Halt(7);
    if (how == "runerror") dos::RunError(204);
}

// A line left for the end by the program and one by an exit procedure, then the end `how`
// asks for.
void ExitLeavingALine() {
    dos::SetExitProc(savedA);
    Report("A");
    dos::ReportAtEnd("left by an exit procedure");
}

void LeaveLines(const String& how) {
    savedA = dos::GetExitProc();
    dos::SetExitProc(ExitLeavingALine);
    dos::ReportAtEnd("left by the program: caf\x82");
    if (how == "runerror") dos::RunError(204);
}

void Heap() {
    savedA = dos::GetExitProc();
    dos::SetExitProc(ExitA);
    for (int blocks = 0;; ++blocks) {
        auto* p = static_cast<unsigned char*>(dos::GetMem(1000));
        for (int i = 0; i < 1000; ++i) {
            if (p[i] != 0) {
                std::fprintf(stderr, "block %d not zero-filled\n", blocks);
                dos::Halt(1);
            }
        }
        std::memset(p, 0xFF, 1000);
    }
}

// Takes memory from the host a MiB at a time until there is none left; with `again`, the
// exit procedure does so once more, on the way out.
std::vector<std::unique_ptr<char[]>> hoard;
bool hoardAgain = false;
void Hoard() {
    for (;;) hoard.push_back(std::unique_ptr<char[]>(new char[1 << 20]));
}
void ExitHoarding() {
    dos::SetExitProc(savedA);
    Report("A");
    if (hoardAgain) Hoard();
}
void Memory(const String& how) {
    savedA = dos::GetExitProc();
    dos::SetExitProc(ExitHoarding);
    hoardAgain = how == "again";
    con::WriteLn("hoarding");
    Hoard();
}

// A signal arrives (SIGTERM, or the number given); the program either keeps calling
// services or spins without any.  One that does not end it lets the program go on.
void Signal(const String& how, const String& number) {
    savedA = dos::GetExitProc();
    dos::SetExitProc(ExitA);
    con::WriteLn("waiting");
    raise(number.Str().empty() ? SIGTERM : std::atoi(number.Str().c_str()));
    if (how == "stuck") {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
    }
    for (int i = 0; i < 1000; ++i) con::KeyWaiting();
    con::WriteLn("went on");
}

}  // namespace

const platform::About kProgramAbout = {"1.0", "MODE", "platform_probe: a test program of the layer\n",
                                       "  MODE  what the probe does\n", "doslayer"};

void ProgramMain() {
    String mode = dos::ParamStr(1);
    String how = dos::ParamStr(2);
    if (mode == "keys") Keys();
    if (mode == "poll") Poll();
    if (mode == "shift") Shift();
    if (mode == "late") Late();
    if (mode == "idle") Idle(how);
    if (mode == "busy") Busy();
    if (mode == "timedwait") TimedWait();
    if (mode == "args") Args();
    if (mode == "chain") Chain(how);
    if (mode == "report") LeaveLines(how);
    if (mode == "heap") Heap();
    if (mode == "memory") Memory(how);
    if (mode == "signal") Signal(how, dos::ParamStr(3));
}
