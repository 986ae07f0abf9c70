// Shared fixture of the DOS view tests: drive maps onto temporary trees, a recording
// critical-error handler, and finds collected into lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "dos.h"
#include "drives.h"
#include "progrun.h"
#include "settings.h"

namespace dosfs_test {

// What the critical-error handler saw, and what it answers.
struct CriticalLog {
    int calls = 0;
    std::uint16_t lastCode = 0xFFFF;
    std::uint8_t answer = dos::kAnswerFail;
};
inline CriticalLog criticalLog;

inline std::uint8_t RecordingHandler(std::uint16_t di) {
    criticalLog.calls += 1;
    criticalLog.lastCode = di;
    return criticalLog.answer;
}

struct Found {
    std::string name;
    std::uint8_t attr;
    std::uint32_t time;
    std::uint32_t size;
};

// Every entry a search returns, and the error variable it ended with.
inline std::vector<Found> FindAll(const std::string& pattern, std::uint8_t attr,
                                  int* endError = nullptr) {
    std::vector<Found> out;
    dos::SearchRec rec;
    dos::FindFirst(pattern, attr, rec);
    while (dos::DosError() == 0) {
        out.push_back(Found{rec.Name.Str(), rec.Attr, rec.Time, rec.Size});
        dos::FindNext(rec);
    }
    if (endError) *endError = dos::DosError();
    return out;
}

inline std::vector<std::string> NamesOf(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const Found& f : found) names.push_back(f.name);
    return names;
}

class DosFsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        criticalLog = CriticalLog{};
        dos::SetCriticalErrorVector(RecordingHandler);
        dos::IoResult();
    }
    void TearDown() override { dos::SetCriticalErrorVector(nullptr); }

    // Maps drives ("C" -> path) and starts the drive map; the last drive is E unless given.
    // A printer file is the default one unless `printerNamed` says DOS_LPT1 named it.
    void Map(const std::vector<std::pair<char, std::string>>& drives, char lastDrive = 'E',
             platform::PrinterKind printer = platform::PrinterKind::File,
             const std::string& printerTarget = {}, bool printerNamed = false) {
        platform::Settings s;
        for (const auto& [letter, path] : drives)
            s.Drives.push_back(platform::DriveMapping{letter, path});
        s.LastDrive = lastDrive;
        s.Printer = printer;
        s.PrinterTarget = printerTarget.empty() ? (tmp.Path() / "lpt1.out").string() : printerTarget;
        s.PrinterNamed = printerNamed;
        platform::UseSettings(s);
        std::string error;
        ASSERT_TRUE(platform::InitDrives(error)) << error;
    }
    // Drive C on the temporary tree.
    void MapC() { Map({{'C', tmp.Path().string()}}); }

    progtest::TempDir tmp;
};

}  // namespace dosfs_test
