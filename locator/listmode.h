// Quillane's list, for scripts and pipes: the search of the results pages with no screen
// and no keys, the host path of each match written to standard output.
#pragma once

// The run of "quillane --list [--print0] [/D=DRIVES] [/M=MASKS]": the same drives, masks,
// walk and order as the results pages, one path a line (NUL-ended with --print0), "." and
// ".." left out.  Ends with exit code 0 when a path was written, 1 when none was, 2 for an
// argument the list does not take.
[[noreturn]] void ListMain();
