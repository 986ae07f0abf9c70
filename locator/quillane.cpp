// Quillane, the file locator: the start-up of its modules in their fixed order, then the
// locate from the options to the farewell.
#include "about.h"
#include "listmode.h"
#include "locator.h"
#include "results.h"
#include "screen.h"
#include "search.h"
#include "setup.h"
#include "startup.h"
#include "trap.h"
#include "video.h"

namespace {

// Shared by the program's description and the run state, so the help and the title line show the
// same version.
constexpr std::string_view kVersion = "2.00";

void StartModules() {
    video::SnowCheck = 1;  // every copy waits for a retrace, on any adapter
    StartScreenBuffers();
    // Opened before the options are read, whether or not a page is printed later; a failed open
    // ends the program here with its I/O result.
    OpenPrinter();
    Run.Version = kVersion;
    InstallCriticalErrorTrap();
}

}  // namespace

const platform::About kProgramAbout = {
    kVersion,
    "[/D=DRIVES] [/M=MASKS] [/BW]",
    "Quillane finds files: it walks every directory of the drives named and lists\n"
    "each entry that matches a mask, with its directory, date and time, 18 lines a\n"
    "page. At a pause P prints the page (to LPT1.TXT in the current directory\n"
    "unless DOS_LPT1 says otherwise), any other key goes on, Esc ends. Without both\n"
    "/D= and /M= a setup screen asks for the drives and the masks (F1 there shows\n"
    "its keys).\n"
    "\n"
    "With --list it runs the same search with no screen and writes the host path of\n"
    "each match (its real name, not the 8.3 one) to standard output, for scripts:\n"
    "  quillane --list --print0 /D=C '/M=*.BAK' | xargs -0 ls -l\n",
    "  /D=DRIVES  the drives to search: letters, commas optional, or ALL (/D=C,D)\n"
    "  /M=MASKS   DOS wildcard masks, comma-separated (/M=*.BAK,*.TMP)\n"
    "  /BW        monochrome colours\n"
    "  Options may be given in either case.\n"
    "  --list     first: no screen, no keys; one host path a line on standard output\n"
    "             (. and .. left out); exit status 0 found, 1 none, 2 a bad argument\n"
    "  --print0   with --list: each path ended by NUL instead (for xargs -0)\n",
    "quillane",
    "[--print0] [/D=DRIVES] [/M=MASKS]",
    ListMain,
};

void ProgramMain() {
    StartModules();
    InitLocator();
    // With only /D= the setup screen starts at the mask field; with only /M= it still asks for
    // both.
    if (!(Run.DrivesGiven && Run.MasksGiven)) SetupScreen();
    // Consumes both texts, so it must follow the setup screen's edits and precede the search,
    // which walks the lists.
    BuildSearchLists();
    DrawResultsScreen();
    SearchDrives({EnterDriveOnPage, WriteResultLine});
    // Set before the pause, whose bar then offers the exit instead of "Continue".
    Run.SearchCompleted = true;
    // Shows the last, partly filled page; after exactly 18 matches that page has already paused
    // and been cleared, so this one is empty.
    PagePause();
    ExitLocator();
}
