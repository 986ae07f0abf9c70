// Key recording: the keys a program read at the terminal, written in the key-script
// language with the pauses that matter, so that the session replays in script mode.
#pragma once

#include <cstdint>
#include <string>

namespace keyrecord {

// Starts appending to the file at `path` (created when missing); false with a one-line
// reason naming DOS_RECORD when it cannot be opened.
bool Open(const std::string& path, std::string& error);
bool Recording();

// One event of the session, `waitMs` of the clock after the point the one before it left
// off (0: at the next point the program looks for keys).
void Key(std::uint16_t word, std::uint64_t waitMs);
void ScrollLock(std::uint64_t waitMs);

// Writes what is held back and closes the file; nothing is recorded after it.  Returns a
// one-line report when some of the recording could not be written, else nothing.
std::string Close();

// The key-script text of one key word, as the parser reads it back to the same word.
std::string Token(std::uint16_t word);

}  // namespace keyrecord
