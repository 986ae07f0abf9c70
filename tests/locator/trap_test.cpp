// The critical-error trap: the handler's answers, the merged I/O result, the restoration
// at the program's end, and the drive probe on a drive map of fixture directories.
#include <gtest/gtest.h>

#include "dos.h"
#include "drives.h"
#include "message.h"
#include "pcinternal.h"
#include "progrun.h"
#include "screen.h"
#include "settings.h"
#include "trap.h"

namespace {

std::uint8_t OtherHandler(std::uint16_t) { return dos::kAnswerIgnore; }
void OtherExit() {}

class TrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::Reset(3, pc::Adapter::Vga);
        Use(0x0616, {});
        dos::SetCriticalErrorVector(OtherHandler);
        dos::SetExitProc(OtherExit);
    }
    void TearDown() override {
        dos::SetCriticalErrorVector(nullptr);
        dos::SetExitProc(nullptr);
    }
    // DOS version and drive map (letter, host path; an empty path has no disk in it).
    static void Use(std::uint16_t version, const std::vector<std::pair<char, std::string>>& drives) {
        platform::Settings s;
        s.DosVersion = version;
        for (const auto& [letter, path] : drives) s.Drives.push_back({letter, path});
        platform::UseSettings(s);
        if (drives.empty()) return;
        std::string error;
        ASSERT_TRUE(platform::InitDrives(error)) << error;
    }
};

TEST_F(TrapTest, InstalledForTheRunAndPutBackAtTheEnd) {
    InstallCriticalErrorTrap();
    EXPECT_EQ(dos::GetCriticalErrorVector(), &CriticalErrorTrap);
    EXPECT_EQ(dos::GetExitProc(), &RestoreCriticalErrorTrap);
    // The end of the program clears the head of the chain and calls it.
    dos::SetExitProc(nullptr);
    RestoreCriticalErrorTrap();
    EXPECT_EQ(dos::GetCriticalErrorVector(), &OtherHandler);
    EXPECT_EQ(dos::GetExitProc(), &OtherExit) << "the rest of the chain runs next";
}

TEST_F(TrapTest, TrappedCodesGoIntoTheHighByteOnce) {
    InstallCriticalErrorTrap();
    dos::IoResult();
    const std::pair<std::uint16_t, int> cases[] = {{0, 13}, {2, 2}, {9, 9}, {0x3402, 2}, {0x1200, 13}};
    for (auto [di, high] : cases) {
        ArmCriticalErrorTrap();
        EXPECT_EQ(CriticalErrorTrap(di), dos::kAnswerFail) << di;
        EXPECT_EQ(CheckedIoResult() >> 8, high) << di;
        EXPECT_EQ(CheckedIoResult(), 0) << "read once, then cleared";
    }
    ArmCriticalErrorTrap();
    EXPECT_EQ(CheckedIoResult(), 0) << "nothing trapped";
    RestoreCriticalErrorTrap();
}

TEST_F(TrapTest, ArmingForgetsAnEarlierError) {
    InstallCriticalErrorTrap();
    CriticalErrorTrap(2);
    ArmCriticalErrorTrap();
    EXPECT_EQ(CheckedIoResult() >> 8, 0);
    RestoreCriticalErrorTrap();
}

TEST_F(TrapTest, DosTwoIsAnsweredWithIgnore) {
    Use(0x020B, {});
    InstallCriticalErrorTrap();
    EXPECT_EQ(CriticalErrorTrap(2), dos::kAnswerIgnore);
    EXPECT_EQ(CheckedIoResult() >> 8, 2) << "recorded all the same";
    RestoreCriticalErrorTrap();
    Use(0x0300, {});
    InstallCriticalErrorTrap();
    EXPECT_EQ(CriticalErrorTrap(2), dos::kAnswerFail);
    RestoreCriticalErrorTrap();
}

TEST_F(TrapTest, DriveProbeLeavesTheCurrentDirectoryAsItWas) {
    progtest::TempDir c;
    c.Dir("SUB/INNER");
    Use(0x0616, {{'B', ""}, {'C', c.Path().string()}});
    InitScreenBuffers(2);  // the probe's message box saves the screen in buffer 1
    InstallCriticalErrorTrap();
    dos::ChangeDir("C:\\SUB\\INNER");
    ASSERT_EQ(dos::IoResult(), 0);
    EXPECT_EQ(DriveCount(), 5) << "A to E";
    EXPECT_EQ(CurrentDriveLetter(), 'C');

    const std::pair<char, bool> cases[] = {
        {'B', false},  // no disk: a critical error
        {'D', true},   // not mapped: DOS refuses it without a critical error
        {'C', true},
        {'@', true},
    };
    for (auto [letter, accessible] : cases) {
        EXPECT_EQ(DriveAccessible(letter), accessible) << letter;
        EXPECT_EQ(dos::GetCurrentDir(0), "C:\\SUB\\INNER") << letter;
        EXPECT_EQ(CurrentDriveLetter(), 'C') << letter;
        EXPECT_EQ(dos::GetCriticalErrorVector(), &CriticalErrorTrap);
    }
    RestoreCriticalErrorTrap();
}

}  // namespace
