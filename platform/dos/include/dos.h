// The DOS and run-time services both programs are written against: the command tail,
// drives and directories, find first/next, the clock, the critical-error vector, the
// Ctrl-Break state, files of bytes, the printer, heap blocks, the exit-procedure chain and
// the lines left for the user after the end.
// Errors are values: the I/O result (read with IoResult, which clears it) and the error
// variable of the find services (DosError).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosformat.h"
#include "shortstr.h"

namespace dos {

// --- I/O result and find error ---
// The pending I/O result of the last file, directory or device call; reading clears it.
std::uint16_t IoResult();
// The error variable of FindFirst/FindNext: 0 found, else 2, 3, 5, 15 or 18.
int DosError();

// --- command tail ---
int ParamCount();
String ParamStr(int n);  // 1-based; empty beyond ParamCount

// --- drives and directories (drive numbers: 0 = A for current/select) ---
std::uint8_t GetCurrentDrive();                // 19h
std::uint8_t SelectDrive(std::uint8_t drive);  // 0Eh: gives the count of logical drives
// Drive 0 = current, 1 = A.  "C:\DOS\UTIL" form; only "C:\" when DOS fails.
String GetCurrentDir(std::uint8_t drive);
// "X:" alone selects drive X (I/O result 15 when it did not become current); a longer
// path changes the directory, and when it names a drive that drive becomes current too,
// as the run-time's change-directory call does.  Failures: I/O result 3 or 15, or
// 150 + code after a critical error the handler failed.
void ChangeDir(std::string_view path);

// --- find first / find next ---
struct SearchRec {
    std::uint8_t Attr = 0;
    std::uint32_t Time = 0;  // packed: time in the low word, date in the high word
    std::uint32_t Size = 0;
    ShortString<12> Name;
    // The search's own state, so that any number of searches stay independent.
    std::int32_t Listing = -1;  // which directory listing (layer internal)
    std::uint32_t Next = 0;     // index of the next entry to test
    std::uint8_t SearchAttr = 0;
    char Templ[11] = {};  // the mask as an 8 + 3 template
};
void FindFirst(std::string_view pattern, std::uint8_t attr, SearchRec& rec);
void FindNext(SearchRec& rec);

// The host path of the entry FindFirst or FindNext last returned into `rec`: the host's own
// names, not the 8.3 ones, for a program that hands what it found to the host (Quillane's
// list).  False when the search has ended or its directory has changed since.
bool FoundHostPath(const SearchRec& rec, std::string& path);

// --- date and time ---
// Packed dates as DOS keeps them (time in the low word, date in the high word).
DateTime UnpackTime(std::uint32_t packed);
std::uint32_t PackTime(const DateTime& dt);
void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths);
void SetTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t hundredths);

// --- critical-error vector (interrupt 24h), DOS version, Ctrl-Break ---
// A handler gets the DOS error code (low byte of DI) and answers Ignore or Fail (AL).
using CriticalErrorHandler = std::uint8_t (*)(std::uint16_t di);
CriticalErrorHandler GetCriticalErrorVector();              // 35h, vector 24h
void SetCriticalErrorVector(CriticalErrorHandler handler);  // 25h
// The run-time's own handler, in place at start: answers Fail silently.
std::uint8_t RuntimeCriticalErrorHandler(std::uint16_t di);
std::uint16_t DosVersion();  // major * 256 + minor
bool GetCBreak();            // 33h, AL=0
void SetCBreak(bool on);     // 33h, AL=1

// --- file of bytes (record size 1) ---
// Positions are 32-bit: a file reads as at most 2^32 - 1 bytes, a read at or past that ends
// the file, and a write stops there.  A write moves what the host moves and reports the count;
// where the file system can reserve blocks, a full disk refuses it before any byte changes.
// A write is on stable storage when it returns.
struct File {
    ShortString<79> Name;
    int Handle = -1;  // host descriptor while open
};
void Assign(File& f, std::string_view name);  // at most the first 79 characters
void Reset(File& f);                          // open existing for reading and writing
void Seek(File& f, std::uint32_t position);
void BlockRead(File& f, void* buffer, std::uint16_t count, std::uint16_t& moved);
void BlockWrite(File& f, const void* buffer, std::uint16_t count, std::uint16_t& moved);
void Close(File& f);
// Leaves for after the end, as ReportAtEnd does, a line with the file's name and the host's
// reason its last Reset failed ("Q.EXE: Permission denied"); nothing when it did not fail.
void ReportWhyNotOpened(const File& f);
// Whether the file open as `f` is still the one its name names: false once it was removed,
// or another file was put in its place (renamed over it), since it was opened, or when the
// name can no longer be looked up.
bool StillNamed(const File& f);

// --- text output device (the printer "LPT1") ---
struct TextFile {
    ShortString<79> Name;
    bool Open = false;
    int Handle = -1;  // host descriptor of a text file on a drive (not of a device)
};
void AssignText(TextFile& f, std::string_view name);
void Rewrite(TextFile& f);                               // create anew
void WriteText(TextFile& f, std::string_view s);         // I/O result 0, or 150 + critical code
void WriteLnText(TextFile& f, std::string_view s = {});  // s, then CR LF

// --- standard output and error, for a run without a screen ---
// Writes the bytes to standard output (handle 1) as they are, host bytes without a code
// page.  A reader that went away ends the run as that signal does (the exit procedures
// first); any other failure ends it with run-time error 101 and the host's reason.
void WriteStdOut(std::string_view bytes);
// Whether standard output is the console device, a terminal (IOCTL 4400h on handle 1),
// rather than a file or a pipe: someone reads it as it comes.
bool StdOutIsConsole();
// A line (code page 437) on standard error now, after the program's name.
void ReportNow(std::string_view line);

// --- heap, exit chain, end ---
// A block of `size` bytes, zero-filled; an exhausted heap ends with run-time error 203.
void* GetMem(std::size_t size);

// The exit-procedure chain: the head is called at the end of the program, after being
// cleared; each procedure first puts back the one it displaced, and so the chain runs on.
using ExitProcedure = void (*)();
ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure p);
int ExitCode();  // the code the program is ending with (valid inside exit procedures)

// Leaves a line (code page 437) for the user to read after the end: the layer writes the
// lines left, in order, on standard error once the exit procedures have run and the
// terminal is given back, before a run-time error's report.
void ReportAtEnd(std::string_view line);

// Ends the program with the exit code; the exit procedures run.  Never returns.
[[noreturn]] void Halt(int code);
// Ends the program with the run-time error report: the exit procedures run, the terminal
// is given back, then "Runtime error N" goes to standard error and N is the exit code.
[[noreturn]] void RunError(int code);

}  // namespace dos
