// labels: memory
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "base/calibration_series.h"
#include "base/klbfile.h"
#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

const std::string kHashes(16, '#');
const std::string kDavlenie = "\xC4\xE0\xE2\xEB\xE5\xED\xE8\xE5";  // Давление

// A well-formed file to cut and damage.
std::string SampleFile() {
    std::string file;
    for (int chapter = 0; chapter < 3; ++chapter) {
        // The literal is split after the last hex escape because \xEA would otherwise swallow the
        // digits of 2026 into one oversized escape.
        file += kHashes +
                "14\xC4\xE5\xEA"
                "2026 8_6_5" +
                std::to_string(chapter) + kHashes + "\r\n";
        for (int t = 0; t < 4; ++t) {
            // Keys come out as -10, 10, 30 and 50, so the sample has a negative key and gaps to
            // interpolate across.
            file += "[" + kDavlenie + std::to_string(t * 20 - 10) + ".00]\r\n";
            for (int p = 0; p < 5; ++p)
                file += std::to_string(p * 2.5 + t) + " " + std::to_string(p * 1000) + "\r\n";
        }
        file += "[\xD2\xE5\xEC\xEF]\r\n20.000 1000\r\n40.000 2000\r\n";
    }
    return file;
}

// After any load: every listed table names a series, and conversions through
// the list either answer with a finite number or not at all.
void CheckLoaded(size_t count) {
    // The loop below indexes the list up to count, so this has to hold first. A failing ASSERT
    // leaves this helper alone; the calling test runs on.
    ASSERT_LE(count, PressureTableList.size());
    for (size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(std::isfinite(PressureTableList[i].Key));
        EXPECT_NE(FindNamedAs<DATAFLOAT>(PressureTableList[i].Name), nullptr);
    }
    // Against the undamaged sample these keys fall far outside, on the edge at -10, and between
    // tables at 15; the codes do the same around its 0 to 4000.
    for (float key : {-1e6f, -10.0f, 0.0f, 15.0f, 1e6f})
        for (float code : {-1.0f, 0.0f, 2500.0f, 1e9f})
            if (auto p = ConvertPressure2D(code, key, count)) {
                EXPECT_FALSE(std::isnan(*p));
            }
}

TEST(KlbFileRobust, DamagedFilesLoadAndSaveWithoutHarm) {
    TempDir dir;
    const fs::path file = dir / "damaged.klb";
    const std::string sample = SampleFile();
    // The fixed seed gives the same 300 inputs on each run, so a failing round can be repeated.
    std::mt19937 random(20261214);
    using namespace std::string_literals;
    // The s suffix keeps the embedded zero byte, where a plain C string would end. "abc" stands
    // apart so that \xE4 does not absorb it.
    const std::string alphabet =
        "#[]\r\n .-+0123456789e\0\xC4\xE5\xE4"
        "abc"s;

    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        switch (round % 3) {
            case 0:  // cut anywhere
                // The +1 lets the cut fall at the very end, so lengths run from empty to the whole
                // sample.
                bytes = sample.substr(0, random() % (sample.size() + 1));
                break;
            case 1: {  // damaged bytes
                bytes = sample;
                // Counting down to 0 inclusive makes 1 to 40 replacements, some of which may hit
                // the same position.
                for (int k = random() % 40; k >= 0; --k)
                    bytes[random() % bytes.size()] = alphabet[random() % alphabet.size()];
                break;
            }
            default:  // noise made of the format's own characters
                bytes.resize(random() % 4000);
                for (char& c : bytes) c = alphabet[random() % alphabet.size()];
        }
        // The round also tells the kind of input: round 7 gives 7 % 3 = 1, damaged bytes.
        SCOPED_TRACE(round);
        WriteFileBytes(file, bytes);
        size_t count = 0;
        ASSERT_TRUE(LoadCalibrationsFromKlb(file, count));
        CheckLoaded(count);
        // Saving what was read writes a file that loads again.
        ASSERT_TRUE(SaveCalibrationsToKlb(file, "saved"));
        ASSERT_TRUE(LoadCalibrationsFromKlb(file, count));
        CheckLoaded(count);
    }
    DeleteCalibrationSeries();
}

}  // namespace
