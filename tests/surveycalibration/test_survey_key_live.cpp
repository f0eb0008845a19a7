// The key K on the samples of a live КЕБ6 survey against the simulated
// instrument, and "ЗК" packing the files the key K wrote into the
// simulated instruments of each family without complaint.

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "base/klbfile.h"
#include "devsim/models_live.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "survey/livesurvey.h"
#include "survey/surveysession.h"
#include "survey_key_support.h"
#include "surveycalibration/calibrationbuttons.h"
#include "surveycalibration/calibrationimage_pack.h"

using namespace keytest;

namespace {

// "ЗК" with the file: the image of the file's calibration in the
// instrument, and the one message that says so.
void PackIntoInstrument(TREALTIME_SURVEY_TOOL& w, SimulatedPort& port, const fs::path& file,
                        ImageFamily family) {
    ImageCalibration c;
    ASSERT_EQ(LoadImageCalibration(file, family, c), KlbLoad::Read);
    ASSERT_EQ(CheckImageCalibration(c, family), ImageCheck::Accepted);
    DialogScript script({ChooseFile(file, "PATHOFFILEKLB")});
    w.CALIBRPROG->click();
    EXPECT_EQ(script.messages, std::vector<std::string>{ImageWrittenText(file)});
    EXPECT_EQ(port.sim().WithModel([](devsim::Model& m) { return devsim::CalibrationImageOf(m); }),
              PackCalibrationImage(c, family, devsim::kSimulatedDeviceNumber));
}

std::string Truncated(double v) {
    return std::to_string(int64_t(std::trunc(v)));
}

}  // namespace

// Labels on the samples the survey received: the table shows their means,
// the pressure and temperature paragraphs are written, and "ЗК" packs them.
TEST_F(KeyCalibrationTest, LiveKeb6SurveyCalibratedAndPacked) {
    DeviceModelName = "КЕБ6";
    // "/klb": the survey shows "ЗК".
    testsupport::Restore options(CommandLineOptions, std::string("/all /klb"));
    testsupport::Restore<int> timeout(ModbusReplyTimeoutMs, 300);
    testsupport::Restore<int> many(ModbusTriesMany, 2);
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w;
    {
        // The survey window itself is the one dialog shown; it stays open.
        DialogScript script({[](QDialog&) {}});
        w.reset(StartLiveSurvey(SurveyFamily::Keb6));
        ASSERT_NE(w, nullptr);
        w->show();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() >= 5; }, 30000));
    }
    DATAFLOAT* p = PlanSeriesNamed(*w, "P,ед.ацп");
    DATAFLOAT* tp = PlanSeriesNamed(*w, "Tp,ед.ацп");
    DATAFLOAT* t = PlanSeriesNamed(*w, "T,ед.ацп");
    ASSERT_TRUE(p && tp && t);
    ASSERT_GE(p->NumbElements(), 5u);
    auto label = [](DATAFLOAT& s, std::vector<unsigned long> elements) {
        if (!s.LinkCurrent()) s.LinkCurrent(new_LINK(std::string(s.Name()) + "&l", nullptr));
        uint32_t counter = 0;
        for (unsigned long e : elements) AddMark(s, float(s.GetIndex(e, 1)), counter, {});
    };
    auto value = [](DATAFLOAT& s, unsigned long e) {
        return double(DATAFLOAT::ReadValue(s.GetData(e, 1)));
    };
    // Pressure codes rise from sample to sample: samples 1, 2 and 4 are the
    // steps up and down of one temperature (one element each), the
    // temperature codes are averaged over samples 1 .. 4.
    label(*p, {1, 1, 2, 2, 4, 4});
    label(*tp, {1, 4});
    label(*t, {1, 2});
    const std::string down = Truncated((value(*p, 1) + value(*p, 4)) / 2);
    const std::string top = Truncated(value(*p, 2));
    const std::string key = Truncated(
        float(float(value(*tp, 1) + value(*tp, 2)) + float(value(*tp, 3) + value(*tp, 4))) / 4);
    TableTexts shown, temperatures;
    const KeyRun run =
        PressK(*w, {StepCounts("1", "2"),
                    TableStep(&shown, {{{0, 1}, "10"}, {{0, 2}, "0"}, {{1, 0}, "20"}}),
                    Fill({{"NUMBER", "1"}}, "OKBtn"), TableStep(&temperatures, {{{1, 0}, "25"}})});
    EXPECT_EQ(shown, (TableTexts{{"Давление, МПа \\ Температура, °C", ""},
                                 {"", down},
                                 {"", top},
                                 {"", ""},
                                 {"Tp", key}}));
    EXPECT_EQ(temperatures[1][1], Truncated(float(value(*t, 1) + value(*t, 2)) / 2));
    EXPECT_TRUE(run.questions.empty()) << "the press asks nothing about the file it made";
    EXPECT_TRUE(run.messages.empty());
    const fs::path file = File("КЕБ6", w->WindowDeviceNumber());
    // The step down averaged with the step up lies above the top step's
    // code: the lines go by ascending code.
    EXPECT_EQ(Text(file), Chapter("КЕБ6") + "[Давление" + key + "ед]\r\n0.000 " + top +
                              "\r\n10.000 " + down + "\r\n[ТемператураДавления]\r\n20.000 " + key +
                              "\r\n[Температура]\r\n25.000 " + temperatures[1][1] + "\r\n");
    PackIntoInstrument(*w, port, file, ImageFamily::Keb);
    {
        // The survey's samples are not saved: closing asks.
        DialogScript quit({}, {true});
        w->close();
    }
}

// The pressure files of ЛОФ3-С and ВЕРОН written by the key K go into
// their instruments as they are.
TEST_F(KeyCalibrationTest, WrittenFilesPackPerFamily) {
    struct Family {
        const char* model;
        const char* profile;
        ImageFamily family;
    };
    const Family families[] = {{"ЛОФ3-С", "lof3s-live", ImageFamily::Lof3S},
                               {"ВЕРОН", "veron-live", ImageFamily::Veron}};
    testsupport::Restore<int> timeout(ModbusReplyTimeoutMs, 300);
    testsupport::Restore<int> many(ModbusTriesMany, 2);
    for (const Family& f : families) {
        SCOPED_TRACE(f.model);
        DeviceModelName = f.model;
        SimulatedPort port(devsim::MakeLiveModel(f.profile));
        auto w = OpenWindow(f.model, 5);
        Signal(*w, "P,ед.ацп", {1000, 2000, 3000, 2010, 1010, 1100, 2100, 3100, 2110, 1110});
        Signal(*w, "Tp,ед.ацп", {9120, 8760});
        const KeyRun run = PressK(
            *w,
            {StepCounts("2", "3"),
             TableStep(
                 nullptr,
                 {{{0, 1}, "0"}, {{0, 2}, "10"}, {{0, 3}, "20"}, {{1, 0}, "20"}, {{2, 0}, "80"}})});
        EXPECT_TRUE(run.messages.empty());
        PackIntoInstrument(*w, port, File(f.model, 5), f.family);
    }
}

// "ЗК" proposes the file the key K writes for the same instrument, named by
// its whole number: №1234 is not taken for №210 (its low byte), neither
// when the file is still missing nor once the key K wrote it.
TEST_F(KeyCalibrationTest, ProgramProposesTheFileKeyKWrote) {
    DeviceModelName = "ЛОФ3-Т";
    testsupport::Restore<int> timeout(ModbusReplyTimeoutMs, 300);
    testsupport::Restore<int> many(ModbusTriesMany, 2);
    SimulatedPort port(devsim::MakeLiveModel("lof3t-live"));
    auto w = OpenWindow("ЛОФ3-Т", 0);
    // The number the poll thread read, taken by the window's redraw.
    SurveyDeviceNumber = 1234;
    w->TIMER_REDRAW_GRAPH_BOXTimer();
    ASSERT_EQ(w->WindowDeviceNumber(), 1234);
    // Another instrument's calibration under the name of the low byte.
    const fs::path other = File("ЛОФ3-Т", 1234 % 256);
    WriteText(other, Chapter("ЛОФ3-Т") + "[Температура]\r\n20.000 30000\r\n");

    // The proposal taken as it stands.
    QString device, name;
    auto proposal = [&](QDialog& d) {
        device = Edit(d, "DEVICENAME")->text();
        name = Edit(d, "KLBNAME")->text();
        Click(d, "OKBtn");
    };
    const fs::path written = File("ЛОФ3-Т", 1234);
    {
        // Before the key K: the file is missing, under its whole number.
        DialogScript script({proposal});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages,
                  std::vector<std::string>{"Нет файла калибровки " + written.string()});
    }

    Signal(*w, "P,ед.ацп", {1000, 2000, 3000, 2010, 1010, 1100, 2100, 3100, 2110, 1110});
    Signal(*w, "Tp,ед.ацп", {9120, 8760});
    Signal(*w, "T,ед.ацп", {30000});
    const KeyRun run = PressK(
        *w,
        {StepCounts("2", "3"),
         TableStep(nullptr,
                   {{{0, 1}, "0"}, {{0, 2}, "10"}, {{0, 3}, "20"}, {{1, 0}, "20"}, {{2, 0}, "80"}}),
         Fill({{"NUMBER", "1"}}, "OKBtn"), TableStep(nullptr, {{{1, 0}, "25"}})});
    EXPECT_TRUE(run.questions.empty()) << "the press asks nothing about the file it made";
    EXPECT_TRUE(run.messages.empty());
    ASSERT_TRUE(fs::exists(written));

    DialogScript script({proposal});
    w->CALIBRPROG->click();
    EXPECT_EQ(device.toStdString(), "ЛОФ3-Т");
    EXPECT_EQ(name.toStdString(), "ЛОФ3-Т(1234)");
    EXPECT_EQ(KlbFilePath, written);
    EXPECT_EQ(script.messages, std::vector<std::string>{ImageWrittenText(written)});
    ImageCalibration c;
    ASSERT_EQ(LoadImageCalibration(written, ImageFamily::Keb, c), KlbLoad::Read);
    EXPECT_EQ(port.sim().WithModel([](devsim::Model& m) { return devsim::CalibrationImageOf(m); }),
              PackCalibrationImage(c, ImageFamily::Keb, devsim::kSimulatedDeviceNumber));
    w->close();
    SurveyDeviceNumber = 0;
}
