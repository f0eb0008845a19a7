// labels: memory
// Damaged "setup.ini" files: random bytes, cut files, heads without lines
// and texts that are no numbers load what reads and never crash.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/globals.h"
#include "common/support.h"
#include "programming/setupdevice.h"
#include "programming/setupprograms.h"

namespace {

std::string ValidProgram(const std::string& name) {
    std::string s = std::string(16, '#') + name + std::string(16, '#') + "\r\n";
    for (int i = 1; i <= 8; ++i) {
        for (int k = 1; k <= 4; ++k)
            s += "[\xcf\xe5\xf0\xe8\xee\xe4" + std::to_string(i) + "_" + std::to_string(k) +
                 "]\r\n" + std::to_string(i * k) + "\r\n";
        s += "[\xc8\xed\xf2\xe5\xf0\xe2\xe0\xeb" + std::to_string(i) + "]\r\n1:2:3\r\n";
    }
    return s;
}

TEST(SetupProgramsRandom, DamagedFilesLoadWhatReads) {
    testsupport::TempDir dir;
    testsupport::Restore setupIni(SetupIniFolder, dir.path());
    DeviceModelName = "КЕБ3";
    DeviceMemorySize = 2162688;
    DeviceRecordSize = 8;
    std::mt19937 random(20261214);
    const std::string valid = ValidProgram("P");
    const std::string alphabet = "#[]:\r\n 0123456789-abc\xcf\xe5\xf0\xe8\xee\xe4_";
    TSETUPDEVICE d;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        switch (round % 4) {
            case 0:  // a valid program cut anywhere
                bytes = valid.substr(0, random() % (valid.size() + 1));
                break;
            case 1: {  // a valid program with bytes changed
                bytes = valid;
                for (int n = 0; n < 20; ++n) bytes[random() % bytes.size()] = char(random());
                break;
            }
            case 2:  // random bytes
                bytes.resize(random() % 2000);
                for (char& c : bytes) c = char(random());
                break;
            case 3:  // heads, colons and numbers in any order
                bytes = std::string(16, '#') + "P" + std::string(16, '#') + "\r\n";
                for (int n = int(random() % 400); n > 0; --n)
                    bytes += alphabet[random() % alphabet.size()];
                break;
        }
        testsupport::WriteFileBytes(dir.path() / "setup.ini", bytes);
        SCOPED_TRACE(round);
        SetupProgramNames(dir.path());
        ScheduleGridTexts texts{};
        LoadSetupProgram(dir.path(), "P", texts);
        d.SetGridTexts(texts);
        RecalcSchedule();
        for (int i = 0; i < kScheduleIntervals; ++i) {
            EXPECT_FALSE(d.SB[i]->text().isEmpty());
        }
    }
    // The whole valid program still loads.
    testsupport::WriteFileBytes(dir.path() / "setup.ini", valid);
    ScheduleGridTexts texts{};
    ASSERT_TRUE(LoadSetupProgram(dir.path(), "P", texts));
    EXPECT_EQ(texts[7].TU, "32");
    EXPECT_EQ(texts[7].S, "3");
    SetupIniFolder.clear();
    DeviceModelName.clear();
}

}  // namespace
