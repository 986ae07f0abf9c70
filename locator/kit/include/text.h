// Text helpers of the console kit: trimming, the path separator and code page 437 upper case.
#pragma once

#include <cstdint>

#include "shortstr.h"

// The text without its leading characters of code 32 or less.
String TrimLeading(String s);
// The text without its trailing characters of code 32 or less.
String TrimTrailing(String s);
// The text with "\" appended, unless it is empty or already ends in ":" or "\".
String AddBackslash(String s);
// Upper case as the locator reads keys and options: a-z, and the accented letters of
// code page 437 from 81h to A7h by their table; every other code unchanged.
std::uint8_t UpCaseChar(std::uint8_t c);
// Every character through UpCaseChar; the length stays.
String UpCaseString(String s);
