// The dielectric meter's dump: record bounds, time axis and the reading
// through the meter's calibration file.

#include <gtest/gtest.h>

#include <cmath>

#include "common/support.h"
#include "records/dielectric_fixture.h"
#include "records/dielectricdump.h"

namespace fs = std::filesystem;

using dielectrictest::Chapter;
using dielectrictest::Dump;
using dielectrictest::kThreePoints;
using dielectrictest::WriteKlb;

TEST(DielectricDumpWalk, RecordBoundsAndTimeAxis) {
    const std::vector<uint8_t> d = Dump({{10, 5}, {20, 5}, {30, 5}, {40, 5}});  // 20 bytes
    struct Case {
        size_t length;
        size_t samples;
    };
    // The last whole group of four closes the dump and is not a record.
    const Case cases[] = {{20, 3}, {19, 2}, {17, 2}, {16, 2}, {12, 1}, {11, 0},
                          {9, 0},  {8, 0},  {5, 0},  {4, 0},  {0, 0}};
    // The expected count is the number of whole groups of four less two, never below zero: 20
    // bytes hold five groups and give 3 samples, 19 hold four and give 2, 11 hold two and give
    // none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // A copy of exactly this length, so the parser sees the cut as the end of the dump.
        std::vector<uint8_t> part(d.begin(), d.begin() + long(c.length));
        const auto s = ParseDielectricDump(part, std::nullopt);
        ASSERT_EQ(s.size(), c.samples);
        for (size_t k = 0; k < s.size(); ++k) {
            // Samples are one second apart and x is in minutes, so sample 2 stands at 2/60.
            EXPECT_FLOAT_EQ(s[k].x, float(k) / 60);
            EXPECT_EQ(s[k].reference, 10 * (k + 1));
            EXPECT_EQ(s[k].measuring, 5);
            // With no calibration passed the reading is reference over measuring: 10/5 = 2, then
            // 20/5 = 4.
            EXPECT_FLOAT_EQ(*s[k].reading, 2.0f * float(k + 1));  // the ratio itself
        }
    }
    EXPECT_TRUE(ParseDielectricDump({}, std::nullopt).empty());
}

TEST(DielectricDumpWalk, ReadingThroughTheCalibration) {
    // Ratios 2.5, 4, 0.5, 3 and a measuring count of 0 (ratio 0).
    const std::vector<uint8_t> d = Dump({{5, 2}, {8, 2}, {1, 2}, {6, 2}, {7, 0}, {0, 0}});
    struct Case {
        float ratio, reading;
    };
    // Ratios 2.5, 3 and 4 read along one line (20 * ratio - 20), 0 and 0.5 along another (10 *
    // ratio), so the segment chosen matters.
    const Case cases[] = {{2.5f, 30}, {4, 60}, {0.5f, 5}, {3, 40}, {0, 0}};
    const auto s = ParseDielectricDump(d, kThreePoints);
    // The sixth pair, {0, 0}, only closes the dump, which leaves five samples for the five cases.
    ASSERT_EQ(s.size(), std::size(cases));
    for (size_t k = 0; k < s.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(s[k].ratio, cases[k].ratio);
        ASSERT_TRUE(s[k].reading.has_value());
        EXPECT_NEAR(*s[k].reading, cases[k].reading, 1e-5f);
    }
    // Fewer than two points give no line to read along: no reading at all.
    for (const CalibrationPoints& few : {CalibrationPoints{}, CalibrationPoints{{2.5f, 7}}}) {
        // An empty list differs from std::nullopt, which falls back to the ratio. The single
        // point's code equals the first sample's ratio, 2.5, and still gives no reading.
        const auto t = ParseDielectricDump(d, few);
        ASSERT_EQ(t.size(), s.size());
        for (const DielectricSample& x : t) EXPECT_FALSE(x.reading.has_value());
    }
}

TEST(DielectricCalibrationFile, LastDielectricParagraphCountsAndTheFileIsOnlyRead) {
    testsupport::TempDir dir;
    const fs::path klb = dir / "ДИЭЛЬКОМЕТР(7).klb";
    WriteKlb(klb, Chapter("1Янв2026 10_0_0") + "[Диэлькометр]\r\n1.000 1\r\n2.000 2\r\n" +
                      Chapter("2Янв2026 10_0_0") + "[Давление]\r\n5 5\r\n6 6\r\n" +
                      "[Диэлькометр]\r\nкомментарий\r\n40.000 3\r\n10.000 1\r\n20 2\r\n" +
                      "[Температура]\r\n1 1\r\n2 2\r\n");
    const DielectricCalibration c = ReadDielectricCalibration(klb);
    EXPECT_EQ(c.status, KlbReadStatus::Read);
    ASSERT_TRUE(c.points.has_value());
    std::vector<std::pair<float, float>> got;
    for (const CalibrationPoint& p : *c.points) got.emplace_back(p.Code, p.Value);
    // Each file line is value then code, so "40.000 3" becomes {3, 40}. The points come out
    // ordered by code though the file has 3, 1, 2, and the text line among them is skipped.
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{1, 10}, {2, 20}, {3, 40}}));

    WriteKlb(klb, Chapter("x") + "[Давление]\r\n1 1\r\n");
    EXPECT_FALSE(ReadDielectricCalibration(klb).points.has_value());

    // Reading a missing file must report it without creating it.
    const fs::path missing = dir / "Колибровки" / "none.klb";
    EXPECT_EQ(ReadDielectricCalibration(missing).status, KlbReadStatus::Missing);
    EXPECT_FALSE(fs::exists(missing));
}
