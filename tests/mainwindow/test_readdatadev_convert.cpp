// labels: thread
// "Чтение из прибора" on ВЕРОН and the dielectric meter, against the
// simulated instrument: the survey windows of the read-out show the values
// that the instrument's memory and calibration hold.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "../survey/survey_support.h"
#include "base/globals.h"
#include "base/klbread.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_actions.h"
#include "devsim/models_memory.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "mainwindow/zultmain.h"
#include "recorddialog/savedatsetup.h"
#include "records/veron_fixture.h"
#include "survey/realtime_survey_tool.h"

namespace fs = std::filesystem;
using P = std::vector<std::pair<float, float>>;

namespace {

class ReadAndConvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cd_ = std::make_unique<testsupport::ChangeDir>(dir_.path());
        window_ = std::make_unique<TZULTMAIN>();
        RecordDialogStartDelayMs = 0;
        // Slack for a busy machine: a try the simulator leaves unanswered
        // ends at once, as it is the port's far end.
        ModbusReplyTimeoutMs = 2000;
        CommandLineOptions = "/all";
    }
    void TearDown() override {
        surveytest::CloseSurveyWindows("");
        window_.reset();
        DeviceModelName.clear();
    }
    std::string RecordPath(const char* name) {
        return (DataFolder / "База" / "Куст" / "С1" / name).string();
    }
    // The title of a read-out's window: the instrument, its number and the
    // time its record file was written, as the file system tells it.
    static std::string Title(const char* model, int number, const std::string& record) {
        const QFileInfo file(QString::fromStdString(record + ".dev"));
        EXPECT_TRUE(file.exists()) << record;
        return "Прибор " + std::string(model) + " №" + std::to_string(number) + " от " +
               file.lastModified().toString("dd.MM.yyyy hh:mm").toStdString();
    }
    static std::vector<TREALTIME_SURVEY_TOOL*> Windows(const std::string& base) {
        return surveytest::SurveyWindows(base);
    }
    static P Curve(TREALTIME_SURVEY_TOOL* w, const std::string& caption) {
        DATAFLOAT* c = surveytest::PlanCurve(w->PlotPlanName(), caption);
        return c ? surveytest::CurvePoints(c) : P{{-1, -1}};
    }

    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChangeDir> cd_;
    std::unique_ptr<TZULTMAIN> window_;

  private:
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
    testsupport::Restore<std::string> options_{CommandLineOptions};
};

DialogScript::Step PlaceAt(const char* record) {
    return Fill({{"AREA", "Куст"}, {"BOREHOLE", "С1"}, {"RECORD", record}}, "OKBtn");
}

// A survey window of the read-out: left open, looked at afterwards.
const DialogScript::Step kSurveyWindow = [](QDialog&) {};

}  // namespace

TEST_F(ReadAndConvertTest, VeronMemoryAndCalibrationBecomeItsSurveyWindows) {
    using namespace verontest;
    std::vector<uint8_t> memory;
    AppendHeader(memory, 55);
    for (int n = 0; n < 3; ++n) {
        Record r = Numbered(n);
        r.pressureCode = 500, r.pressureTemperatureCode = uint16_t(100 + 50 * n);
        AppendRecord(memory, r);
    }
    AppendHeader(memory, 55);
    AppendRecord(memory, Numbered(3));
    std::vector<uint8_t> image = PressureImage({100, 200, 300}).Bytes();
    auto model = devsim::MakeMemoryModel("veron-memory", memory);
    // The registers hold every word's bytes the other way round.
    std::vector<uint8_t> words = image;
    for (size_t k = 0; k + 1 < words.size(); k += 2) std::swap(words[k], words[k + 1]);
    model->calibration = words;
    model->registers.DefineBytes(0x1200, words);
    SimulatedPort port(std::move(model));
    DeviceModelName = "ВЕРОН";
    DialogScript script({PlaceAt("в1"), kSurveyWindow, kSurveyWindow});
    window_->READDATADEVClick();
    EXPECT_TRUE(script.messages.empty());
    ASSERT_EQ(script.shown.size(), 3u);
    // Titled by the instrument, its number and the time of the read-out, as
    // the other records' viewers are, not by the record's path.
    EXPECT_EQ(script.shown[2], Title("ВЕРОН", 55, RecordPath("в1")) + " (2)");

    const auto windows = Windows(RecordPath("в1"));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->windowTitle().toStdString(), Title("ВЕРОН", 55, RecordPath("в1")) + " (1)");
    EXPECT_EQ(windows[0]->WindowDeviceNumber(), 55);
    const P pressure = Curve(windows[0], "P,МПа");
    ASSERT_EQ(pressure.size(), 3u);
    const float expected[] = {0.5f, 0.75f, 1.0f};  // Tp 100, 150, 200 at code 500
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(pressure[k].first, float(k) / 120);
        EXPECT_NEAR(pressure[k].second, expected[k], 1e-5f);
    }
    EXPECT_EQ(Curve(windows[1], "Nизм"), (P{{0, 4}}));
}

// Calibration pages that do not come are named to the user before the
// conversion uses their zeros; the record is written all the same.
TEST_F(ReadAndConvertTest, FailedCalibrationPagesAreNamedBeforeTheConversion) {
    using namespace verontest;
    std::vector<uint8_t> memory;
    AppendHeader(memory, 55);
    AppendRecord(memory, Numbered(0));
    std::vector<uint8_t> words = PressureImage({100, 200}).Bytes();
    for (size_t k = 0; k + 1 < words.size(); k += 2) std::swap(words[k], words[k + 1]);
    auto model = devsim::MakeMemoryModel("veron-memory", memory);
    model->registers.DefineBytes(0x1200, words);
    SimulatedPort port(std::move(model));
    for (int page : {1, 5})
        port.sim().AddFault(devsim::Fault{.kind = devsim::FaultKind::NoReply,
                                          .code = 0x03,
                                          .firstRegister = uint16_t(0x1200 + 64 * page),
                                          .times = -1});
    DeviceModelName = "ВЕРОН";
    DialogScript script({PlaceAt("в2"), kSurveyWindow});
    size_t windowsBeforeMessage = 0;
    auto told = Io().message;
    Io().message = [&](QWidget* w, const std::string& c, const std::string& t, MessageKind k) {
        windowsBeforeMessage = Windows(RecordPath("в2")).size();
        told(w, c, t, k);
    };
    window_->READDATADEVClick();
    EXPECT_EQ(script.messages,
              std::vector<std::string>{"Калибровка прочитана не полностью: страницы 2, 6 из 8 "
                                       "не прочитаны, в них нули"});
    EXPECT_EQ(windowsBeforeMessage, 0u);
    EXPECT_TRUE(fs::exists(RecordPath("в2") + ".dev"));
    EXPECT_EQ(Windows(RecordPath("в2")).size(), 1u);
}

TEST_F(ReadAndConvertTest, DielectricStreamIsReadThroughTheMetersCalibration) {
    auto model = devsim::MakeActionModel("dielectric-actions");
    model->number = 9;
    // Unused head, three records (ratios 2.5, 4, 0.5) and the closing group.
    model->memory = {0, 0, 0, 0, 0, 5, 0, 2, 0, 8, 0, 2, 0, 1, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF};
    SimulatedPort port(std::move(model), kLineFormat8N1);
    DeviceModelName = "ДИЭЛЬКОМЕТР";
    const fs::path klb = InstrumentKlbFile(KlbBaseFolder, DeviceModelName, 9);
    fs::create_directories(klb.parent_path());
    testsupport::WriteFileBytes(
        klb, grafon::ToCp1251(std::string(16, '#') + "c" + std::string(16, '#') +
                              "\r\n[Диэлькометр]\r\n10.000 1\r\n20.000 2\r\n40.000 3\r\n"));
    DialogScript script({PlaceAt("д1"), kSurveyWindow});
    window_->READDATADEVClick();
    EXPECT_TRUE(script.messages.empty());
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_EQ(script.shown[1], Title("ДИЭЛЬКОМЕТР", 9, RecordPath("д1")));

    const auto windows = Windows(RecordPath("д1"));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->WindowDeviceNumber(), 9);
    const P reading = Curve(windows[0], "Показания_прибора");
    ASSERT_EQ(reading.size(), 3u);
    const float expected[] = {30, 60, 5};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(reading[k].first, float(k) / 60);
        EXPECT_NEAR(reading[k].second, expected[k], 1e-5f);
    }
}
