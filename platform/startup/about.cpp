// The layer's answer to --help and --version: the program's own text, then the settings of
// the emulated PC and where to read more.
#include "about.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "errline.h"
#include "hostcall.h"

namespace {

struct SettingLine {
    // At most 15 characters, because Help pads with 15 minus this length in unsigned arithmetic; a
    // longer name would wrap round to a huge count.
    std::string_view Name;
    std::string_view Meaning;
};

// The emulated PC's settings, as doslayer(7) tells them in full.
constexpr SettingLine kSettings[] = {
    {"DOS_DRIVES", "drive map L=PATH;L=PATH..., L= a drive with no disk (A=;C=/)"},
    {"DOS_LASTDRIVE", "the last drive letter DOS reports (E, or the last mapped)"},
    {"DOS_LPT1", "printer: a file, |COMMAND, or empty: switched off (LPT1.TXT)"},
    {"DOS_VIDEO", "video mode 0-3, 7, color or mono (7 with NO_COLOR, else 3)"},
    {"DOS_ADAPTER", "vga, ega, cga or mda (vga; mda in mode 7)"},
    {"DOS_VERSION", "the DOS version, MAJOR.MINOR (6.22)"},
    {"DOS_CONSOLE", "terminal or script (terminal on one; script with DOS_KEYS)"},
    {"DOS_KEYS", "script mode: the key script, - for standard input"},
    {"DOS_SCREEN", "script mode: file the snapshots are appended to (stdout)"},
    {"DOS_TIME", "script mode: the clock's start, HH:MM:SS.hh (12:00:00.00)"},
    {"DOS_RECORD", "terminal: file the keys read are appended to, as a key script"},
    {"ESCDELAY", "terminal: ms a lone Esc waits for the rest of a key (25)"},
};

// Builds the whole text in one string, so that the caller sends it with a single write. The
// program's parts come from kProgramAbout, and the settings part is the same for every program.
std::string Help(const std::string& name) {
    const platform::About& a = kProgramAbout;
    std::string text = "usage: " + name;
    if (!a.Arguments.empty()) text.append(" ").append(a.Arguments);
    // Seven spaces put the name under the one after "usage: ", which is seven characters long.
    if (a.ListMain) text.append("\n       ").append(name).append(" --list ").append(a.ListArguments);
    text.append("\n       ").append(name).append(" --help | -h | --version\n\n");
    text.append(a.Description).append("\nOptions:\n").append(a.Options);
    text +=
        "\nIt runs on a small emulated PC and DOS: an 80 x 25 text screen in this terminal\n"
        "(make it 25 rows: resize -s 25 80, or the terminal's own setting), F12 for\n"
        "Scroll Lock. Standard input and output must be a terminal, unless DOS_KEYS names\n";
    // The text above stops in mid-sentence at "DOS_KEYS names"; both branches finish it, and
    // --list is mentioned only when the program has a list mode.
    text += a.ListMain ? "a key script (script mode); --list needs neither. These environment\n"
                         "variables set the PC up:\n"
                       : "a key script (script mode). These environment variables set the PC up:\n";
    for (const SettingLine& s : kSettings) {
        // Meanings start in column 18: DOS_LPT1 has 8 characters and gets 7 spaces, DOS_LASTDRIVE
        // has 13 and gets 2.
        text.append("  ").append(s.Name).append(15 - s.Name.size(), ' ');
        text.append(s.Meaning).append("\n");
    }
    text.append("\nMore: man ").append(a.Manual);
    text += "; the settings, script mode and key scripts: man doslayer\n";
    return text;
}

std::string Version(const std::string& name) {
    // QUILLANE_PACKAGE_VERSION is joined to its neighbours at compile time, so it must be defined
    // as a string literal.
    return std::string(name)
        .append(" ")
        .append(kProgramAbout.Version)
        .append(" (quillane package " QUILLANE_PACKAGE_VERSION ")\n");
}

}  // namespace

namespace platform {

// main calls this before Start, so a bad DOS_ setting or a missing terminal cannot keep the help
// from being shown.
void AnswerHelpOrVersion(int argc, char** argv) {
    // With a further argument, as in "--help x", the line goes on to the program.
    if (argc != 2) return;
    std::string_view arg = argv[1];
    // -h is how a user new to the program asks first; it must not start the full screen.
    if (arg != "--help" && arg != "-h" && arg != "--version") return;
    std::string name(errline::Program());
    std::string text = arg == "--version" ? Version(name) : Help(name);
    bool ok = hostcall::WriteAll(STDOUT_FILENO, text.data(), text.size(), hostcall::Kind::Console);
    if (!ok) errline::Write("cannot write to standard output");
    // Ends the process even when the write failed, then with code 1, so that a script can tell.
    std::exit(ok ? 0 : 1);
}

// Arguments may follow "--list" here. main calls ListMain without testing it again, so the null
// test must stay.
bool ListModeAsked(int argc, char** argv) {
    return kProgramAbout.ListMain != nullptr && argc >= 2 && std::string_view(argv[1]) == "--list";
}

}  // namespace platform
