// The keyboard installer: main block, start-up, the install-or-quit loop and the write-back.
#include "installer.h"

#include <algorithm>

#include "about.h"
#include "ascii.h"
#include "breakguard.h"
#include "commands.h"
#include "conflicts.h"
#include "console.h"
#include "display.h"
#include "dos.h"
#include "listscreen.h"
#include "startup.h"
#include "target.h"
#include "video.h"

namespace {

constexpr std::string_view kVersion = "2.00";
constexpr std::int16_t kListsFit = 300;  // a packed size up to this fits both lists

struct RunState {
    ShortString<64> TargetName;
    ShortString<80> TitleLine;
};
RunState run;

// A warning on row 1 until a key is pressed, then the title line again.  Only one code is
// read: an extended key's scan code is left for the list screen.
void ShowWarning(std::string_view message) {
    ClearToEndOfLine(1, 1, EditAttr);
    video::PutText(message, 1, 1, EditAttr);
    con::WaitKey();
    WriteCenteredLine(1, LabelAttr, run.TitleLine);
}

// Copies the lists out of the area, fills the command table and takes the default snapshot.
void LoadCommandTable(const InstallArea& area, KeyList& secondary, KeyList& primary) {
    std::copy_n(area.begin() + kSecondaryOffset, kKeyListSize, secondary.begin());
    std::copy_n(area.begin() + kPrimaryOffset, kKeyListSize, primary.begin());
    InitCommandTable();
    UnpackKeyLists(secondary, primary);
    TakeSnapshot();
}

// The prompt on row 1 over a cleared rows 1 and 2; the answer stays shown after it.
char AskInstallOrQuit() {
    SetTextAttr(PlainAttr);
    ClearToEndOfLine(1, 1, PlainAttr);
    ClearToEndOfLine(1, 2, PlainAttr);
    con::CursorTo(1, 1);
    char answer = PromptKey("W to install keyboard, Q to quit: ", "WQ");
    con::Write(answer);
    con::CursorTo(1, 1);
    return answer;
}

// "W": true when the lists are clash-free and packed within their space.
bool ReadyToWrite(KeyList& secondary, KeyList& primary) {
    if (!CheckConflicts()) {
        ShowWarning("Command conflicts found and marked. Press a key to correct...");
        return false;
    }
    std::int16_t size = 0;
    PackKeyLists(secondary, primary, size);
    if (size > kListsFit) {
        ShowWarning("Command keys exceed available space. Press a key to continue...");
        return false;
    }
    return true;
}

}  // namespace

void InitInstaller(std::string_view name, std::string_view version) {
    SetTextAttr(LabelAttr);
    con::ClearScreen();
    TargetName = name;
    con::WriteLn();
    con::WriteLn(TargetName + " Installation Program Version " + version);
    con::WriteLn();
    if (!OpenTargetFile(TargetName, TargetFile)) {
        // The screen says "not found" for every failure; the host's reason follows the end.
        dos::ReportWhyNotOpened(TargetFile);
        Fatal(String("Executable file ") + TargetName + " not found");
    }
    UseSearchBuffer(static_cast<std::uint8_t*>(dos::GetMem(kSearchBufferSize)));
    BlankLine = ShortString<80>::Repeat(' ', 80);
}

void ShowInstallingLine() {
    con::ClearScreen();
    con::CursorTo(1, 1);
    run.TitleLine = PadCenter(String(" Installing: ") + run.TargetName + " ", kDoubleRule, 80);
    WriteCenteredLine(1, LabelAttr, run.TitleLine);
}

char PromptKey(std::string_view prompt, std::string_view accepted) {
    con::Write(ShortString<80>(prompt));
    ShortString<80> allowed(accepted);
    for (;;) {
        std::uint8_t code = con::WaitKey();
        code = ascii::Upper(code);
        auto c = static_cast<char>(code);
        if (code != 0 && allowed.View().find(c) != std::string_view::npos) return c;
    }
}

void RunInstaller() {
    con::ClearScreen();
    ShowInstallingLine();
    con::CursorTo(1, 3);
    InstallArea area{};
    std::uint32_t areaOffset = LoadInstallArea(area);
    KeyList secondary{}, primary{};
    LoadCommandTable(area, secondary, primary);
    ShowInstallingLine();
    bool write = false;
    for (bool done = false; !done;) {
        CommandListScreen();
        char answer = AskInstallOrQuit();
        if (answer == 'W') {
            write = done = ReadyToWrite(secondary, primary);
        } else {
            done = true;
        }
    }
    if (!write) return;
    ClearToEndOfLine(1, 1, PlainAttr);
    video::PutText(String("Updating ") + run.TargetName + "...", 1, 1, PlainAttr);
    std::copy(secondary.begin(), secondary.end(), area.begin() + kSecondaryOffset);
    std::copy(primary.begin(), primary.end(), area.begin() + kPrimaryOffset);
    if (!WriteInstallArea(areaOffset, area.data(), kAreaSize))
        Fatal("Error writing to keyboard installation area");
}

void CloseInstaller() {
    dos::Close(TargetFile);
    ResetScreen();
}

const platform::About kProgramAbout = {
    kVersion,
    "",
    "The keyboard installer rebinds the editing keys stored in an editor's executable\n"
    "Q.EXE. It looks for Q.EXE in the current directory only, lists the editor's\n"
    "commands with their primary and secondary keys, lets you change them, and on W\n"
    "writes the keys back into the file (Q quits without writing).\n"
    "Arrows, PgUp and PgDn move, Enter edits a key; in the key editor F12 toggles\n"
    "Scroll Lock (literal mode: Enter, Esc and Backspace are recorded as keys too).\n"
    "Esc leaves the list for the question W or Q.\n",
    "  none: the program takes no arguments and ignores any it is given.\n"
    "  mkqexe --help tells how to make a target to try it on.\n",
    "qinstall",
};

// The main block: modules start in order, then the run; the layer ends with exit code 0.
void ProgramMain() {
    InstallBreakGuard();
    DetectDisplay();
    run.TargetName = "Q.EXE";
    InitInstaller(run.TargetName, kVersion);
    RunInstaller();
    CloseInstaller();
}
