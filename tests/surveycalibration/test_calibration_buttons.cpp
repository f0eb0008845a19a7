// labels: thread
// "ЗК" and "ЧК" of the survey window against simulated instruments: the
// image written and read back per family, what is refused before anything
// is sent, failed and damaged transfers, and ВЕРОН's live survey converting
// through the tables "ЧК" read.

#include <gtest/gtest.h>

#include <QApplication>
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
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "survey/livesurvey.h"
#include "survey/presets.h"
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

struct Family {
    const char* profile;
    const char* model;
    ImageFamily family;
};
const Family kFamilies[] = {
    {"lof3s-live", "ЛОФ3-С", ImageFamily::Lof3S}, {"lof3t-live", "ЛОФ3-Т", ImageFamily::Keb},
    {"keb6-live", "КЕБ6", ImageFamily::Keb},      {"keb7-live", "КЕБ7", ImageFamily::Keb},
    {"veron-live", "ВЕРОН", ImageFamily::Veron},
};

std::unique_ptr<TREALTIME_SURVEY_TOOL> MakeWindow(ImageFamily family, const char* model) {
    surveytest::Root();
    TREALTIME_SURVEY_TOOL* w = nullptr;
    const std::string m = model;
    if (family == ImageFamily::Veron)
        w = CreateVeronSurveyWindow("Калибровка", 0);
    else if (m == "ЛОФ3-С")
        w = CreateLof3SSurveyWindow("Калибровка", 0);
    else if (m == "ЛОФ3-Т")
        w = CreateLof3TSurveyWindow("Калибровка", 0);
    else if (m == "КЕБ7")
        w = CreateKeb7SurveyWindow("Калибровка", 0);
    else
        w = CreateKeb6SurveyWindow("Калибровка", 0);
    w->setWindowState(Qt::WindowNoState);
    w->resize(900, 600);
    w->show();
    return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
}

// The calibration a family's file holds: three temperatures (raw keys) of
// six points, and the one-dimensional tables of the family.
std::vector<Paragraph> FamilyCalibration(ImageFamily family) {
    std::vector<Paragraph> p = PressureCalibration(3, 6);
    p.push_back({"Температура", {{20, 30000}, {60, 31000}, {100, 32500}}});
    if (family == ImageFamily::Veron) {
        p.push_back({"ГК", {{0, 0}, {50, 100}, {200, 400}}});
        p.push_back({"Диэлькометр", {{1, 0.2}, {40, 0.45}, {80, 0.9}}});
    }
    return p;
}

// Request frames of one function among the bytes received.
std::vector<std::vector<uint8_t>> Frames(const std::vector<uint8_t>& bytes, uint8_t function) {
    std::vector<std::vector<uint8_t>> out;
    size_t i = 0;
    while (i + 8 <= bytes.size()) {
        const size_t size = bytes[i + 1] == 0x10 ? 9 + bytes[i + 6] : 8;
        if (i + size > bytes.size()) break;
        if (bytes[i + 1] == function)
            out.emplace_back(bytes.begin() + long(i), bytes.begin() + long(i + size));
        i += size;
    }
    return out;
}

class CalibrationButtons : public ::testing::Test {
  protected:
    void SetUp() override {
        surveytest::Root();
        KlbBaseFolder = dir.path();
        RegisterSurveyCalibration();
    }
    void TearDown() override {
        SurveyCalibrationRead = nullptr;
        SurveyCalibrationProgram = nullptr;
    }
    fs::path File(ImageFamily family) {
        const fs::path file = dir / "tool.klb";
        WriteKlb(file, KlbText("X", FamilyCalibration(family)));
        return file;
    }
    ImageCalibration Loaded(const fs::path& file, ImageFamily family) {
        ImageCalibration c;
        EXPECT_EQ(LoadImageCalibration(file, family, c), KlbLoad::Read);
        return c;
    }

    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> base_{KlbBaseFolder};
    testsupport::Restore<std::filesystem::path> klb_{KlbFilePath};
    testsupport::Restore<std::string> model_{DeviceModelName};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs, 60};
    testsupport::Restore<int> many_{ModbusTriesMany, 2};
};

}  // namespace

// "ЗК" puts the packed image into the instrument (its number refreshed from
// register 0x0001) and shows the file's grid; "ЧК" reads the same grid back
// (but the dielectric label's own spelling).
TEST_F(CalibrationButtons, WriteThenReadGiveTheSameGridPerFamily) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.model);
        DeviceModelName = f.model;
        SurveyDeviceNumber = 7;
        SimulatedPort port(devsim::MakeLiveModel(f.profile));
        auto w = MakeWindow(f.family, f.model);
        const fs::path file = File(f.family);
        DialogScript script({ChooseFile(file, "PATHOFFILEKLB")});
        // A calibration written is good news: told with the information icon,
        // under the information caption, with the file it came from.
        std::vector<MessageKind> kinds;
        Io().message = [&, told = Io().message](QWidget* parent, const std::string& caption,
                                                const std::string& text, MessageKind kind) {
            kinds.push_back(kind);
            told(parent, caption, text, kind);
        };
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{ImageWrittenText(file)});
        EXPECT_EQ(kinds, std::vector<MessageKind>{MessageKind::Information});
        EXPECT_EQ(script.messageCaptions, std::vector<std::string>{"Сообщение"});
        EXPECT_EQ(SurveyDeviceNumber.load(), devsim::kSimulatedDeviceNumber);
        const ImageCalibration c = Loaded(file, f.family);
        EXPECT_EQ(
            port.sim().WithModel([](devsim::Model& m) { return devsim::CalibrationImageOf(m); }),
            PackCalibrationImage(c, f.family, devsim::kSimulatedDeviceNumber));
        const GridCells written = GridShown(w->CalibrArray);
        EXPECT_EQ(written.cells, GridOfFile(f.family, c).cells);
        EXPECT_EQ(written.At(1, 0), f.family == ImageFamily::Veron ? "20.00, °C" : "1000, ед");

        w->CALIBRREAD->click();
        EXPECT_EQ(script.messages.size(), 1u) << script.messages.back();
        GridCells read = GridShown(w->CalibrArray);
        EXPECT_EQ(read.rows, written.rows);
        EXPECT_EQ(read.columns, written.columns);
        if (f.family == ImageFamily::Veron) {
            const int row = 6 + 2 + 9;  // m + 2, then three tables before
            EXPECT_EQ(written.At(0, row), "Диэлькометр");
            EXPECT_EQ(read.At(0, row), "Диэльклметр");
            read.cells[{0, row}] = "Диэлькометр";
            // The dielectric index is a float: 0.45 comes back unrounded.
            DATAFLOAT* d = FindNamedAs<DATAFLOAT>(w->KolibrPlanName() + "&DIELKOLIBR");
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->GetIndex(2, 1), 0.45f);
            EXPECT_EQ(read.At(2, row + 1), "0.45000");
        }
        EXPECT_EQ(read.cells, written.cells);
    }
}

// Register k holds image bytes 2k (low) and 2k + 1 (high), sent high byte
// first: bytes 8 ('T') and 9 (blank) travel as 0x20, 0x54 in register 4 of
// the first block.
TEST_F(CalibrationButtons, PairsTravelSwapped) {
    for (const Family& f : {kFamilies[0], kFamilies[4]}) {
        SCOPED_TRACE(f.model);
        DeviceModelName = f.model;
        SimulatedPort port(devsim::MakeLiveModel(f.profile));
        auto w = MakeWindow(f.family, f.model);
        DialogScript script({ChooseFile(File(f.family), "PATHOFFILEKLB")});
        w->CALIBRPROG->click();
        const auto writes = Frames(port.sim().Received(), 0x10);
        const bool veron = f.family == ImageFamily::Veron;
        ASSERT_EQ(writes.size(), veron ? 64u : 16u);
        const std::vector<uint8_t>& first = writes[0];
        EXPECT_EQ(first[2] << 8 | first[3], veron ? 0x1200 : 0x0030);
        EXPECT_EQ(first[5], veron ? 8 : 32);
        EXPECT_EQ(first[7 + 8], 0x20);
        EXPECT_EQ(first[7 + 9], 0x54);
        EXPECT_EQ(Frames(port.sim().Received(), 0x03).size(), veron ? 8u + 1 : 16u + 1)
            << "the number, then the read-back";
    }
}

// A calibration the instrument cannot hold faithfully is refused before a
// byte is sent; "Закрыть" ends the command with the last file unused; a
// file that is not there is told as missing; a model that keeps no image
// is told so by both buttons.
TEST_F(CalibrationButtons, RefusalsSendNothing) {
    struct Case {
        const char* what;
        std::vector<Paragraph> paragraphs;
        std::string message;
    };
    auto base = [] { return PressureCalibration(3, 4); };
    std::vector<Case> cases;
    cases.push_back({"seven temperatures of twenty points", PressureCalibration(7, 20),
                     "Калибровка не помещается в прибор: ей нужно 1193 байт, в приборе 1024."});
    {
        auto p = base();
        p[2].points.pop_back();
        cases.push_back(
            {"unequal point counts", p,
             std::string(kBadCalibration) + "\nВ таблицах давления разное число точек: 4 и 3."});
    }
    {
        auto p = base();
        p[1].name = "Давление2500ед";
        cases.push_back({"keys pairing the wrong temperatures", p,
                         std::string(kBadCalibration) +
                             "\nКлюч таблицы давления 2500 не равен коду 2000 точки 2 "
                             "таблицы \"ТемператураДавления\"."});
    }
    {
        auto p = base();
        p.pop_back();
        cases.push_back(
            {"no T table", p,
             std::string(kBadCalibration) + "\nВ файле нет таблицы \"ТемператураДавления\"."});
    }
    {
        auto p = base();
        p.back().points.push_back({110, 4000});
        cases.push_back({"T points not one per table", p,
                         std::string(kBadCalibration) +
                             "\nВ таблице \"ТемператураДавления\" точек 4, а таблиц давления 3: "
                             "нужно по одной точке на таблицу."});
    }
    DeviceModelName = "ЛОФ3-С";
    SimulatedPort port(devsim::MakeLiveModel("lof3s-live"));
    auto w = MakeWindow(ImageFamily::Lof3S, "ЛОФ3-С");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "refused.klb";
        WriteKlb(file, KlbText("ЛОФ3-С", c.paragraphs));
        port.sim().ClearReceived();
        DialogScript script({ChooseFile(file, "PATHOFFILEKLB")});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(port.sim().Received().empty());
    }
    // "Закрыть" after a good file was chosen before.
    WriteKlb(dir / "good.klb", KlbText("ЛОФ3-С", base()));
    KlbFilePath = dir / "good.klb";
    port.sim().ClearReceived();
    {
        DialogScript script({Press("CancelBtn")});
        w->CALIBRPROG->click();
        EXPECT_TRUE(script.messages.empty());
        EXPECT_TRUE(port.sim().Received().empty());
    }
    {
        const fs::path missing = dir / "нет.klb";
        DialogScript script({ChooseFile(missing, "PATHOFFILEKLB")});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages,
                  std::vector<std::string>{"Нет файла калибровки " + missing.string()});
        EXPECT_TRUE(port.sim().Received().empty());
    }
    // The window of a model that keeps no calibration in its memory says so,
    // whatever device the main window has chosen since.
    std::unique_ptr<TREALTIME_SURVEY_TOOL> meter(CreateDielectricSurveyWindow("Калибровка"));
    ASSERT_NE(meter, nullptr);
    DeviceModelName = "ЛОФ3-С";
    port.sim().ClearReceived();
    DialogScript script;
    meter->CALIBRPROG->click();
    meter->CALIBRREAD->click();
    EXPECT_EQ(script.messages,
              std::vector<std::string>(2, "Прибор \"ДИЭЛЬКОМЕТР\" не хранит калибровку в памяти"));
    EXPECT_TRUE(port.sim().Received().empty());
}

// Lines of the file that are no points (a letter O in a code, two numbers
// joined by a comma, a third field) are named before anything is sent: in
// the refusal of a calibration they leave short, or in a question before a
// calibration without them goes into the instrument ("Нет" sends nothing).
TEST_F(CalibrationButtons, LinesThatAreNoPointsAreNamedBeforeAnythingIsSent) {
    DeviceModelName = "КЕБ6";
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    auto w = MakeWindow(ImageFamily::Keb, "КЕБ6");
    const std::string head = "Пропущены строки, не прочитанные как \"значение код\":\n";
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };

    // One pressure code with a letter O: its table is a point short.
    const fs::path refused = dir / "refused.klb";
    WriteKlb(refused, replaced(KlbText("КЕБ6", PressureCalibration(3, 4)), "5.000 12100\r\n",
                               "5.000 121OO\r\n"));
    {
        port.sim().ClearReceived();
        DialogScript script({ChooseFile(refused, "PATHOFFILEKLB")});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{
                                       std::string(kBadCalibration) +
                                       "\nВ таблицах давления разное число точек: 4 и 3.\n" + head +
                                       "Давление при коде температуры 2000: \"5.000 121OO\""});
        EXPECT_TRUE(port.sim().Received().empty());
    }

    // Spoilt temperature lines beside the good ones: the calibration stands
    // without them, and the user decides.
    const fs::path file = dir / "spoilt.klb";
    WriteKlb(file,
             replaced(KlbText("КЕБ6", FamilyCalibration(ImageFamily::Keb)), "[Температура]\r\n",
                      "[Температура]\r\n40 3O500\r\n0.5,31000\r\n80 32000 7\r\n"));
    const std::string question = "Предупреждение: Файл калибровки " + file.string() + "\n" + head +
                                 "Температура: \"40 3O500\"\nТемпература: \"0.5,31000\"\n"
                                 "Температура: \"80 32000 7\"\n"
                                 "Записать калибровку в прибор без этих строк ?";
    const std::vector<uint8_t> before =
        port.sim().WithModel([](devsim::Model& m) { return devsim::CalibrationImageOf(m); });
    {
        port.sim().ClearReceived();
        DialogScript script({ChooseFile(file, "PATHOFFILEKLB")}, {false});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.questions, std::vector<std::string>{question});
        EXPECT_TRUE(script.messages.empty());
        EXPECT_TRUE(port.sim().Received().empty());
    }
    {
        DialogScript script({ChooseFile(file, "PATHOFFILEKLB")}, {true});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.questions, std::vector<std::string>{question});
        EXPECT_EQ(script.messages, std::vector<std::string>{ImageWrittenText(file)});
    }
    const ImageCalibration c = Loaded(file, ImageFamily::Keb);
    ASSERT_TRUE(c.kebT);
    EXPECT_EQ(c.kebT->size(), 3u);
    const std::vector<uint8_t> written =
        port.sim().WithModel([](devsim::Model& m) { return devsim::CalibrationImageOf(m); });
    EXPECT_NE(written, before);
    EXPECT_EQ(written, PackCalibrationImage(c, ImageFamily::Keb, devsim::kSimulatedDeviceNumber));
}

// A write block the instrument never acknowledges ends the write there; a
// block that reads back damaged fails the comparison. Both empty the grid.
TEST_F(CalibrationButtons, FailedAndDamagedTransfers) {
    DeviceModelName = "КЕБ6";
    {
        SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
        port.sim().AddFault({.kind = devsim::FaultKind::NoReply,
                             .code = 0x10,
                             .firstRegister = uint16_t(0x0030 + 32 * 2),
                             .times = -1});
        auto w = MakeWindow(ImageFamily::Keb, "КЕБ6");
        DialogScript script({ChooseFile(File(ImageFamily::Keb), "PATHOFFILEKLB")});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{kImageNotWritten});
        // Blocks 0 and 1, then the failing block's tries; no block after it.
        const auto writes = Frames(port.sim().Received(), 0x10);
        ASSERT_EQ(writes.size(), 2u + size_t(ModbusTriesMany));
        EXPECT_EQ(writes.back()[2] << 8 | writes.back()[3], 0x0030 + 32 * 2);
        EXPECT_TRUE(GridShown(w->CalibrArray).cells.empty());
    }
    {
        auto model = devsim::MakeLiveModel("keb6-live");
        model->damagedImageBlock = uint16_t(0x0030 + 32 * 3);
        SimulatedPort port(std::move(model));
        auto w = MakeWindow(ImageFamily::Keb, "КЕБ6");
        DialogScript script({ChooseFile(File(ImageFamily::Keb), "PATHOFFILEKLB")});
        w->CALIBRPROG->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{kImageNotWritten});
        EXPECT_EQ(Frames(port.sim().Received(), 0x10).size(), 16u);
        EXPECT_TRUE(GridShown(w->CalibrArray).cells.empty());
    }
}

// "ЧК" of images the readers refuse, in every family: an image without a
// table says the instrument holds no calibration, any other is a wrong
// calibration; a silent instrument is told as such.
TEST_F(CalibrationButtons, ReadRefusals) {
    auto image = [](const std::string& text) {
        std::vector<uint8_t> bytes(1024, 0);
        std::copy(text.begin(), text.end(), bytes.begin());
        return bytes;
    };
    const std::vector<uint8_t> zeros = image("");
    const std::vector<uint8_t> pressureFirst = image("        F       ET       E");
    const std::vector<uint8_t> noPressure = image("        T       E");
    struct Case {
        Family family;
        std::vector<uint8_t> image;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {kFamilies[0], zeros, {kNoImageCalibration}},
        {kFamilies[0], noPressure, {kBadCalibration}},
        {kFamilies[2], zeros, {kNoImageCalibration}},
        {kFamilies[2], noPressure, {kBadCalibration}},
        {kFamilies[4], zeros, {kNoImageCalibration}},
        {kFamilies[4], pressureFirst, {kBadCalibration}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family.model);
        DeviceModelName = c.family.model;
        auto model = devsim::MakeLiveModel(c.family.profile);
        devsim::SetCalibrationImage(*model, c.image);
        SimulatedPort port(std::move(model));
        auto w = MakeWindow(c.family.family, c.family.model);
        DialogScript script;
        w->CALIBRREAD->click();
        EXPECT_EQ(script.messages, c.messages);
        EXPECT_TRUE(GridShown(w->CalibrArray).cells.empty());
    }
    DeviceModelName = "КЕБ7";
    SimulatedPort port(devsim::MakeLiveModel("keb7-live"));
    port.sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 0x03, .times = -1});
    auto w = MakeWindow(ImageFamily::Keb, "КЕБ7");
    DialogScript script;
    w->CALIBRREAD->click();
    EXPECT_EQ(script.messages, std::vector<std::string>{kImageNotRead});
}

// A live ВЕРОН survey reads the instrument's calibration first and converts
// its pressure and temperature through it.
TEST_F(CalibrationButtons, VeronLiveSurveyConvertsThroughTheTablesRead) {
    DeviceModelName = "ВЕРОН";
    std::vector<Paragraph> p = {
        {"ТемператураДавления", {{20, 44000}, {80, 46000}}},
        {"Давление44000ед", {{0, 500000}, {20, 700000}}},
        {"Давление46000ед", {{0, 500000}, {20, 700000}}},
        {"Температура", {{-100, 29000}, {100, 31000}}},
        {"ГК", {{0, 0}, {100, 100}}},
        {"Диэлькометр", {{0, 0}, {1, 1}}},
    };
    WriteKlb(dir / "veron.klb", KlbText("ВЕРОН", p));
    ImageCalibration c = Loaded(dir / "veron.klb", ImageFamily::Veron);
    ASSERT_EQ(CheckImageCalibration(c, ImageFamily::Veron), ImageCheck::Accepted);
    auto model = devsim::MakeLiveModel("veron-live");
    devsim::SetCalibrationImage(*model, PackCalibrationImage(c, ImageFamily::Veron, 5));
    testsupport::Restore<int> timeout(ModbusReplyTimeoutMs, 300);
    SimulatedPort port(std::move(model));
    // The survey window itself is the one dialog shown; it stays open until
    // closed, which asks about its unsaved samples.
    DialogScript script({[](QDialog&) {}}, {true});
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(SurveyFamily::Veron));
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_TRUE(script.messages.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() >= 2; }, 20000));
    DATAFLOAT* pressure = FindNamedAs<DATAFLOAT>("P,МПа&" + w->PlotPlanName());
    DATAFLOAT* temperature = FindNamedAs<DATAFLOAT>("T,C&" + w->PlotPlanName());
    ASSERT_NE(pressure, nullptr);
    ASSERT_NE(temperature, nullptr);
    ASSERT_GE(temperature->NumbElements(), 2u);
    ASSERT_GE(pressure->NumbElements(), 2u);
    // Sample k: T code 30000 + k gives k / 10 °C; P code 600000 + 100 k
    // gives 10 + k / 100 MPa.
    for (unsigned long i = 1; i < temperature->NumbElements(); ++i) {
        const float t = DATAFLOAT::ReadValue(temperature->GetData(i, 1));
        const float k = std::round(t * 10);
        EXPECT_GE(k, 1.0f);
        EXPECT_NEAR(t, k / 10, 1e-3);
    }
    for (unsigned long i = 1; i < pressure->NumbElements(); ++i) {
        const float v = DATAFLOAT::ReadValue(pressure->GetData(i, 1));
        EXPECT_GT(v, 10.0f);
        EXPECT_LT(v, 11.0f);
    }
    w->close();
}

// The simulated ВЕРОН as it comes holds the calibration its memory model
// holds: the live survey starts without a complaint and shows P, T and the
// dielectric index converted through it.
TEST_F(CalibrationButtons, VeronLiveSurveyStartsWithTheInstrumentsCalibration) {
    DeviceModelName = "ВЕРОН";
    testsupport::Restore<int> timeout(ModbusReplyTimeoutMs, 300);
    SimulatedPort port(devsim::MakeLiveModel("veron-live"));
    // Closing asks about the unsaved samples.
    DialogScript script({[](QDialog&) {}}, {true});
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(SurveyFamily::Veron));
    ASSERT_NE(w, nullptr);
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() >= 2; }, 20000));
    EXPECT_TRUE(script.messages.empty()) << script.messages.front();
    auto values = [&](const char* channel) {
        std::vector<float> out;
        DATAFLOAT* s = FindNamedAs<DATAFLOAT>(std::string(channel) + "&" + w->PlotPlanName());
        EXPECT_NE(s, nullptr) << channel;
        for (unsigned long i = 1; s && i < s->NumbElements(); ++i)
            out.push_back(DATAFLOAT::ReadValue(s->GetData(i, 1)));
        EXPECT_GE(out.size(), 2u) << channel;
        return out;
    };
    // Sample k: T code 30000 + k on the table 16000 + 240 per °C; the
    // pressure and the dielectric index inside their tables' ranges.
    const std::vector<float> t = values("T,C");
    for (size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(t[i], float(14000 + i + 1) / 240, 1e-3) << "sample " << i + 1;
    for (float p : values("P,МПа")) {
        EXPECT_GT(p, 0.0f);
        EXPECT_LT(p, 40.0f);
    }
    for (float d : values("Диэлькометр")) {
        EXPECT_GT(d, 2.0f);
        EXPECT_LT(d, 80.0f);
    }
    w->close();
}
