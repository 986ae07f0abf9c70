// Terminal-test support: private tmux servers, and panes read back as text or as cells.
#include "tmuxpane.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tmuxpane {

namespace {

// The SGR codes that set and clear one attribute of the pen.
struct FlagCode {
    int on, off;
    // A pointer to member lets one loop in ApplySgr set or clear whichever attribute the table
    // entry names.
    bool Cell::*flag;
};
constexpr FlagCode kFlagCodes[] = {
    {1, 22, &Cell::bold},
    {4, 24, &Cell::underline},
    {5, 25, &Cell::blink},
    {7, 27, &Cell::reverse},
};

bool Within(int p, int low, int high) { return p >= low && p <= high; }

// Applies the parameters from left to right to a pen that outlives the sequence, so later cells
// keep its state. Codes found in no branch and not in the table change nothing.
void ApplySgr(Cell& pen, const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        int p = params[i];
        // Chosen before the code is interpreted: 48 and 49 fall in the background range, while 38
        // and 39 go to the foreground. For 0 and the attribute codes the reference goes unused.
        int& colour = Within(p, 40, 49) || Within(p, 100, 107) ? pen.bg : pen.fg;
        if (p == 0) {
            bool lineDrawing = pen.lineDrawing;  // the character set is no part of the pen
            pen = Cell{};
            pen.lineDrawing = lineDrawing;
        } else if (p == 39 || p == 49) {
            colour = -1;
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            int n = params[i + 2];
            // Palette entries below 16 become the plain codes, so both spellings compare equal:
            // 38;5;9 gives 91, 48;5;3 gives 43, and 48;5;200 gives 1210.
            colour = (n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : 1000 + n) + (p == 48 ? 10 : 0);
            // Steps over the 5 and the index; read on their own, the 5 would switch blink on.
            i += 2;
        } else if (Within(p, 30, 37) || Within(p, 90, 97) || Within(p, 40, 47) || Within(p, 100, 107)) {
            colour = p;
        } else {
            for (const FlagCode& f : kFlagCodes)
                if (p == f.on || p == f.off) pen.*f.flag = p == f.on;
        }
    }
}

// The parameters of an SGR sequence; none means 0.
std::vector<int> SgrParams(const std::string& text) {
    std::vector<int> params;
    std::stringstream ss(text);
    std::string field;
    // An empty field between separators counts as 0: "1;;4" gives 1, 0, 4.
    while (std::getline(ss, field, ';'))
        params.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
    if (params.empty()) params.push_back(0);
    return params;
}

// One pen serves the whole text, so attributes carry over a newline until a sequence changes them.
// Each newline opens a row, and text ending in one therefore leaves an empty last row.
std::vector<std::vector<Cell>> ParseCells(const std::string& text) {
    std::vector<std::vector<Cell>> rows(1);
    Cell pen;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            // Looks for the final byte of the sequence. Only those ending in m touch the pen; the
            // others are skipped whole. With no final byte, i ends up past the text and the loop
            // stops.
            std::size_t j = i + 2;
            while (j < text.size() && !(text[j] >= 0x40 && text[j] <= 0x7E)) ++j;
            if (j < text.size() && text[j] == 'm')
                ApplySgr(pen, SgrParams(text.substr(i + 2, j - i - 2)));
            i = j + 1;
        } else if (c == 0x0E || c == 0x0F) {
            pen.lineDrawing = c == 0x0E;  // shift out to the line-drawing set, and back in
            ++i;
        } else if (c == 0x1B) {
            i += 2;  // a character-set switch and the like
        } else {
            // The lead byte gives the length of the UTF-8 glyph: 0xE2 means three bytes, which
            // become one cell.
            std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            Cell cell = pen;
            cell.glyph = text.substr(i, len);
            rows.back().push_back(cell);
            i += len;
        }
    }
    return rows;
}

}  // namespace

bool Available() {
    if (std::system("tmux -V >/dev/null 2>&1") == 0) return true;
    // Where CI runs, a terminal test that finds no tmux must not pass as skipped: the set-up
    // that should have installed it failed.
    const char* ci = std::getenv("CI");
    // An empty CI counts as unset. The failure is recorded against the running test, even if its
    // caller then skips.
    if (ci != nullptr && *ci != '\0')
        ADD_FAILURE() << "tmux is not installed, and CI is set: tools/setup.sh --tests installs it";
    return false;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    // A quote cannot stand inside single quotes, so the word is closed, an escaped quote added and
    // the word reopened: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Row(const std::string& screen, int row) {
    std::stringstream ss(screen);
    std::string line;
    for (int r = 1; std::getline(ss, line); ++r)
        if (r == row) return line;
    return {};
}

Pane::Pane(const std::string& name) {
    // The count separates panes of the same name within a process, the process id those of
    // different processes.
    static int serial = 0;
    socket_ = name + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

// tmux leaves its socket behind when the server is killed; it goes too.
Pane::~Pane() {
    // Asked before the kill, since afterwards no server is left to answer.
    std::string socket = Tmux("display -p '#{socket_path}'");
    Run("kill-server", nullptr);
    if (!socket.empty() && socket.back() == '\n') socket.pop_back();
    if (!socket.empty()) std::remove(socket.c_str());
}

bool Pane::Start(const std::map<std::string, std::string>& env, const std::string& script, int width,
                 int height) const {
    std::string command = "env";
    for (const auto& [name, value] : env) command += " " + name + "=" + Quote(value);
    command += " sh -c " + Quote(script);
    // The command is quoted once more because two shells read it: the one popen starts, then the
    // one tmux runs it with. True means the session was created, not that the script succeeded.
    return Run("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
                   Quote(command),
               nullptr);
}

std::string Pane::Tmux(const std::string& args) const {
    // The status is dropped, so a failed command looks like one that printed nothing.
    std::string out;
    Run(args, &out);
    return out;
}

bool Pane::Keys(const std::string& keys) const { return Run("send-keys -t 0 " + keys, nullptr); }

// Through a paste buffer of tmux, which takes a file: no command line limits the size.
bool Pane::Paste(const std::string& bytes) const {
    char path[] = "/tmp/tmuxpaste-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before tmux loads it.
    std::ofstream(path, std::ios::binary) << bytes;
    // -d deletes the buffer after use, and -r keeps line feeds from being turned into carriage
    // returns.
    bool ok = Run("load-buffer -b paste " + Quote(path), nullptr) &&
              Run("paste-buffer -d -r -b paste -t 0", nullptr);
    std::remove(path);
    return ok;
}

std::string Pane::Screen() const { return Tmux("capture-pane -p -t 0"); }

std::vector<std::vector<Cell>> Pane::Cells() const {
    return ParseCells(Tmux("capture-pane -p -e -t 0"));
}

::testing::AssertionResult Pane::Shows(const std::string& text, int ms) const {
    // Each poll captures the screen afresh. Rows are separated by newlines, so text wrapped over
    // two rows is not found.
    if (WaitFor([&] { return Screen().find(text) != std::string::npos; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never shown: " << text << "\n" << Screen();
}

bool Pane::Run(const std::string& args, std::string* out) const {
    std::string command =
        "env -u TMUX LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    // Output is read to its end even when nobody wants it, so that tmux never writes to a closed
    // pipe.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        if (out) out->append(buf, n);
    return pclose(p) == 0;
}

}  // namespace tmuxpane
