// Quillane's run state, the options of the command line, the colour roles, and the
// farewell.
#include "locator.h"

#include "console.h"
#include "dos.h"
#include "layout.h"
#include "lists.h"
#include "message.h"
#include "pc.h"
#include "screen.h"
#include "text.h"
#include "trap.h"

RunState Run;
ColourRoles Colours{};

namespace {

constexpr std::string_view kFarewell = "Thanks for using Quillane by Pellomar";
constexpr int kLastScreenBuffer = 2;
constexpr std::string_view kAborted = "Quillaned Aborted by User.";  // "Quillaned" as it always was
constexpr std::int16_t kAbortSeconds = 2;

// Scheme 1 colour, scheme 2 monochrome; fields in the order of ColourRoles.
constexpr ColourRoles kSchemes[2] = {
    {3, 31, 113, 31, 30, 113, 116},
    {7, 112, 15, 15, 7, 112, 112},
};

// Modes whose display shows no colour.
bool MonochromeMode(std::uint8_t mode) { return mode == 2 || mode == 7; }

// "/D=" and "/M=" count anywhere in the parameter when it is longer than the option; the
// first three characters are dropped, whatever they are.
bool TakeOption(String& work, std::string_view option, String& target) {
    if (!work.Contains(option) || work.Length() <= option.size()) return false;
    work.Delete(1, option.size());
    target = work;
    return true;
}

}  // namespace

// One upper-cased parameter; the tests see the text as the previous one left it.
bool ReadParameter(const String& parameter) {
    Run.WorkPath = UpCaseString(parameter);
    bool drives = TakeOption(Run.WorkPath, "/D=", Run.DriveString);
    bool mono = Run.WorkPath.Contains("/BW");
    bool masks = TakeOption(Run.WorkPath, "/M=", Run.MaskString);
    if (drives) Run.DrivesGiven = true;
    if (mono) ColorScheme = 2;
    if (masks) Run.MasksGiven = true;
    return drives || mono || masks;
}

ColourRoles RolesOfScheme(std::uint8_t scheme) { return kSchemes[scheme == 2 ? 1 : 0]; }

String TitleLine() { return String("Quillane, Version ") + Run.Version + " - Pellomar"; }

void InitSearchState() {
    ClearSearchLists();
    Run.SearchCompleted = Run.MasksGiven = Run.DrivesGiven = Run.EditAborted = false;
    Run.ScannedLine = kScannedLabel;
    Run.DriveString = String::Of(CurrentDriveLetter());
    Run.MaskString = "*.*";
    Run.FilesFound = 0;
    Run.ResultRow = kFirstResultRow;
}

void InitLocator() {
    InitSearchState();
    InitScreenBuffers(kLastScreenBuffer);
    ColorScheme = MonochromeMode(pc::BiosGetVideoMode()) ? 2 : 1;
    for (int i = 1; i <= dos::ParamCount(); ++i) ReadParameter(dos::ParamStr(i));
    Colours = RolesOfScheme(ColorScheme);
    con::HiddenCursor();
}

void BuildSearchLists() {
    std::uint8_t n = DriveCount();
    AddDrivesOf(Run.DriveString, n);
    AddMasksOf(Run.MaskString);
}

void ExitLocator() {
    SetColors(0, 15);
    con::NormalCursor();
    con::ClearScreen();
    con::WriteLn(kFarewell);
    con::WriteLn();
    dos::Halt(0);
}

void AbortLocator() {
    MessageBox(kAborted, kAbortSeconds);
    ExitLocator();
}
