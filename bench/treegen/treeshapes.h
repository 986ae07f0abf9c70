// The shapes of the bench trees, the same every time for the same options: a tree of
// FANOUT subdirectories per level down to DEPTH, FILES files in each directory (ROOT files in
// the top one), a share of names that need aliases; a tree shaped like a source tree (uneven
// directories of about 14 entries, short and long names mixed); chains of directories one
// inside the other; a tree shaped like a JavaScript project's installed packages; or one flat
// directory of names sharing a long prefix.
#pragma once

#include <cstdint>

// What to make, from the command line: one of flat, source, chains and packages when it is
// not -1, else the even tree of fanout, depth and files.
struct Options {
    long fanout = 10, depth = 4, files = 9, rootFiles = -1, alias = -1, flat = -1, source = -1,
         chains = -1, packages = -1;
    const char* dir = nullptr;
};

// Each makes its tree in the directory open as `top`.
void MakeLevel(int dir, const Options& o, long level, std::uint32_t where);
void MakeFlat(int dir, long n);
void MakeSource(int top, const Options& o);
void MakeChains(int top, const Options& o);
void MakePackages(int top, const Options& o);
