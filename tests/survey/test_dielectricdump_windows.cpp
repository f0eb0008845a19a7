// The dielectric meter's survey window, made from a read-out or a dump.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <cmath>

#include "../common/support.h"
#include "../survey/survey_support.h"
#include "base/globals.h"
#include "base/userio.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "records/dielectric_fixture.h"
#include "records/dielectricdump.h"
#include "records/memoryreadout.h"
#include "survey/dumpconverters.h"
#include "survey/realtime_survey_tool.h"

namespace fs = std::filesystem;

using dielectrictest::Chapter;
using dielectrictest::Dump;
using dielectrictest::WriteKlb;
using surveytest::CurvePoints;
using surveytest::PlanCurve;
using surveytest::Root;

namespace {

// Turns the meter's counter pairs into curves of a survey window, once through a complete read-out
// with a calibration file and once by a direct conversion without one. SetUp points the
// calibration folder at a temporary directory, sets the model name and collects message texts in
// warnings, all before a conversion runs. The tests then find the window by its caption through
// WindowOf and compare its curves. The Restore members return the two globals when the fixture
// goes.
struct DielectricWindow : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> klbBase{KlbBaseFolder};
    testsupport::Restore<std::string> model{DeviceModelName};
    std::vector<std::string> warnings;
    void SetUp() override {
        Root();
        KlbBaseFolder = dir.path();
        DeviceModelName = "ДИЭЛЬКОМЕТР";
        Io().message = [this](QWidget*, const std::string&, const std::string& text, MessageKind) {
            warnings.push_back(text);
        };
    }
    // The message handler captures this, so it is taken out before the fixture it points to is
    // destroyed.
    void TearDown() override {
        ResetIo();
        surveytest::CloseSurveyWindows("");
    }
};

// The window opened for the record at path (its plans are named after it).
TREALTIME_SURVEY_TOOL* WindowOf(const std::string& path) {
    // The bracket ends the caption, so a search for "/tmp/meter 5" does not also match a window
    // named after "/tmp/meter 55".
    const std::vector<TREALTIME_SURVEY_TOOL*> windows = surveytest::SurveyWindows(path + "(");
    return windows.size() == 1 ? windows.front() : nullptr;
}

}  // namespace

TEST_F(DielectricWindow, ReadOutOpensTheWindowWithReadingsThroughTheMetersFile) {
    RegisterDumpConverters();
    // The number must equal readout.deviceNumber below, or the meter's table is not found. A row
    // holds the reading and then the counter ratio it belongs to: ratio 2 reads 20.
    WriteKlb(DielectricKlbFile(12),
             Chapter("c") + "[Диэлькометр]\r\n10.000 1\r\n20.000 2\r\n40.000 3\r\n");
    MemoryReadout readout;
    readout.profile = FindReadoutProfile("ДИЭЛЬКОМЕТР");
    ASSERT_NE(readout.profile, nullptr);
    readout.status = ReadoutStatus::Complete;
    readout.deviceNumber = 12;
    readout.dump = Dump({{5, 2}, {8, 2}, {0, 0}});
    readout.announced = uint32_t(readout.dump.size());
    {
        // The block puts the options back as soon as the conversion is over.
        testsupport::Restore options(CommandLineOptions, "/all");  // the counter curves too
        ASSERT_TRUE(ConvertReadout("/tmp/meter record", readout));
    }
    EXPECT_TRUE(warnings.empty());

    TREALTIME_SURVEY_TOOL* w = WindowOf("/tmp/meter record");
    ASSERT_NE(w, nullptr);
    // Titled by the meter and its number; a record with no file has no time.
    EXPECT_EQ(w->windowTitle().toStdString(), "Прибор ДИЭЛЬКОМЕТР №12");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->WindowDeviceNumber(), 12);
    EXPECT_TRUE(w->CALIBRPROG->isVisibleTo(w));
    EXPECT_FALSE(w->CALIBRPROG->isEnabled());
    EXPECT_FALSE(w->CALIBRREAD->isVisibleTo(w));
    using P = std::vector<std::pair<float, float>>;
    ASSERT_NE(PlanCurve(w->PlotPlanName(), "Показания_прибора"), nullptr);
    // Ratio 5/2 = 2.5 lies halfway between the rows for 2 and 3, so 20 and 40 give 30. Ratio 8/2 =
    // 4 is past the last row and follows its slope of 20 per unit: 40 + 20 = 60. The closing {0,
    // 0} pair gives no point.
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
    ConvertDielectricDump(nullptr, Dump({{3, 2}, {0, 0}}), "/tmp/meter 5", 5);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(klb.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(klb));
    TREALTIME_SURVEY_TOOL* w = WindowOf("/tmp/meter 5");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(PlanCurve(w->PlotPlanName(), "Показания_прибора"), nullptr);
    // Without a table the reading is the bare counter ratio, 3/2 = 1.5.
    EXPECT_EQ(CurvePoints(PlanCurve(w->PlotPlanName(), "Показания_прибора")),
              (std::vector<std::pair<float, float>>{{0, 1.5f}}));

    // A dump with no record: every series is deleted, the window still shows.
    warnings.clear();
    // The pair that gave 1.5 above gives no point when no {0, 0} follows it.
    ConvertDielectricDump(nullptr, Dump({{3, 2}}), "/tmp/meter empty", 5);
    TREALTIME_SURVEY_TOOL* empty = WindowOf("/tmp/meter empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(Root()->SearchAll(empty->PlotPlanName().c_str(), DATAFLOAT::kClassName, 2).empty());
}
