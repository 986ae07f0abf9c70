// A probe of the terminal back end for the tmux tests: draws a frame of box characters and
// attributes, shows every key word it receives and the Scroll Lock state, and ends in the
// way its command-line word asks (Ctrl-X sets the end off).
//
//   termprobe [halt | runerror | segv | abort | grow | busy | print | slowend]
//
// In print mode each "p" also prints a line on LPT1 and shows the I/O result on row 13.
// In slowend mode Ctrl-X first keeps the probe busy for two seconds, never looking for keys.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "about.h"
#include "console.h"
#include "dos.h"
#include "pcinternal.h"
#include "startup.h"

namespace {

constexpr std::uint16_t kCtrlX = 0x2D18;

std::string Hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// The frame the tests read back: attributes 31, 78, 112, a blinking one and an MDA
// underline, with the double-line box characters and the medium shade 177.
void DrawFrame() {
    const std::string top = "\xC9" + std::string(10, '\xCD') + "\xBB";
    const std::string bottom = "\xC8" + std::string(10, '\xCD') + "\xBC";
    con::DirectWrite(top, 3, 1, 31);
    for (int row = 4; row <= 7; ++row) {
        con::DirectWrite("\xBA", row, 1, 31);
        con::DirectWrite("\xBA", row, 12, 31);
    }
    con::DirectWrite(std::string(10, '\xB1'), 4, 2, 78);
    con::DirectWrite("REVERSE   ", 5, 2, 112);
    con::DirectWrite("BLINK     ", 6, 2, 0x8E);
    con::DirectWrite("under     ", 7, 2, 0x01);
    con::DirectWrite(bottom, 8, 1, 31);
}

void ShowKeys(int count, std::uint16_t word, const std::string& recent) {
    con::DirectWrite("keys " + std::to_string(count) + " word " + Hex4(word) + "    ", 10, 1, 7);
    con::DirectWrite(recent.substr(0, 79), 12, 1, 7);
}

// Nested boxes growing outwards, each step held by a delay loop, as an exploding box is.
void Grow() {
    for (int step = 1; step <= 5; ++step) {
        con::SelectFrameChars("\xBA\xCD\xBC\xBB\xC8\xC9");
        con::FrameRect(40 - step * 4, 13 - step, 41 + step * 4, 13 + step, 31, 31, "");
        con::DirectWrite("step " + std::to_string(step), 1, 60, 7);
        con::DelayLoop(200000);
    }
}

// Draws a counter as fast as it can for about two seconds, never looking for a key.
void Busy() {
    std::uint16_t h = 0, m = 0, s = 0, hs = 0;
    dos::GetTime(h, m, s, hs);
    long start = ((h * 60L + m) * 60 + s) * 100 + hs, now = start;
    for (long n = 0; now - start < 200 && now >= start; ++n) {
        con::DirectWrite("busy " + std::to_string(n), 14, 1, 7);
        dos::GetTime(h, m, s, hs);
        now = ((h * 60L + m) * 60 + s) * 100 + hs;
    }
    con::DirectWrite("idle again" + std::string(20, ' '), 14, 1, 7);
}

void PrintLine() {
    static dos::TextFile lpt;
    static bool open = false;
    if (!open) {
        dos::AssignText(lpt, "LPT1");
        dos::Rewrite(lpt);
        open = true;
    }
    dos::WriteLnText(lpt, "a line from termprobe");
    con::DirectWrite("printed " + std::to_string(dos::IoResult()) + "   ", 13, 1, 7);
}

[[noreturn]] void End(const std::string& mode) {
    if (mode == "runerror") {
        con::DirectWrite("termprobe fails", 2, 1, 7);
        con::CursorTo(1, 3);
        dos::RunError(204);
    }
    if (mode == "segv") std::raise(SIGSEGV);
    if (mode == "abort") std::abort();
    con::NormalCursor();
    con::ClearScreen();
    con::WriteLn("Goodbye from termprobe");
    con::WriteLn();
    dos::Halt(0);
}

}  // namespace

const platform::About kProgramAbout = {"1.0", "MODE",
                                       "termprobe: a test program of the terminal back end\n",
                                       "  MODE  what the probe does\n", "doslayer"};

void ProgramMain() {
    std::string mode = dos::ParamCount() >= 1 ? dos::ParamStr(1).Str() : "halt";
    con::ClearScreen();
    con::DirectWrite("termprobe pid " + std::to_string(getpid()) + " mode " + mode, 1, 1, 7);
    DrawFrame();
    con::CursorTo(30, 10);
    con::BlockCursor();
    if (mode == "grow") Grow();
    if (mode == "busy") Busy();
    int count = 0;
    std::uint16_t last = 0;
    std::string recent;
    ShowKeys(count, last, recent);
    bool scroll = false;
    con::DirectWrite("scroll 0", 11, 1, 7);
    for (;;) {
        bool now = (pc::ShiftFlags() & pc::kScrollLockFlag) != 0;
        if (now != scroll) {
            scroll = now;
            con::DirectWrite(scroll ? "scroll 1" : "scroll 0", 11, 1, 7);
        }
        if (!con::KeyWaiting() || pc::KeyBufferEmpty()) continue;
        last = pc::PopKey();
        if (last == kCtrlX) {
            if (mode == "slowend") Busy();
            End(mode);
        }
        if (mode == "print" && (last & 0xFF) == 'p') PrintLine();
        ++count;
        recent = Hex4(last) + " " + recent;
        ShowKeys(count, last, recent);
    }
}
