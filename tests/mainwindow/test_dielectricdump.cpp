// The dielectric meter's dump: record bounds, time axis, the reading through
// the meter's calibration file, and its survey window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <cmath>

#include "../common/support.h"
#include "../survey/survey_support.h"
#include "base/globals.h"
#include "base/userio.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "mainwindow/dielectricdump.h"
#include "mainwindow/dumpconverters.h"
#include "mainwindow/memoryreadout.h"
#include "survey/realtime_survey_tool.h"

namespace fs = std::filesystem;

namespace {

using surveytest::CurvePoints;
using surveytest::PlanCurve;
using surveytest::Root;

// Bytes 0-3 unused, then (reference, measuring) pairs, big-endian.
std::vector<uint8_t> Dump(const std::vector<std::pair<uint16_t, uint16_t>>& records) {
    std::vector<uint8_t> d = {0xAA, 0xBB, 0xCC, 0xDD};
    for (auto [r, m] : records)
        d.insert(d.end(), {uint8_t(r >> 8), uint8_t(r), uint8_t(m >> 8), uint8_t(m)});
    return d;
}

std::string Chapter(const std::string& name) {
    return std::string(16, '#') + name + std::string(16, '#') + "\r\n";
}

// A ".klb" as the calibration windows write it, in Windows-1251.
void WriteKlb(const fs::path& file, const std::string& utf8) {
    fs::create_directories(file.parent_path());
    testsupport::WriteFileBytes(file, grafon::ToCp1251(utf8));
}

const CalibrationPoints kThreePoints = {{1, 10}, {2, 20}, {3, 40}};

}  // namespace

TEST(DielectricDumpWalk, RecordBoundsAndTimeAxis) {
    const std::vector<uint8_t> d = Dump({{10, 5}, {20, 5}, {30, 5}, {40, 5}});  // 20 bytes
    struct Case {
        size_t length;
        size_t samples;
    };
    // The last whole group of four closes the dump and is not a record.
    const Case cases[] = {{20, 3}, {19, 2}, {17, 2}, {16, 2}, {12, 1}, {11, 0},
                          {9, 0},  {8, 0},  {5, 0},  {4, 0},  {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> part(d.begin(), d.begin() + long(c.length));
        const auto s = ParseDielectricDump(part.data(), part.size(), std::nullopt);
        ASSERT_EQ(s.size(), c.samples);
        for (size_t k = 0; k < s.size(); ++k) {
            EXPECT_FLOAT_EQ(s[k].x, float(k) / 60);
            EXPECT_EQ(s[k].reference, 10 * (k + 1));
            EXPECT_EQ(s[k].measuring, 5);
            EXPECT_FLOAT_EQ(*s[k].reading, 2.0f * float(k + 1));  // the ratio itself
        }
    }
    EXPECT_TRUE(ParseDielectricDump(nullptr, 100, std::nullopt).empty());
}

TEST(DielectricDumpWalk, ReadingThroughTheCalibration) {
    // Ratios 2.5, 4, 0.5, 3 and a measuring count of 0 (ratio 0).
    const std::vector<uint8_t> d = Dump({{5, 2}, {8, 2}, {1, 2}, {6, 2}, {7, 0}, {0, 0}});
    struct Case {
        float ratio, reading;
    };
    const Case cases[] = {{2.5f, 30}, {4, 60}, {0.5f, 5}, {3, 40}, {0, 0}};
    const auto s = ParseDielectricDump(d.data(), d.size(), kThreePoints);
    ASSERT_EQ(s.size(), std::size(cases));
    for (size_t k = 0; k < s.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(s[k].ratio, cases[k].ratio);
        ASSERT_TRUE(s[k].reading.has_value());
        EXPECT_NEAR(*s[k].reading, cases[k].reading, 1e-5f);
    }
    // Fewer than two points give no line to read along: no reading at all.
    for (const CalibrationPoints& few : {CalibrationPoints{}, CalibrationPoints{{2.5f, 7}}}) {
        const auto t = ParseDielectricDump(d.data(), d.size(), few);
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
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{1, 10}, {2, 20}, {3, 40}}));

    WriteKlb(klb, Chapter("x") + "[Давление]\r\n1 1\r\n");
    EXPECT_FALSE(ReadDielectricCalibration(klb).points.has_value());

    const fs::path missing = dir / "Колибровки" / "none.klb";
    EXPECT_EQ(ReadDielectricCalibration(missing).status, KlbReadStatus::Missing);
    EXPECT_FALSE(fs::exists(missing));
}

namespace {

struct DielectricWindow : ::testing::Test {
    testsupport::TempDir dir;
    fs::path oldBase = KlbBaseFolder;
    std::string oldModel = DeviceModelName;
    std::vector<std::string> warnings;
    void SetUp() override {
        Root();
        KlbBaseFolder = dir.path();
        DeviceModelName = "ДИЭЛЬКОМЕТР";
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            warnings.push_back(text);
        };
    }
    void TearDown() override {
        ResetIo();
        KlbBaseFolder = oldBase;
        DeviceModelName = oldModel;
        surveytest::CloseSurveyWindows("");
    }
};

TREALTIME_SURVEY_TOOL* WindowTitled(const std::string& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<TREALTIME_SURVEY_TOOL*>(w))
            if (s->windowTitle().toStdString() == title) return s;
    return nullptr;
}

}  // namespace

TEST_F(DielectricWindow, ReadOutOpensTheWindowWithReadingsThroughTheMetersFile) {
    RegisterDumpConverters();
    WriteKlb(DielectricKlbFile(12),
             Chapter("c") + "[Диэлькометр]\r\n10.000 1\r\n20.000 2\r\n40.000 3\r\n");
    MemoryReadout readout;
    readout.profile = FindReadoutProfile("ДИЭЛЬКОМЕТР");
    ASSERT_NE(readout.profile, nullptr);
    readout.status = ReadoutStatus::Complete;
    readout.deviceNumber = 12;
    readout.dump = Dump({{5, 2}, {8, 2}, {0, 0}});
    readout.announced = uint32_t(readout.dump.size());
    CommandLineOptions = "/all";  // the counter curves too
    ASSERT_TRUE(ConvertReadout("/tmp/meter record", readout));
    CommandLineOptions.clear();
    EXPECT_TRUE(warnings.empty());

    TREALTIME_SURVEY_TOOL* w = WindowTitled("/tmp/meter record");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->WindowDeviceNumber(), 12);
    EXPECT_TRUE(w->CALIBRPROG->isVisibleTo(w));
    EXPECT_FALSE(w->CALIBRPROG->isEnabled());
    EXPECT_FALSE(w->CALIBRREAD->isVisibleTo(w));
    using P = std::vector<std::pair<float, float>>;
    ASSERT_NE(PlanCurve(w->PlotPlanName(), "Показания_прибора"), nullptr);
    EXPECT_EQ(CurvePoints(PlanCurve(w->PlotPlanName(), "Показания_прибора")),
              (P{{0, 30}, {1.0f / 60, 60}}));
    ASSERT_NE(PlanCurve(w->PlotPlanName(), "Счётчик_опорный"), nullptr);
    EXPECT_EQ(CurvePoints(PlanCurve(w->PlotPlanName(), "Счётчик_опорный")),
              (P{{0, 5}, {1.0f / 60, 8}}));
    EXPECT_EQ(CurvePoints(PlanCurve(w->PlotPlanName(), "Счётчик_измерительный")),
              (P{{0, 2}, {1.0f / 60, 2}}));
}

TEST_F(DielectricWindow, WithoutACalibrationFileTheUserIsToldAndNothingIsCreated) {
    const fs::path klb = DielectricKlbFile(5);
    ConvertDielectricDump(nullptr, Dump({{3, 2}, {0, 0}}).data(), 12, "/tmp/meter 5", 5);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(klb.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(klb));
    TREALTIME_SURVEY_TOOL* w = WindowTitled("/tmp/meter 5");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(PlanCurve(w->PlotPlanName(), "Показания_прибора"), nullptr);
    EXPECT_EQ(CurvePoints(PlanCurve(w->PlotPlanName(), "Показания_прибора")),
              (std::vector<std::pair<float, float>>{{0, 1.5f}}));

    // A dump with no record: every series is deleted, the window still shows.
    warnings.clear();
    ConvertDielectricDump(nullptr, Dump({{3, 2}}).data(), 8, "/tmp/meter empty", 5);
    TREALTIME_SURVEY_TOOL* empty = WindowTitled("/tmp/meter empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(Root()->SearchAll(empty->PlotPlanName().c_str(), DATAFLOAT::kClassName, 2).empty());
}
