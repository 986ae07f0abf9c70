// The run-time around the program: the command tail and the heap while it runs; the
// exit-procedure chain, the lines kept for the user, the run-time error report and fatal
// signals at its end.
#include "runtime.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "backend.h"
#include "cp437.h"
#include "dos.h"
#include "doslimits.h"
#include "dosview.h"
#include "errline.h"
#include "printer.h"
#include "signals.h"

namespace {

// The run-time error of a printer write that failed (critical error 10, write fault).
constexpr int kPrinterWriteFault = dos::kCriticalBase + dos::kCritWriteFault;

// Signals whose default action ends the process and that come from outside the program's
// own work (a user, another process, a timer or a limit): the program ends in order at its
// next service, then the signal takes its own course.  The real-time signals join them.
// One the parent left ignored stays ignored (nohup); SIGALRM is always taken, as the
// layer's own grace alarm.
constexpr int kEndSignals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU,  // the soft CPU-time limit: the end is due, but there is time for it
    SIGIO,    // also SIGPOLL
    SIGPWR,  SIGSTKFLT,
};
// Raised by a fault of the program itself: its state cannot be trusted to run the exit
// chain, so only the terminal goes back before the signal is passed on.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Raised only by the program's own writes (a reader gone away, the file-size limit):
// ignored, so that the write fails and the program takes its error path.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

// Heap blocks stay linked from here until the process ends, as DOS keeps them.
struct alignas(std::max_align_t) HeapBlock {
    HeapBlock* Next;
    std::size_t Size;
};

struct RunState {
    dos::ExitProcedure ExitProc = nullptr;
    int ExitCode = 0;
    bool RunError = false;
    bool Finished = false;
    std::vector<std::string> Params;  // code page 437 words of the command tail
    std::string ProgramName;
    std::size_t HeapUsed = 0;
    HeapBlock* Heap = nullptr;
    void* EndReserve = nullptr;         // given back when memory runs out, for the end to use
    std::vector<std::string> EndLines;  // host text for standard error after the end
};
RunState run;

// Touched by the signal handlers.
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t ending = 0;
struct sigaction previousCrash[NSIG];

// The terminal goes back at once, the printer's command is killed, and the signal takes
// its default course.
void EmergencyEnd(int sig) {
    platform::CurrentBackend().EmergencyRestore();
    platform::AbandonPrinter();
    hostsignal::RaiseWithDefaultAction(sig);
    _exit(128 + sig);
}

// The program ends in order at its next service; one stuck in a loop that calls none is
// ended by the grace alarm, and a second signal (the alarm among them) ends it at once,
// with the first one.
void OnEndSignal(int sig) {
    if (pendingSignal != 0) EmergencyEnd(pendingSignal);
    pendingSignal = sig;
    alarm(platform::kSignalGraceSeconds);
}

// A crash gives the terminal back and passes the signal on to whoever handled it before
// (a sanitizer's report, or the default core dump).
void OnCrash(int sig) {
    platform::CurrentBackend().EmergencyRestore();
    platform::AbandonPrinter();
    sigaction(sig, &previousCrash[sig], nullptr);
    raise(sig);
}

std::vector<int> EndSignals() {
    std::vector<int> sigs(std::begin(kEndSignals), std::end(kEndSignals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigs.push_back(sig);
    return sigs;
}

bool LeftIgnored(int sig) {
    struct sigaction old {};
    return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

void InstallSignals() {
    const std::vector<int> ends = EndSignals();
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    for (int sig : ends) sigaddset(&sa.sa_mask, sig);  // one end at a time
    sa.sa_handler = OnEndSignal;
    for (int sig : ends)
        if (sig == SIGALRM || !LeftIgnored(sig)) sigaction(sig, &sa, nullptr);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnCrash;
    for (int sig : kCrashSignals) sigaction(sig, &sa, &previousCrash[sig]);
    sa.sa_handler = SIG_IGN;
    for (int sig : kWriteSignals) sigaction(sig, &sa, nullptr);
}

void RunExitChain() {
    while (run.ExitProc != nullptr) {
        dos::ExitProcedure p = run.ExitProc;
        run.ExitProc = nullptr;
        p();
    }
}

// What the run has for the user, now that the screen is no longer the program's: the lines
// kept during the run, then the run-time error's report.
void WriteEndLines() {
    if (run.RunError) platform::KeepForEnd("Runtime error " + std::to_string(run.ExitCode));
    for (const std::string& line : platform::TakeEndLines()) errline::Write(line);
}

[[noreturn]] void EndProcess() {
    // A printer command that failed after its last write is a write fault all the same.  An
    // end a signal asked for has no time for it to finish.
    bool hurried = pendingSignal != 0;
    if (!platform::ClosePrinter(hurried) && run.ExitCode == 0) run.ExitCode = kPrinterWriteFault;
    if (!run.Finished) {
        run.Finished = true;
        platform::CurrentBackend().Finish(run.ExitCode);
    }
    WriteEndLines();
    if (pendingSignal != 0) hostsignal::RaiseWithDefaultAction(pendingSignal);
    std::exit(run.ExitCode);
}

void OnEndNotShown(int code) {
    if (run.ExitCode == 0) run.ExitCode = code;
}

void OnServicePoint() {
    if (pendingSignal != 0 && ending == 0) dos::Halt(128 + pendingSignal);
}

[[noreturn]] void OnEndRun(int code) { dos::Halt(code); }

// Memory ran out once more on the way out, with the reserve spent: the terminal goes back,
// the printer's command ends with the run, and the report is written without the heap.
[[noreturn]] void EndWithoutMemory() {
    platform::CurrentBackend().EmergencyRestore();
    platform::AbandonPrinter();
    char line[32];
    std::snprintf(line, sizeof line, "Runtime error %d", dos::kHeapOverflow);
    errline::Write(line);
    _exit(dos::kHeapOverflow);
}

// A failed allocation anywhere in the run (a listing, a key script, a screen buffer) is
// run-time error 203, as for a heap block: the exit procedures run and the end is shown,
// with the reserve given back for them.  The read-ahead thread never ends the run itself:
// it stops and leaves the end to the walk.
[[noreturn]] void OnNoMemory() {
    platform::ReaderOutOfMemory();
    if (run.EndReserve == nullptr) EndWithoutMemory();
    std::free(run.EndReserve);
    run.EndReserve = nullptr;
    dos::RunError(dos::kHeapOverflow);
}

}  // namespace

namespace platform {

void SetCommandTail(int argc, char** argv) {
    run.ProgramName = argc > 0 ? cp437::FromUtf8(argv[0]) : std::string();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    tail = cp437::FromUtf8(tail);
    run.Params.clear();
    std::string word;
    for (char c : tail) {
        if (static_cast<unsigned char>(c) <= 32) {
            if (!word.empty()) run.Params.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) run.Params.push_back(word);
}

void StartRun() {
    InstallSignals();
    run.EndReserve = std::malloc(kEndReserveBytes);
    std::set_new_handler(OnNoMemory);
    platform::UseRunHooks(platform::RunHooks{OnServicePoint, OnEndRun, OnEndNotShown});
    // A directory that cannot be opened for want of a descriptor is never taken as missing.
    platform::OnNoDescriptorLeft([] { dos::RunError(dos::kTooManyOpenFiles); });
}

// A signal already pending keeps its own course.
void EndAsSignalled(int sig) {
    if (pendingSignal == 0) pendingSignal = sig;
    dos::Halt(128 + pendingSignal);
}

void KeepForEnd(std::string_view text, std::string_view lead) {
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        run.EndLines.push_back(std::string(lead).append(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

std::vector<std::string> TakeEndLines() { return std::exchange(run.EndLines, {}); }

}  // namespace platform

namespace dos {

int ParamCount() { return static_cast<int>(run.Params.size()); }

String ParamStr(int n) {
    if (n == 0) return String(run.ProgramName);
    if (n < 0 || n > ParamCount()) return String();
    return String(run.Params[static_cast<std::size_t>(n - 1)]);
}

void* GetMem(std::size_t size) {
    platform::ServicePoint();
    platform::NoteActivity();
    if (size > platform::kHeapBytes - run.HeapUsed) RunError(kHeapOverflow);
    void* raw = std::calloc(1, sizeof(HeapBlock) + size);
    if (raw == nullptr) OnNoMemory();
    auto* block = static_cast<HeapBlock*>(raw);
    block->Next = run.Heap;
    block->Size = size;
    run.Heap = block;
    run.HeapUsed += size;
    return static_cast<unsigned char*>(raw) + sizeof(HeapBlock);
}

void ReportAtEnd(std::string_view line) {
    platform::NoteActivity();
    platform::KeepForEnd(cp437::ToUtf8(line));
}

ExitProcedure GetExitProc() { return run.ExitProc; }
void SetExitProc(ExitProcedure p) { run.ExitProc = p; }
int ExitCode() { return run.ExitCode; }

// A Halt from inside an exit procedure takes the new code and runs the rest of the chain.
void Halt(int code) {
    ending = 1;
    run.ExitCode = code;
    RunExitChain();
    EndProcess();
}

void RunError(int code) {
    run.RunError = true;
    Halt(code);
}

}  // namespace dos
