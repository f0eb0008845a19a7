// What makes a ".klb" line a point, and a calibration written and read back
// as it was: the codes of a ratio calibration keep their digits, whole codes
// keep the bytes every file written so far holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/klbread.h"
#include "common/calibration_points.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"

namespace fs = std::filesystem;

namespace {

using Points = testsupport::CalibrationPairs;
using testsupport::MakeCalibrationSeries;
using testsupport::PairsOf;
using testsupport::PairsOfSeries;

class KlbPoints : public ::testing::Test {
  protected:
    void SetUp() override {
        DeleteCalibrationSeries();
        PressureTableList.clear();
        KlbRawTemperatureFlag = 0;
    }
    void TearDown() override {
        DeleteCalibrationSeries();
        PressureTableList.clear();
        KlbRawTemperatureFlag = 0;
    }
    testsupport::TempDir dir;
};

}  // namespace

// A line is a point only when it holds two numbers and nothing else; every
// other line that is not blank is left out and named as it stands.
TEST(KlbPointLines, TwoNumbersAndNothingElse) {
    const struct {
        const char* line;
        std::optional<std::pair<float, float>> point;  // {code, value}
    } cases[] = {
        {"20.000 1000", {{1000, 20}}},
        {"0,5 1000", {{1000, 0.5f}}},
        {"1.500 0.8", {{0.8f, 1.5f}}},
        {"1,5 0,8", {{0.8f, 1.5f}}},
        {"-5.500 -12", {{-12, -5.5f}}},
        {"+25 .5", {{0.5f, 25}}},
        {"5. 7", {{7, 5}}},
        {"1e3 2E-1", {{0.2f, 1000}}},
        {"\t 3   4\t", {{4, 3}}},
        {"0.5,1000", std::nullopt},
        {"100.5,2000", std::nullopt},
        {"0,5,1000 3", std::nullopt},
        {"0.5.1 3", std::nullopt},
        {"40 15OO", std::nullopt},
        {"10 6OOOOO", std::nullopt},
        {"4O 1500", std::nullopt},
        {"0 1000 7", std::nullopt},
        {"0 1000 ;", std::nullopt},
        {"0x10 5", std::nullopt},
        {"5 0x10", std::nullopt},
        {"1 2e", std::nullopt},
        {"1 e2", std::nullopt},
        {"- 5", std::nullopt},
        {"1 -", std::nullopt},
        {"1 .", std::nullopt},
        {"1 ,", std::nullopt},
        {"inf 5", std::nullopt},
        {"1 nan", std::nullopt},
        {"1e99 5", std::nullopt},
        {"5", std::nullopt},
        {"1;2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<CalibrationPoint> point = KlbPointLine(c.line);
        ASSERT_EQ(point.has_value(), c.point.has_value());
        if (point) {
            EXPECT_EQ(point->Code, c.point->first);
            EXPECT_EQ(point->Value, c.point->second);
        }
    }
}

// A paragraph whose lines a comma or a letter O spoil: those lines give no
// point at all, and a load names each of them under its sensor.
TEST_F(KlbPoints, ALoadTakesNoSpoiltLineAndNamesEach) {
    const fs::path file = dir / "tool.klb";
    testsupport::WriteFileBytes(file, grafon::ToCp1251("################c################\r\n"
                                                       "[Давление1480ед]\r\n"
                                                       "0.000 1000\r\n"
                                                       "0.5,1000\r\n"
                                                       "100.5,2000\r\n"
                                                       "40 15OO\r\n"
                                                       "4.750 5000\r\n"
                                                       "[ГК]\r\n"
                                                       "10 6OOOOO\r\n"
                                                       "0 1000 7\r\n"
                                                       "0x10 5\r\n"
                                                       "0,5 100\r\n"));
    const std::optional<KlbFileCalibrations> read = ReadKlbCalibrations(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->taken.size(), 2u);
    EXPECT_EQ(PairsOf(read->taken[0].points), (Points{{1000, 0}, {5000, 4.75f}}));
    EXPECT_EQ(PairsOf(read->taken[1].points), (Points{{100, 0.5f}}));
    EXPECT_EQ(KlbSkippedLinesText(read->skipped),
              "Пропущены строки, не прочитанные как \"значение код\":\n"
              "Давление при коде температуры 1480: \"0.5,1000\"\n"
              "Давление при коде температуры 1480: \"100.5,2000\"\n"
              "Давление при коде температуры 1480: \"40 15OO\"\n"
              "ГК: \"10 6OOOOO\"\n"
              "ГК: \"0 1000 7\"\n"
              "ГК: \"0x10 5\"");
    EXPECT_EQ(KlbSkippedLinesText({}), "");

    // The load of the whole file takes the same points.
    size_t count = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(file, count));
    EXPECT_EQ(PairsOfSeries("Давление1480ед&KOLIBR"), (Points{{1000, 0}, {5000, 4.75f}}));
    EXPECT_EQ(PairsOfSeries("ГК&KOLIBR"), (Points{{100, 0.5f}}));
}

// A whole code is written as every file so far holds it; a code with a
// fraction with the fewest digits that read back as the same float.
TEST(KlbCodes, WholeAsBeforeFractionsWithTheirDigits) {
    const struct {
        float code;
        const char* text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1000.0f, "1000"},
        {65535.0f, "65535"},
        {16777215.0f, "16777215"},
        {-5.0f, "-5"},
        {1e10f, "10000000000"},
        {0.8f, "0.8"},
        {1.244f, "1.244"},
        {0.45f, "0.45"},
        {float(1000.0 / 3000.0), "0.33333334"},
        {2000.5f, "2000.5"},
        {-0.25f, "-0.25"},
        {1e-7f, "0.0000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KlbCodeText(c.code), c.text);
    }
}

// The bytes of a save: the whole-code series as before, the ratio series
// with its codes' digits.
TEST_F(KlbPoints, SavedBytesOfWholeAndRatioCodes) {
    MakeCalibrationSeries("Температура&KOLIBR", {{2000, 40.5f}, {1000, 20.0f}});
    MakeCalibrationSeries("Диэлькометр&KOLIBR", {{1.244f, 4.5f}, {0.8f, 1.5f}, {1.0f, 2.0f}});
    ASSERT_TRUE(SaveCalibrationsToKlb(dir / "tool", "c"));
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "tool.klb"),
              grafon::ToCp1251("################c################\r\n"
                               "[Температура]\r\n20.000 1000\r\n40.500 2000\r\n"
                               "[Диэлькометр]\r\n1.500 0.8\r\n2.000 1\r\n4.500 1.244\r\n"));
}

// Every sensor the program keeps a calibration of comes back from its file
// as it was saved: the same codes and values, float for float.
TEST_F(KlbPoints, EverySensorRoundTrips) {
    const std::vector<std::pair<std::string, Points>> series = {
        {"Температура&KOLIBR", {{1000, 20}, {2000, 40.5f}, {30123, -12.375f}}},
        {"ТемператураДавления&KOLIBR", {{1500, 25}, {1600, 50.125f}}},
        {"Давление20.00&KOLIBR", {{0, 0}, {8388607, 60.25f}, {16777215, 100}}},
        {"Давление   12345ед&KOLIBR", {{100, 0.1f}, {5217, 40}}},
        {"Давление-5.50&KOLIBR", {{200, 0.5f}, {300, 1.5f}}},
        {"ГК&KOLIBR", {{0, 0}, {70000, 12.3f}, {16777215, 999.9f}}},
        {"Резистивиметр&KOLIBR", {{500, 12.3f}, {600, 15}}},
        {"Диэлькометр&KOLIBR",
         {{float(1000.0 / 3000.0), 1}, {0.8f, 1.5f}, {1.244f, 4.5f}, {2.5f, 80}}},
        {"Вертушка&KOLIBR", {{0.5f, 0.01f}, {12, 0.35f}, {37.25f, 1.2f}}},
    };
    for (const auto& [name, points] : series) MakeCalibrationSeries(name, points);
    ASSERT_TRUE(SaveCalibrationsToKlb(dir / "tool", "c"));
    DeleteCalibrationSeries();
    size_t count = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(dir / "tool.klb", count));
    EXPECT_EQ(count, 3u);
    for (const auto& [name, points] : series) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PairsOfSeries(name), points);
    }
}

// Ratios of the two counts of the dielectric meter, as the live test takes
// them, read back as the very floats written.
TEST_F(KlbPoints, RatiosOfCountsRoundTrip) {
    std::mt19937 draw(20261217);
    std::uniform_int_distribution<uint32_t> count(1, 0xFFFFFF);
    Points points;
    for (int i = 0; i < 2000; ++i) {
        const float ratio = float(double(count(draw)) / double(count(draw)));
        points.emplace_back(ratio, float(i % 100) / 4);
    }
    MakeCalibrationSeries("Диэлькометр&KOLIBR", points);
    const Points written = PairsOfSeries("Диэлькометр&KOLIBR");
    ASSERT_TRUE(SaveCalibrationsToKlb(dir / "ratios", "c"));
    DeleteCalibrationSeries();
    size_t count0 = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(dir / "ratios.klb", count0));
    EXPECT_EQ(PairsOfSeries("Диэлькометр&KOLIBR"), written);
}
