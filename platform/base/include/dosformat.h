// What DOS's numbers mean, shared by the DOS services and the DOS view of host
// directories: error numbers, critical-error codes and answers, attribute bits, and
// packed dates (time in the low word, date in the high word).
#pragma once

#include <cstdint>

namespace dos {

// --- error numbers ---
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;  // also the run-time error a walk ends with then
constexpr int kAccessDenied = 5;
constexpr int kInvalidDrive = 15;
constexpr int kNoMoreFiles = 18;
constexpr int kDiskWriteError = 101;  // a write the device did not take whole
constexpr int kCriticalBase = 150;    // I/O result 150 + critical-error code
constexpr int kWriteFault = 160;      // 150 + critical code 10
constexpr int kHeapOverflow = 203;
constexpr int kStackOverflow = 202;

// Critical-error codes as DOS numbers them (low byte of DI).
constexpr std::uint8_t kCritWriteProtect = 0;
constexpr std::uint8_t kCritNotReady = 2;
constexpr std::uint8_t kCritWriteFault = 10;
// Answers of a critical-error handler (AL).
constexpr std::uint8_t kAnswerIgnore = 0;
constexpr std::uint8_t kAnswerFail = 3;

// Attribute bits of a directory entry.
constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kHidden = 0x02;
constexpr std::uint8_t kSysFile = 0x04;
constexpr std::uint8_t kVolumeId = 0x08;
constexpr std::uint8_t kDirectory = 0x10;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kAnyFile = 0x3F;

struct DateTime {
    std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0;
};

namespace format {

DateTime Unpack(std::uint32_t packed);
std::uint32_t Pack(const DateTime& dt);

}  // namespace format

}  // namespace dos
