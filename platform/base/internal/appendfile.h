// Files a setting names for the layer to append to (the screen snapshots, the key
// recording), opened without waiting for anything: a FIFO that nothing reads is a fault of
// the setting, where a plain open would wait for a reader for good.
#pragma once

#include <string>
#include <string_view>

namespace appendfile {

// Opens `path` for appending, created when missing; a FIFO must have its reader already.
// Writes then wait for a slow reader as they would on any file.  A descriptor, or -1 with
// "VARIABLE: cannot open PATH: reason" in `error`, when it cannot be opened.
int Open(std::string_view variable, const std::string& path, std::string& error);

}  // namespace appendfile
