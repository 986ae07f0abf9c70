// Installer display set-up, colour schemes and line output.
#include "display.h"

#include <algorithm>

#include "console.h"
#include "pc.h"
#include "video.h"

std::uint8_t PlainAttr = 0x07;
std::uint8_t LabelAttr = 0x0F;
std::uint8_t ChangedAttr = 0x0F;
std::uint8_t EditAttr = 0x70;
std::uint8_t ConflictAttr = 0x70;
std::uint8_t ScreenMode = 3;
ShortString<80> BlankLine;

namespace {

struct ColourScheme {
    std::uint8_t Plain, Label, Changed, Edit, Conflict;
};

constexpr ColourScheme kColourScheme = {
    0x0F,  // white on black
    0x0B,  // light cyan on black
    0x0F,  // white on black
    0x3F,  // white on cyan
    0x4F,  // white on red
};
constexpr ColourScheme kMonoScheme = {
    0x07,  // light grey on black
    0x0F,  // white on black
    0x0F,  // white on black
    0x70,  // black on light grey
    0x70,  // black on light grey: a mono screen shows conflicts like the edit field
};

constexpr std::uint16_t kNoEgaAnswer = 0xFFFF;
constexpr std::size_t kLineWidth = 80;

}  // namespace

bool HasEga() {
    std::uint16_t cx = kNoEgaAnswer;
    pc::BiosEgaInformation(cx);
    return cx != kNoEgaAnswer;
}

void SetColorScheme(bool monochrome) {
    const ColourScheme& s = monochrome ? kMonoScheme : kColourScheme;
    PlainAttr = s.Plain;
    LabelAttr = s.Label;
    ChangedAttr = s.Changed;
    EditAttr = s.Edit;
    ConflictAttr = s.Conflict;
}

void DetectDisplay() {
    video::ScreenColumns = 80;
    ScreenMode = pc::BiosGetVideoMode();
    if (ScreenMode == 0 || ScreenMode == 1) {
        // 40 columns would halve every row the screens lay out; the matching 80-column mode.
        ScreenMode = static_cast<std::uint8_t>(ScreenMode + 2);
        pc::BiosSetVideoMode(ScreenMode);
    }
    if (ScreenMode == 7) {
        video::VideoSegment = pc::kMonoSegment;
        video::SnowCheck = 0;
        SetColorScheme(true);
        return;
    }
    video::VideoSegment = pc::kColourSegment;
    video::SnowCheck = HasEga() ? 0 : 1;
    SetColorScheme(ScreenMode != 3);
}

void SetTextAttr(std::uint8_t attr) {
    con::SetForeground(attr % 16);
    con::SetBackground(static_cast<std::uint8_t>((attr / 16) & 7));
}

void ResetScreen() {
    con::RestoreStartColors();
    con::ClearScreen();
}

void ClearToEndOfLine(int column, int row, std::uint8_t attr) {
    if (column < 1) column = 1;
    if (column > static_cast<int>(kLineWidth)) return;
    BlankLine.SetLength(kLineWidth + 1 - static_cast<std::size_t>(column));
    video::PutText(BlankLine, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column),
                   attr);
}

void WriteCenteredLine(int row, std::uint8_t attr, std::string_view text) {
    ShortString<80> line(text);
    ClearToEndOfLine(1, row, attr);
    auto column = static_cast<std::uint16_t>(41 - line.Length() / 2);
    video::PutText(line, static_cast<std::uint16_t>(row), column, attr);
}

ShortString<80> PadCenter(std::string_view text, char fill, std::uint8_t width) {
    ShortString<80> t(text);
    std::size_t w = std::min<std::size_t>(width, kLineWidth);
    if (t.Length() >= w) return t;
    ShortString<80> result = ShortString<80>::Repeat(fill, w);
    std::size_t start = (w - t.Length()) / 2;
    for (std::size_t i = 0; i < t.Length(); ++i) result[start + i] = t[i];
    return result;
}

ShortString<80> PadRight(std::string_view text, std::uint8_t width) {
    ShortString<80> t(text);
    std::size_t w = std::min<std::size_t>(width, kLineWidth);
    while (t.Length() < w) t.Append(' ');
    return t;
}
