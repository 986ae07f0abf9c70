// Quillane's list, for scripts and pipes: the search of the results pages with no screen
// and no keys, the host path of each match written to standard output.
#include "listmode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos.h"
#include "locator.h"
#include "search.h"
#include "trap.h"

namespace {

constexpr int kFound = 0, kNoneFound = 1, kBadCommandLine = 2;
constexpr std::string_view kNulEnded = "--print0";
// Paths go out in blocks of about this size, unless a person reads them as they come.
constexpr std::size_t kFlushAt = 64 * 1024;

struct ListState {
    std::string Out;    // paths not written yet
    std::string Path;   // the host path of the match at hand
    char End = '\n';    // what ends each path
    bool Live = false;  // standard output is a terminal: each path at once
    std::uint32_t Written = 0;
    dos::ExitProcedure SavedExit = nullptr;
};
ListState list;

// The block is taken out before it is written: a write that fails ends the run, and the
// end's own flush must not try the same bytes again.
void Flush() {
    if (list.Out.empty()) return;
    std::string block;
    block.swap(list.Out);
    dos::WriteStdOut(block);
    block.clear();
    list.Out.swap(block);  // its room serves the next block
}

// What was found reaches the reader at every end: the search's own, a signal, a run-time
// error.
void FlushAtEnd() {
    dos::SetExitProc(list.SavedExit);
    Flush();
}

// "." and ".." name the directory itself and its parent, not entries a script wants.
void ListMatch(const String&, const dos::SearchRec& rec) {
    if (rec.Name == "." || rec.Name == "..") return;
    if (!dos::FoundHostPath(rec, list.Path)) return;
    list.Out += list.Path;
    list.Out += list.End;
    ++list.Written;
    if (list.Live || list.Out.size() >= kFlushAt) Flush();
}

// A drive that cannot be searched is told at once, and the search goes on.
bool EnterDriveForList(char letter) {
    const DriveState state = ProbeDrive(letter);
    if (state == DriveState::Ready) return true;
    String line = String("drive ") + letter + ":";
    dos::ReportNow(line + (state == DriveState::NotReady ? " is not ready" : " is not mapped") +
                   "; skipped");
    return false;
}

// The program's own options, and --print0; a word the list does not know is refused, so
// that a script's typo never lists something else.
bool ReadListArguments() {
    for (int i = 2; i <= dos::ParamCount(); ++i) {
        const String word = dos::ParamStr(i);
        if (word == kNulEnded) {
            list.End = '\0';
        } else if (!ReadParameter(word)) {
            dos::ReportNow(String("--list: unknown argument \"") + word +
                           "\" (--print0, /D=DRIVES, /M=MASKS)");
            return false;
        }
    }
    return true;
}

}  // namespace

void ListMain() {
    InstallCriticalErrorTrap();
    InitSearchState();
    if (!ReadListArguments()) dos::Halt(kBadCommandLine);
    BuildSearchLists();
    list.Live = dos::StdOutIsConsole();
    list.SavedExit = dos::GetExitProc();
    dos::SetExitProc(FlushAtEnd);
    SearchDrives({EnterDriveForList, ListMatch});
    dos::Halt(list.Written > 0 ? kFound : kNoneFound);
}
