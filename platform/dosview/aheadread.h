// The readers ahead of the walk: threads that each take the first directory of the course
// still to read, open it as a search would, beneath the drive's root and never through a
// link, make it a whole listing and put it in the store, with the subdirectories a walk
// enters right after it.
#pragma once

#include "aheadstore.h"

namespace platform {

// The readers, started at the first reading ahead; they take no signal, which stay the
// program's own.  Under `Lock`.
void StartReaders(Ahead& a);

// What a failed allocation does on this thread, for the test hook and for the walk told
// that a reader ran out.
void RunOutOfMemory();

}  // namespace platform
