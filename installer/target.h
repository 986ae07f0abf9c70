// Access to the target editor's executable: opening it, the windowed search for the marker
// text, reading and checking the 634-byte keyboard installation area that follows the
// marker, writing the area back in place, and Fatal, the one fatal-error exit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dos.h"
#include "shortstr.h"

// The installation area as stored, right after the marker's last character.
constexpr std::size_t kAreaSize = 634;
constexpr std::size_t kListSizeOffset = 0;   // 16-bit little-endian, must be 300
constexpr std::size_t kSecondaryOffset = 2;  // packed secondary key list, 300 bytes
constexpr std::size_t kOpaqueOffset = 302;   // 32 bytes the installer never interprets
constexpr std::size_t kPrimaryOffset = 334;  // packed primary key list, 300 bytes
constexpr std::uint16_t kExpectedListSize = 300;
using InstallArea = std::array<std::uint8_t, kAreaSize>;

constexpr std::string_view kAreaMarker = "DEREDO ZEVURU INSTALLATION AREA";
// The search reads the target in windows of this many bytes through one heap block.
constexpr std::uint16_t kSearchBufferSize = 65519;
// SearchBuffer's answer when the pattern does not occur.
constexpr int kNotFound = -1;

// The target's name (this module's copy) and the target opened as a file of bytes.
extern ShortString<64> TargetName;
extern dos::File TargetFile;

// Binds the file to the name and opens the existing file for reading and writing; false for
// a missing file, one that may not be written, or any other failure.
bool OpenTargetFile(std::string_view name, dos::File& file);
// Hands over the heap block of kSearchBufferSize bytes the marker search works in.
void UseSearchBuffer(std::uint8_t* block);
// The 0-based position of the first occurrence of the pattern within the first n bytes,
// or kNotFound (also for an empty pattern).
int SearchBuffer(const std::uint8_t* buffer, std::uint16_t n, std::string_view pattern);
// Searches TargetFile for the marker and copies the `count` bytes after its first
// occurrence into the destination; gives their file offset, or 0 when the marker does not
// occur.  File errors and a short area end the program through Fatal.
std::uint32_t FindInstallArea(std::string_view marker, std::uint8_t* destination, std::uint16_t count);
// Reads and checks the area; returns its offset only on success.
std::uint32_t LoadInstallArea(InstallArea& destination);
// Writes count bytes at the offset; true when all of them were written.  The area that
// LoadInstallArea found is written only while the file still holds it, marker and bytes, as
// it was read; when its write fails partway, its old bytes are put back.  A file that
// changed, or an area that could not be put back, is told to the user after the end.
bool WriteInstallArea(std::uint32_t offset, const std::uint8_t* source, std::uint16_t count);
// Screen reset, the message (cut to 80) on row 2, exit code 1.  The exit procedures run.
[[noreturn]] void Fatal(std::string_view message);
