// labels: thread
// "ЗК" and "ЧК" on a live ВЕРОН survey against the simulated instrument: the
// survey converts through the calibration just written and compared, a
// calibration refused leaves the window's tables and grid as they were and
// says what the file lacks, and "ЧК" says that it read the instrument.

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/klbfile.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/models_live.h"
#include "grafon/datafloat.h"
#include "klb_support.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "survey/livesurvey.h"
#include "survey/realtime_survey_tool.h"
#include "survey/survey_support.h"
#include "survey/surveyentries.h"
#include "survey/surveysession.h"
#include "surveycalibration/calibrationbuttons.h"
#include "surveycalibration/calibrationgrid.h"
#include "surveycalibration/calibrationimage_pack.h"
#include "surveycalibration/register.h"

using namespace klbtest;
namespace fs = std::filesystem;

namespace {

// Two pressure tables keyed in degrees (20 and 80 °C at the sensor's
// temperature codes 44000 and 46000), the warmer one shifted by 20000
// codes; the instrument keeps them keyed by those codes.
std::vector<Paragraph> DegreeKeyedCalibration() {
    return {
        {"ТемператураДавления", {{20, 44000}, {80, 46000}}},
        {"Давление20.00", {{0, 500000}, {20, 700000}}},
        {"Давление80.00", {{0, 520000}, {20, 720000}}},
        {"Температура", {{-100, 29000}, {100, 31000}}},
        {"ГК", {{0, 0}, {100, 100}}},
        {"Диэлькометр", {{0, 0}, {1, 1}}},
    };
}

// The pressure of those tables at a sensor temperature code and a pressure
// code: each table's line at the code, then the line between the tables at
// the temperature code.
double DegreeKeyedPressure(double tp, double code) {
    const double cold = 20.0 * (code - 500000) / 200000;
    const double warm = 20.0 * (code - 520000) / 200000;
    return cold + (warm - cold) * (tp - 44000) / 2000;
}

class LiveCalibrationProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        surveytest::Root();
        KlbBaseFolder = dir.path();
        RegisterSurveyCalibration();
        DeviceModelName = "ВЕРОН";
    }
    void TearDown() override {
        SurveyCalibrationRead = nullptr;
        SurveyCalibrationProgram = nullptr;
    }
    // The values of a channel from sample first on (1 the first).
    std::vector<float> Values(const TREALTIME_SURVEY_TOOL& w, const char* channel,
                              unsigned long first) {
        std::vector<float> out;
        DATAFLOAT* s = FindNamedAs<DATAFLOAT>(std::string(channel) + "&" + w.PlotPlanName());
        EXPECT_NE(s, nullptr) << channel;
        for (unsigned long i = first; s && i < s->NumbElements(); ++i)
            out.push_back(DATAFLOAT::ReadValue(s->GetData(i, 1)));
        return out;
    }
    unsigned long Samples(const TREALTIME_SURVEY_TOOL& w) {
        DATAFLOAT* s = FindNamedAs<DATAFLOAT>("P,МПа&" + w.PlotPlanName());
        return s ? s->NumbElements() : 0;
    }
    // Waits until n more samples have come after the first one not yet shown.
    void WaitSamples(TREALTIME_SURVEY_TOOL& w, unsigned long from, unsigned long n) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Samples(w) >= from + n; }, 30000));
    }
    // Every sample from first on holds the pressure the degree-keyed
    // tables give for its own codes. Sample k of the instrument has the
    // temperature code 30000 + k (k / 10 °C through the file's table), the
    // sensor's temperature code 45000 + 2k and the pressure code
    // 600000 + 100k.
    void ExpectDegreeKeyedPressure(const TREALTIME_SURVEY_TOOL& w, unsigned long first) {
        const std::vector<float> p = Values(w, "P,МПа", first);
        const std::vector<float> t = Values(w, "T,C", first);
        ASSERT_EQ(p.size(), t.size());
        ASSERT_GE(p.size(), 2u);
        for (size_t i = 0; i < p.size(); ++i) {
            const double k = std::round(t[i] * 10);
            EXPECT_NEAR(t[i], k / 10, 1e-3) << "sample " << first + i;
            EXPECT_NEAR(p[i], DegreeKeyedPressure(45000 + 2 * k, 600000 + 100 * k), 1e-3)
                << "sample " << first + i << " (k " << k << ")";
        }
    }

    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> base_{KlbBaseFolder};
    testsupport::Restore<std::filesystem::path> klb_{KlbFilePath};
    testsupport::Restore<std::string> model_{DeviceModelName};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs, 300};
    testsupport::Restore<int> many_{ModbusTriesMany, 2};
    // The buttons and the grid are shown.
    testsupport::Restore<std::string> options_{CommandLineOptions, "/klb"};
};

}  // namespace

// A file of the gamma alone is refused, saying what it lacks: the grid and
// the pressures stay those of the instrument's calibration. A good file
// keyed in degrees is written, and from the next sample on the survey
// converts through the tables the instrument now holds (keyed by the
// sensor's codes), never through keys it cannot compare with its codes.
TEST_F(LiveCalibrationProgram, TheSurveyConvertsThroughTheCalibrationWritten) {
    SimulatedPort port(devsim::MakeLiveModel("veron-live"));
    const fs::path gammaOnly = dir / "gamma.klb";
    WriteKlb(gammaOnly, KlbText("ВЕРОН", {{"ГК", {{0, 0}, {50, 100}, {200, 400}}}}));
    const fs::path good = dir / "good.klb";
    WriteKlb(good, KlbText("ВЕРОН", DegreeKeyedCalibration()));
    // The window itself, the two file choices; closing asks about the samples.
    DialogScript script({[](QDialog&) {}, ChooseFile(gammaOnly, "PATHOFFILEKLB"),
                         ChooseFile(good, "PATHOFFILEKLB")},
                        {true});
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(SurveyFamily::Veron));
    ASSERT_NE(w, nullptr);
    w->show();
    WaitSamples(*w, 1, 2);
    const GridCells instrumentGrid = GridShown(w->CalibrArray);
    ASSERT_FALSE(instrumentGrid.cells.empty());
    const float before = Values(*w, "P,МПа", 1).front();
    ASSERT_GT(before, 0.0f);

    w->CALIBRPROG->click();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0], std::string(kBadCalibration) +
                                      "\nВ файле нет таблиц давления (разделов \"Давление\") и "
                                      "таблицы \"ТемператураДавления\".");
    EXPECT_EQ(GridShown(w->CalibrArray).cells, instrumentGrid.cells);
    unsigned long from = Samples(*w);
    WaitSamples(*w, from, 2);
    for (float p : Values(*w, "P,МПа", from)) EXPECT_NEAR(p, before, 1.0f);

    w->CALIBRPROG->click();
    ASSERT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(script.messages[1], ImageWrittenText(good));
    // One sample may have been measured before the write held the thread.
    from = Samples(*w) + 1;
    WaitSamples(*w, from, 3);
    ExpectDegreeKeyedPressure(*w, from);

    // "ЧК" reads the same calibration back, says so, and the survey goes on
    // converting alike.
    w->CALIBRREAD->click();
    EXPECT_EQ(script.messages.size(), 2u);
    EXPECT_EQ(w->SBRT->currentMessage().toStdString(), kImageRead);
    from = Samples(*w) + 1;
    WaitSamples(*w, from, 2);
    ExpectDegreeKeyedPressure(*w, from);
    w->close();
}

// A write the instrument stops acknowledging half-way is told; the survey
// goes on converting through the calibration the window had (the
// instrument's own), not through the file it could not write.
TEST_F(LiveCalibrationProgram, AWriteThatFailsLeavesTheConversionAsItWas) {
    SimulatedPort port(devsim::MakeLiveModel("veron-live"));
    const fs::path good = dir / "good.klb";
    WriteKlb(good, KlbText("ВЕРОН", DegreeKeyedCalibration()));
    DialogScript script({[](QDialog&) {}, ChooseFile(good, "PATHOFFILEKLB")}, {true});
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(SurveyFamily::Veron));
    ASSERT_NE(w, nullptr);
    w->show();
    WaitSamples(*w, 1, 2);
    const std::vector<float> before = Values(*w, "P,МПа", 1);
    ASSERT_GT(before.back(), 0.0f);
    port.sim().AddFault({.kind = devsim::FaultKind::NoReply,
                         .code = 0x10,
                         .firstRegister = uint16_t(0x1200 + 8 * 3),
                         .times = -1});
    w->CALIBRPROG->click();
    EXPECT_EQ(script.messages, std::vector<std::string>{kImageNotWritten});
    const unsigned long from = Samples(*w) + 1;
    WaitSamples(*w, from, 2);
    // The instrument's calibration moves the pressure by little from one
    // sample to the next; the file's would give a pressure of its own.
    for (float p : Values(*w, "P,МПа", from)) {
        EXPECT_NEAR(p, before.back(), 0.5f);
        EXPECT_GT(std::fabs(p - DegreeKeyedPressure(45000, 600000)), 0.5f);
    }
    w->close();
}
