// The one writer of lines on standard error.  Each line begins with the program's name as
// it was invoked, so that a user who runs several tools knows who speaks, and stays one
// line that draws nothing: a setting, a path or a key script quoted in it is outside input
// and may hold line ends and terminal sequences.
#pragma once

#include <string>
#include <string_view>

namespace errline {

// The name lines begin with: the last part of the program's path (argv[0]).  Unset, lines
// carry no name.
void SetProgram(std::string_view path);
std::string_view Program();

// The text with every byte that would move, colour or clear the terminal made visible:
// bytes below 32, 127, C1 controls, and every byte that is not part of valid UTF-8, as
// \xHH (line feed, tab and Esc as \n, \t and \e).
std::string Visible(std::string_view text);

// Writes "NAME: " and the message, made visible, as one line.  It takes no memory from the
// heap, so that running out of memory can still be told.
void Write(std::string_view message);

}  // namespace errline
