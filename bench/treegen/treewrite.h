// The writing of a bench tree: its files, subdirectories and their fixed times, each
// counted as an entry.  A failure ends the program with the host's reason.
#pragma once

#include <cstdint>
#include <string>

// Entries made so far.
extern std::uint64_t entries;

[[noreturn]] void Fail(const std::string& what);

// A file in the directory open as `dir`, its time fixed by `serial`.
void MakeFile(int dir, const std::string& name, long serial);

// Makes the subdirectory and opens it.
int MakeSubdir(int dir, const std::string& name);

// Gives the directory open as `dir` its fixed time, once its contents are made.
void SettleDirectory(int dir);
