// Terminal control on the host: termios, terminfo capabilities, the locale's character
// set, the alternate screen, the size and its changes, reading and writing the terminal,
// the console's keyboard LEDs.
#include "termtty.h"

#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ascii.h"
#include "hostcall.h"
#include "signals.h"
#include "termdraw.h"

// terminfo's header defines a macro for every capability name; it comes last.
#include <curses.h>
#include <term.h>

namespace termtty {
namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

struct TtyState {
    bool Open = false;
    struct termios Saved {};
    struct termios Raw {};
    struct sigaction OldWinch {};
    struct sigaction OldStop {};
    struct sigaction OldCont {};
    termcaps::Caps Caps;
    std::string Enter;  // sent at Open
    std::string Leave;  // sent at Close: undoes `Enter` and every mode the encoder set
    std::string Ring = "\a";
    bool NotConsole = false;  // the keyboard LED query failed once: not a virtual console
    // The enter and leave sequences for signal handlers, which must not touch std::string.
    char Emergency[256] = {};
    std::size_t EmergencyLength = 0;
    char Reenter[64] = {};
    std::size_t ReenterLength = 0;
};
TtyState tty;

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t active = 0;  // the terminal is ours: EmergencyClose has work

void OnWinch(int) { resized = 1; }

void WriteRaw(const char* p, std::size_t left) {
    hostcall::WriteAll(STDOUT_FILENO, p, left, hostcall::Kind::Console);
}

// Stopped from outside (Ctrl-Z is a key here, so only a signal stops us): the shell gets
// its terminal back.  OnCont takes it again.
void OnStop(int) {
    int saved = errno;
    if (active) {
        WriteRaw(tty.Emergency, tty.EmergencyLength);
        hostcall::SetModes(STDIN_FILENO, TCSANOW, &tty.Saved);
    }
    hostsignal::RaiseWithDefaultAction(SIGTSTP);
    // Continued.
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    errno = saved;
}

// Continued, whatever stopped us: a SIGSTOP cannot be caught, so nothing gave the terminal
// back before it, and the shell has since set its own modes and written over the screen.
// The modes are set again and the PC's screen comes back whole.  Continued in the
// background, setting the modes stops us again (SIGTTOU) until the shell brings us to the
// foreground, which continues us once more.
void OnCont(int) {
    int saved = errno;
    if (active) {
        hostcall::SetModes(STDIN_FILENO, TCSADRAIN, &tty.Raw);
        WriteRaw(tty.Reenter, tty.ReenterLength);
        resized = 1;  // the next frame redraws everything
    }
    errno = saved;
}

// A terminfo string, or empty when the terminal has none.
std::string Cap(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

std::string CapWith(const std::string& cap, int param) {
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), param);
    return s ? s : std::string();
}

// Whether the user's locale has UTF-8 as its character set, as a program that set its
// locale from the environment would find; the process's own locale is left alone.
bool LocaleIsUtf8() {
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return false;  // such a program stays in "C"
    std::string_view set = nl_langinfo_l(CODESET, user);
    bool utf8 = ascii::SameWord(set, "UTF-8") || ascii::SameWord(set, "UTF8");
    freelocale(user);
    return utf8;
}

// Outside a UTF-8 locale frames are drawn in the terminal's line-drawing set, switched on
// and off around them, once enabled where the terminal asks for that.
std::string UseLineDrawing() {
    if (tty.Caps.Utf8) return {};
    std::string on = Cap("smacs"), off = Cap("rmacs");
    if (on.empty() || off.empty()) return {};
    tty.Caps.LineDrawingOn = on;
    tty.Caps.LineDrawingOff = off;
    tty.Caps.LineDrawing = termdraw::LineDrawingOf(Cap("acsc"));
    return Cap("enacs");
}

// Capabilities of the terminal named by TERM; an xterm's when terminfo does not know it.
// False when its description says it cannot move the cursor to a place.
bool LoadCaps(std::string& error) {
    int err = 0;
    std::string smcup = "\x1b[?1049h", rmcup = "\x1b[?1049l", cursorReset = "\x1b[0 q";
    std::string noMargin, margin, enable;
    tty.Caps = termcaps::Caps{};
    tty.Caps.Utf8 = LocaleIsUtf8();
    if (setupterm(nullptr, kOut, &err) == OK) {
        if (Cap("cup").empty()) {
            const char* name = std::getenv("TERM");
            error = std::string("TERM=") + (name ? name : "") +
                    ": this terminal cannot move its cursor (no cup): the program needs one "
                    "that can, or script mode with a key script (DOS_KEYS=FILE; see doslayer(7))";
            del_curterm(cur_term);
            return false;
        }
        int colours = tigetnum("colors");
        tty.Caps.Colours = colours > 0 ? colours : 0;
        smcup = Cap("smcup");
        rmcup = Cap("rmcup");
        std::string ss = Cap("Ss"), civis = Cap("civis"), cnorm = Cap("cnorm");
        std::string cvvis = Cap("cvvis"), bel = Cap("bel");
        if (!civis.empty()) tty.Caps.CursorHide = civis;
        if (!ss.empty()) {
            // DECSCUSR: 3 blinking underline, 1 blinking block, 0 the user's own shape.
            tty.Caps.CursorUnderline = CapWith(ss, 3);
            tty.Caps.CursorBlock = CapWith(ss, 1);
            cursorReset = CapWith(ss, 0);
        } else {
            tty.Caps.CursorUnderline = cnorm;
            tty.Caps.CursorBlock = cvvis.empty() ? cnorm : cvvis;
            cursorReset = cnorm;
        }
        if (!bel.empty()) tty.Ring = bel;
        // A terminal that scrolls as soon as its last cell is written gets no auto-margin
        // while the PC's screen fills it.
        if (tigetflag("am") == 1 && tigetflag("xenl") != 1) {
            noMargin = Cap("rmam");
            margin = Cap("smam");
        }
        enable = UseLineDrawing();
        del_curterm(cur_term);
    }
    tty.Enter = smcup + noMargin + enable;
    // Without an alternate screen the PC's picture would stay behind: wipe it.
    std::string wipe = rmcup.empty() ? "\x1b[H\x1b[2J" : "";
    tty.Leave = "\x1b[0m" + tty.Caps.LineDrawingOff + wipe + margin + tty.Caps.CursorShow +
                cursorReset + rmcup;
    return true;
}

void KeepCopy(const std::string& from, char* to, std::size_t room, std::size_t& length) {
    length = std::min(from.size(), room);
    std::memcpy(to, from.data(), length);
}

// Keys as they are typed: no echo, no line editing, no signal or flow-control keys.
struct termios RawMode(const struct termios& from) {
    struct termios raw = from;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                          IXON | IXOFF | IXANY);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void WatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnWinch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocked wait for keys wakes up to redraw
    sigaction(SIGWINCH, &sa, &tty.OldWinch);
    sa.sa_handler = OnStop;
    sigaction(SIGTSTP, &sa, &tty.OldStop);
    sa.sa_handler = OnCont;
    sigaction(SIGCONT, &sa, &tty.OldCont);
}

}  // namespace

bool Open(std::string& error) {
    if (tty.Open) return true;
    if (!hostcall::IsTerminal(kIn) || !hostcall::IsTerminal(kOut)) {
        error = "DOS_CONSOLE: standard input and output are not a terminal";
        return false;
    }
    if (hostcall::GetModes(kIn, &tty.Saved) != 0) {
        error =
            std::string("DOS_CONSOLE: cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    if (!LoadCaps(error)) return false;
    KeepCopy(tty.Leave, tty.Emergency, sizeof tty.Emergency, tty.EmergencyLength);
    KeepCopy(tty.Enter, tty.Reenter, sizeof tty.Reenter, tty.ReenterLength);
    tty.Raw = RawMode(tty.Saved);
    if (hostcall::SetModes(kIn, TCSADRAIN, &tty.Raw) != 0) {
        error = std::string("DOS_CONSOLE: cannot set the terminal up: ") + std::strerror(errno);
        return false;
    }
    WatchSignals();
    tty.Open = true;
    active = 1;
    Write(tty.Enter);
    return true;
}

void Close() {
    if (!tty.Open) return;
    if (active) {  // else a fatal signal has given the terminal back already
        active = 0;
        Write(tty.Leave);
        // Keys typed that the program never read are not the shell's: they go.
        hostcall::SetModes(kIn, TCSAFLUSH, &tty.Saved);
    }
    sigaction(SIGWINCH, &tty.OldWinch, nullptr);
    sigaction(SIGTSTP, &tty.OldStop, nullptr);
    sigaction(SIGCONT, &tty.OldCont, nullptr);
    tty.Open = false;
}

void EmergencyClose() {
    if (!active) return;
    active = 0;
    WriteRaw(tty.Emergency, tty.EmergencyLength);
    hostcall::SetModes(kIn, TCSANOW, &tty.Saved);
    hostcall::FlushInput(kIn);
}

const termcaps::Caps& Caps() { return tty.Caps; }

void Size(int& cols, int& rows) {
    struct winsize ws {};
    if (hostcall::Control(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols = ws.ws_col;
        rows = ws.ws_row;
        return;
    }
    cols = 80;
    rows = 25;
}

bool TakeResize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

// A terminal that takes no more is gone: nothing is left to show it to.
void Write(std::string_view bytes) {
    hostcall::WriteAll(kOut, bytes.data(), bytes.size(), hostcall::Kind::Console);
}

void Bell() { Write(tty.Ring); }

ReadResult Read(std::string& into, int timeoutMs) {
    struct pollfd pfd {
        kIn, POLLIN, 0
    };
    int rc = hostcall::Poll(&pfd, 1, timeoutMs);
    if (rc <= 0) return ReadResult::Nothing;  // time up, or a signal (a resize)
    if ((pfd.revents & POLLIN) == 0) return ReadResult::HungUp;
    char buf[4096];
    ssize_t n = hostcall::Read(kIn, buf, sizeof buf, hostcall::Kind::Console);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::Nothing;
    if (n <= 0) return ReadResult::HungUp;
    into.append(buf, static_cast<std::size_t>(n));
    return ReadResult::Data;
}

int ScrollLockLed() {
    if (tty.NotConsole) return -1;
    char flags = 0;
    if (hostcall::Control(kIn, KDGKBLED, &flags) != 0 && hostcall::Control(kIn, KDGETLED, &flags) != 0) {
        tty.NotConsole = true;
        return -1;
    }
    return (flags & LED_SCR) ? 1 : 0;
}

}  // namespace termtty
