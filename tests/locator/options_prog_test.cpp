// Program tests of the command line and the colour schemes: which options are taken,
// what they set, when the setup screen shows, and the colour roles of both schemes.
#include "quillane_run.h"

namespace {

using namespace qtest;

const std::string kDrivePrompt =
    "Enter the search drives and <Enter>. Seperate each drive with a COMMA.";
const std::string kMaskPrompt = "Enter the file masks and <Enter>. Seperate each mask with a COMMA.";

// Drives C and D on fixtures: A.TXT and B.DAT on C, D.TXT on D.
struct TwoDrives {
    TempDir c, d;
    TwoDrives() {
        c.File("A.TXT", "a", Stamp());
        c.File("B.DAT", "b", Stamp());
        d.File("D.TXT", "d", Stamp());
    }
    RunResult Locate(const std::vector<std::string>& args, const std::string& keys,
                     std::map<std::string, std::string> env = {}) {
        // emplace keeps a DOS_DRIVES the caller passed in. This entry then replaces the default
        // that Quillane() sets, which maps drive C alone.
        env.emplace("DOS_DRIVES", "C=" + c.Path().string() + ";D=" + d.Path().string());
        return Quillane(c, {args, keys, env});
    }
};

TEST(OptionsTest, BothDrivesAndMasksGivenSkipTheSetupScreen) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        const char* scanned;
        const char* count;
    };
    // The counts follow from the fixtures: *.TXT finds A.TXT on C and D.TXT on D, so C alone gives
    // 1 and C,D gives 2, while *.* on C gives 2. The options are found in either case and also
    // inside a parameter, and parameters that hold no option are passed over.
    const Case cases[] = {
        {{"/D=C", "/M=*.TXT"}, " Drives Scanned: C ", "   1"},
        {{"/d=c", "/m=*.txt"}, " Drives Scanned: C ", "   1"},
        {{"/M=*.TXT", "/D=C,D"}, " Drives Scanned: C,D ", "   2"},
        {{"X/D=C", "/M=*.TXT"}, " Drives Scanned: C ", "   1"},         // drive text "=C"
        {{"/D=D", "/D=C", "/M=*.TXT"}, " Drives Scanned: C ", "   1"},  // the later one wins
        {{"/M=*.DAT", "/D=C", "/M=*.TXT"}, " Drives Scanned: C ", "   1"},
        {{"hello", "/D=C", "/BOGUS", "/M=*.*"}, " Drives Scanned: C ", "   2"},
        // One parameter holds both: its first three characters go twice, leaving the
        // drive text "C/M=*.TXT" and the mask "=*.TXT", which matches nothing.
        {{"/D=C/M=*.TXT"}, " Drives Scanned: C ", "    "},
    };
    for (const Case& c : cases) {
        TwoDrives t;
        RunResult r = t.Locate(c.args, kToTheEnd);
        std::string label = c.args.front() + " ...";
        EXPECT_EQ(r.exitCode, 0) << label;
        // The keys wait for the completed pause and dump once. Stopping here when that dump is
        // missing shows the program's stderr rather than a row of failed comparisons against a
        // blank screen.
        ASSERT_EQ(DumpCount(r), 1) << label << ": " << r.err;
        Snapshot s = Dump(r, 1);
        EXPECT_EQ(s.Text(23, 4, static_cast<int>(std::string(c.scanned).size())), c.scanned) << label;
        EXPECT_EQ(s.Text(23, 74, 4), c.count) << label;
    }
}

TEST(OptionsTest, OtherwiseTheSetupScreenAsksForWhatIsMissing) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        const std::string* prompt;
        const char* cursor;
        const char* driveField;  // columns 29 to 49 of row 11
        const char* maskField;   // columns 15 to 65 of row 15
    };
    // The drives are asked for first, so a mask given without drives still leads to the drive
    // prompt, with the mask field blank. With drives given, the mask prompt comes up at once. The
    // cursor stands just behind the default text: "C" starts in column 29, so the cursor is at 30,
    // and "*.*" starts in column 15, so it is at 18.
    const Case cases[] = {
        {{}, &kDrivePrompt, "30,11", "C", ""},
        {{"/M=*.TXT"}, &kDrivePrompt, "30,11", "C", ""},
        {{"/D=", "/M=*.TXT"}, &kDrivePrompt, "30,11", "C", ""},  // "/D=" alone is no option
        {{"/D=D"}, &kMaskPrompt, "18,15", "", "*.*"},            // the drive field is not edited
        {{"/D=D", "/M="}, &kMaskPrompt, "18,15", "", "*.*"},
        {{"/BW"}, &kDrivePrompt, "30,11", "C", ""},
    };
    for (const Case& c : cases) {
        TwoDrives t;
        // The dump comes before the first Esc, so it shows the setup screen before any key has
        // changed it.
        RunResult r = t.Locate(c.args, "<dump> <Esc> <Esc> <Esc>");
        std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(r.exitCode, 0) << label;
        Snapshot s = Dump(r, 1);
        // The prompt is centred, less one column: the drive prompt has 70 characters, so (80 - 70)
        // / 2 - 1 puts 4 blanks before it.
        EXPECT_EQ(Line(s, 23), Trimmed(std::string((80 - c.prompt->size()) / 2 - 1, ' ') + *c.prompt))
            << label;
        EXPECT_EQ(Cursor(s), c.cursor) << label;
        EXPECT_EQ(Line(s, 11, 29, 21), c.driveField) << label;
        EXPECT_EQ(Line(s, 15, 15, 51), c.maskField) << label;
        EXPECT_EQ(Line(progtest::Final(r), 1), "Thanks for using Quillane by Pellomar") << label;
    }
}

TEST(OptionsTest, TheCurrentDriveIsTheDriveTextAtStart) {
    TwoDrives t;
    // The options are filled in by hand because Quillane() has no way to set the working
    // directory, which is what decides the current drive here.
    progtest::RunOptions o;
    o.program = QUILLANE_BIN;
    // The first dump catches the drive field before it is edited; the two Enters then accept the
    // drive and the default mask, and the second dump is the completed search.
    o.keys = "<dump> <Enter> <Enter> " + std::string(kToTheEnd);
    o.env = {{"DOS_DRIVES", "C=" + t.c.Path().string() + ";D=" + t.d.Path().string()},
             {"DOS_VIDEO", "3"}};
    o.cwd = t.d.Path();  // the process starts in drive D's root
    RunResult r = progtest::Run(o);
    EXPECT_EQ(Line(Dump(r, 1), 11, 29, 21), "D");
    EXPECT_EQ(Dump(r, 2).Text(23, 4, 19), " Drives Scanned: D ");
    EXPECT_EQ(r.exitCode, 0);
}

// Text attribute bytes as the PC's video memory holds them: the low four bits are the foreground,
// the next three the background, and the top bit is blink. So 31 (0x1F) is white on blue, and 112
// (0x70) is black on light grey.
struct Roles {
    int desktop, box, field, results, heading, help, hotKey;
};
constexpr Roles kColour = {3, 31, 113, 31, 30, 113, 116};
constexpr Roles kMono = {7, 112, 15, 15, 7, 112, 112};

TEST(ColourSchemeTest, RolesOfBothSchemesOnEveryScreen) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        const char* video;
        const Roles* roles;
    };
    // "/BW" picks the monochrome roles in a colour mode, in either case and also inside a longer
    // parameter. Without it the video mode decides: 7, "mono" and 2 give monochrome, 1 and 3 give
    // colour.
    const Case cases[] = {
        {{}, "3", &kColour}, {{"/BW"}, "3", &kMono}, {{"/bwx"}, "3", &kMono}, {{"X/BW"}, "3", &kMono},
        {{}, "7", &kMono},   {{}, "mono", &kMono},   {{}, "2", &kMono},       {{}, "1", &kColour},
    };
    for (const Case& c : cases) {
        TwoDrives t;
        // Three dumps in a fixed order: the setup screen, the help over it, and the results. Esc
        // closes the help, and the two Enters accept the default drive and mask so that the search
        // runs.
        RunResult r = t.Locate(c.args,
                               "<dump> <F1> <dump> <Esc> <Enter> <Enter> <until \" Locate Completed "
                               "\"> <dump> <Enter>",
                               {{"DOS_VIDEO", c.video}});
        const std::string label = std::string(c.video) + (c.args.empty() ? "" : " " + c.args[0]);
        const Roles& e = *c.roles;
        EXPECT_EQ(r.exitCode, 0) << label << ": " << r.err;
        Snapshot setup = Dump(r, 1);
        EXPECT_EQ(setup.Attr(3, 1), e.desktop) << label;
        EXPECT_EQ(setup.Text(3, 1, 1), "▒") << label;
        EXPECT_EQ(setup.Attr(7, 11), e.box) << label;
        EXPECT_EQ(setup.Attr(9, 29), e.box) << label;
        // Dividing by 16 moves the box's background into the foreground over black: 31 becomes 1,
        // and 112 becomes 7.
        EXPECT_EQ(setup.Attr(18, 8), e.box / 16) << label << ": the box's shadow";
        EXPECT_EQ(setup.Attr(11, 28), e.field) << label;
        EXPECT_EQ(setup.Attr(15, 65), e.field) << label;
        EXPECT_EQ(setup.Attr(25, 3), e.hotKey) << label;
        // The rest of the key line is 112 in both schemes, so it has no field in Roles; the 15s
        // below are fixed in the same way.
        EXPECT_EQ(setup.Attr(25, 6), 112) << label;
        EXPECT_EQ(setup.Attr(1, 24), 15) << label;
        EXPECT_EQ(setup.Attr(23, 5), 15) << label;
        Snapshot help = Dump(r, 2);
        EXPECT_EQ(help.Attr(8, 20), e.help) << label;
        EXPECT_EQ(help.Attr(5, 15), e.help) << label;
        EXPECT_EQ(help.Attr(17, 33), 15) << label;
        Snapshot results = Dump(r, 3);
        EXPECT_EQ(results.Attr(3, 1), e.results) << label;
        EXPECT_EQ(results.Attr(5, 3), e.results) << label;
        EXPECT_EQ(results.Attr(12, 40), e.results) << label;
        EXPECT_EQ(results.Attr(4, 3), e.heading) << label;
        EXPECT_EQ(results.Attr(23, 4), e.heading) << label;
        EXPECT_EQ(results.Attr(23, 59), e.heading) << label;
        // Adding 128 sets the blink bit on the heading's colour, giving 158 in colour and 135 in
        // monochrome.
        EXPECT_EQ(results.Attr(23, 31), e.heading + 128) << label;
        EXPECT_EQ(results.Attr(25, 3), e.hotKey) << label;
        EXPECT_EQ(results.Attr(25, 5), 112) << label;
        EXPECT_EQ(results.Attr(1, 24), 15) << label;
    }
}

TEST(ColourSchemeTest, ModeSevenShowsTheMonochromeMemory) {
    TwoDrives t;
    // Drives and masks are both given, so the setup screen is skipped and the one dump shows the
    // results.
    RunResult r = t.Locate({"/D=C", "/M=*.TXT"}, kToTheEnd, {{"DOS_VIDEO", "7"}});
    Snapshot s = Dump(r, 1);
    EXPECT_EQ(s.header.substr(0, 6), "mode 7");
    EXPECT_EQ(Line(s, 5, 3, 14), "A.TXT");
    EXPECT_EQ(s.Text(3, 1, 1), "╒");
    // 15 is the results role of the monochrome scheme, picked by the mode alone, as no "/BW" is
    // passed.
    EXPECT_EQ(s.Attr(5, 3), 15);
}

}  // namespace
