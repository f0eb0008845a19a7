// links: orvik_mainwindow
// "Проверка и калибровка ТЕВО-42А" against the simulated tool: the nine
// exchanges of a poll and what their replies show, the table read at opening
// with its gamma, dielectric and resistivity records, the means over the
// replies that came, the captures, and the table written in its order or
// refused; a silent tool told once per outage, and the value legends
// legible on their strips.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/statusline.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "grafon/datafloat.h"
#include "grafon/pencil.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "livetest/gaugepoll.h"
#include "livetest/liveplot.h"
#include "livetest/testtev42a.h"
#include "programming/scheduledialog.h"
#include "records/dielectricdump.h"
#include "setupwindows_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

class MultiSensorWindow : public ::testing::Test {
  protected:
    void SetUp() override { DeleteCalibrationSeries(); }
    void TearDown() override {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    void Open(std::function<void(devsim::ByteMemoryModel&)> set = {}) {
        auto tool = devsim::MakeByteMemoryModel("tevo42-live");
        if (set) set(*tool);
        port = std::make_unique<SimulatedPort>(std::move(tool), kLineFormat8N1);
        PortClose();
        DeviceModelName = "ТЕВО-42";
        window = std::make_unique<TRTPTEV42A>();
        window->show();
        window->TIMEPRT->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    }
    devsim::ByteMemoryModel& Tool() {
        return *port->sim().WithModel(
            [](devsim::Model& m) { return static_cast<devsim::ByteMemoryModel*>(&m); });
    }
    void Tick() {
        const uint32_t before = window->TicksApplied();
        window->TIMEPRTTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > before; }, 60000));
    }
    std::string Text(const QLabel* label) const { return label->text().toStdString(); }
    size_t PointsOf(const char* curve) const {
        return window->Plot()->Series(curve)->NumbElements() - 1;
    }
    static void MakeSeries(const std::string& name, std::vector<std::pair<float, float>> points) {
        DATAFLOAT* s = new_DATAFLOAT(name, 0, nullptr);
        for (auto [code, value] : points) s->SetData(&value, code);
        s->Sorting(nullptr);
    }

    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TRTPTEV42A> window;
};

TEST_F(MultiSensorWindow, OnePollDecodesEveryChannel) {
    Open([](devsim::ByteMemoryModel& m) {
        m.clockBcd = {0x45, 0x30, 0x13, 0x99, 0x25, 0x12, 0x07};
        m.voltage.codes = {123};
        m.locatorCode.codes = {0xFFFE};
        m.resistivity.codes = {10000};
        m.referenceCount.codes = {65536};
        m.measuredCount.codes = {8388608};
        m.gamma.codes = {70000};
    });
    EXPECT_EQ(window->windowTitle().toStdString(), "Проверка и калибровка ТЕВО-42А");
    // The opening read the number and the table: its resistivity record
    // (L 10: (500, 123), (600, 150)) in tenths.
    EXPECT_EQ(DeviceNumber.load(), 42);
    const CalibrationPoints rez = CalibrationPointsOf("Резистивиметр&KOLIBR");
    ASSERT_EQ(rez.size(), 2u);
    EXPECT_EQ(rez[0].Code, 500);
    EXPECT_FLOAT_EQ(rez[0].Value, 12.3f);
    EXPECT_FLOAT_EQ(rez[1].Value, 15.0f);
    EXPECT_EQ(CalibrationPointsOf("ГК&KOLIBR").size(), 2u);
    EXPECT_EQ(CalibrationPointsOf("Диэлькометр&KOLIBR").size(), 2u);

    port->sim().ClearReceived();
    Tick();
    EXPECT_EQ(port->sim().Received(), (Bytes{116, 19, 1, 6, 5, 26, 27, 12, 7}));
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
    const struct {
        QLabel* field;
        const char* text;
    } shown[] = {
        {window->DATATIMEVIS, "   13ч:30м:45с    25/12/2007г"},
        {window->VALU, "12.3"},
        {window->VALLOC, "-2"},
        {window->VALREZ, "10000"},
        {window->VALDOP, "65536"},
        {window->VALMES, "8388608"},
        {window->VALGK, "70000"},
        {window->VALT, "1500"},
        {window->VALP, "20000"},
        {window->VALTP, "1600"},
        {window->PHT, "50.000"},
        {window->PHGK, "70.000"},
        // The ratio 128 through the dielectric table (0, 0), (2, 10).
        {window->PHMES, "640.000"},
        // No table for the pressure-sensor temperature, none for the pressure.
        {window->PHTP, ""},
        {window->PHP, ""},
    };
    for (const auto& s : shown) EXPECT_EQ(Text(s.field), s.text) << s.field->objectName().data();
    DATAFLOAT* loc = window->Plot()->Series("LOC");
    ASSERT_EQ(loc->NumbElements(), 2u);
    EXPECT_EQ(DATAFLOAT::ReadValue(loc->GetData(1ul, 1)), -2.0f);
    EXPECT_EQ(DATAFLOAT::ReadValue(window->Plot()->Series("GK")->GetData(1ul, 1)), 70000.0f);
    // Pulses counted, not the codes of an ADC.
    EXPECT_EQ(window->Plot()->Series("GK")->LegParam().TITLEO, "ГК, имп");
}

TEST_F(MultiSensorWindow, TheTickIsTheTimeInSeconds) {
    Open();
    for (int k = 0; k < 89; ++k) window->PollSession()->Tick();
    window->TIMEPRTTimer();
    DATAFLOAT* time = window->Plot()->Series("TIME");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->ApplyPollEvents();
            return *time->MaxIndex() == 1.5f;
        },
        60000));
}

TEST_F(MultiSensorWindow, MeansAndMissingReadings) {
    Open([](devsim::ByteMemoryModel& m) {
        m.temperature.codes = {100, 101, 102, 104, 500};
        m.referenceCount.codes = {5000, 5000, 5000, 5000, 0};
    });
    window->STARTSTOP->click();
    for (int k = 0; k < 4; ++k) Tick();
    EXPECT_EQ(Text(window->ACCNUM), "4");
    EXPECT_EQ(Text(window->MIDVALT), "102");  // 101.75
    EXPECT_EQ(Text(window->MIDVALDOP), "5000");
    EXPECT_FALSE(window->PHMES->text().isEmpty());
    // A short 27 and a missing 6: "Ошибка", no point, no share in the means.
    port->sim().AddFault({devsim::FaultKind::ShortReply, 27, {}, 0, 1, 5});
    port->sim().AddFault({devsim::FaultKind::NoReply, 6});
    Tick();
    for (QLabel* field : {window->VALREZ, window->VALDOP, window->VALMES, window->VALT})
        EXPECT_EQ(Text(field), "Ошибка");
    EXPECT_EQ(Text(window->ACCNUM), "5");
    EXPECT_EQ(Text(window->MIDVALT), "102");
    EXPECT_EQ(Text(window->MIDVALDOP), "5000");
    EXPECT_EQ(PointsOf("D1"), 4u);
    EXPECT_EQ(PointsOf("T"), 4u);
    EXPECT_EQ(PointsOf("P"), 5u);
    // A reference count of 0 gives no ratio: nothing converted.
    Tick();
    EXPECT_EQ(Text(window->VALDOP), "0");
    EXPECT_TRUE(window->PHMES->text().isEmpty());
    // "Стоп" keeps the means on view.
    window->STARTSTOP->click();
    EXPECT_EQ(window->STARTSTOP->text(), "Старт");
    Tick();
    EXPECT_EQ(Text(window->ACCNUM), "6");
}

// A tool that stops answering is told once in the status line, not at every
// tick: a text shown over it during the outage stays. Its answers back, the
// line names the tool again, and the next outage is told anew.
TEST_F(MultiSensorWindow, ASilentToolIsToldOncePerOutage) {
    Open();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
    QSignalSpy shown(window->SBTESTDEV, &QStatusBar::messageChanged);
    const auto silence = [&] {
        // The pressure sensor's temperature is the link's reply.
        port->sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 7, .times = -1});
    };
    silence();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Нет связи с прибором");
    EXPECT_EQ(Text(window->VALTP), "Ошибка");
    window->SBTESTDEV->showMessage("Таблица записана");
    Tick();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Таблица записана");
    port->sim().ClearFaults();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
    silence();
    Tick();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Нет связи с прибором");
    std::vector<QString> texts;
    for (const QList<QVariant>& args : shown) texts.push_back(args.at(0).toString());
    EXPECT_EQ(texts, (std::vector<QString>{"Нет связи с прибором", "Таблица записана",
                                           "Опрос каналов прибора №42", "Нет связи с прибором"}));
}

// The value legends are drawn in their curves' colours on their strips; a
// light colour (white, cyan, yellow) gets a strip it reads on, the curve
// keeps its colour.
TEST_F(MultiSensorWindow, ValueLegendsReadOnTheirStrips) {
    Open();
    const auto luminance = [](int colour) {
        const auto channel = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour & 0xFF) + 0.7152 * channel(colour >> 8 & 0xFF) +
               0.0722 * channel(colour >> 16 & 0xFF);
    };
    const struct {
        const char* curve;
        int colour;
    } curves[] = {{"T", 0x0000FF},  {"P", 0xFF0000},  {"TP", 0x000000},  {"LOC", 0x00FFF0},
                  {"D1", 0xF0FF00}, {"D2", 0xF0FFF0}, {"GK", 0xF0FF00}, {"REZ", 0xF0FFF0}};
    for (const auto& c : curves) {
        SCOPED_TRACE(c.curve);
        DATAFLOAT* s = window->Plot()->Series(c.curve);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->PencilCurrent()->COLOR, c.colour);
        const double text = luminance(c.colour), strip = luminance(s->LegParam().BGCOLORO);
        EXPECT_GE((std::max(text, strip) + 0.05) / (std::min(text, strip) + 0.05), 2.0);
    }
    EXPECT_EQ(window->Plot()->Series("T")->LegParam().BGCOLORO, 0xC8C8C8);
}

TEST_F(MultiSensorWindow, CapturesPoints) {
    Open();
    DeleteCalibrationSeries();
    window->MIDVALMES->setText("4000");
    window->MIDVALDOP->setText("5000");
    window->PHVALMES->setText("1.5");
    window->ADDMES->click();
    const CalibrationPoints d = CalibrationPointsOf("Диэлькометр&KOLIBR");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].Code, 0.8f);
    EXPECT_FLOAT_EQ(d[0].Value, 1.5f);
    {
        // No reference count: no ratio, nothing captured.
        DialogScript user;
        window->MIDVALDOP->setText("0");
        window->ADDMES->click();
        EXPECT_EQ(user.messages.size(), 1u);
    }
    EXPECT_EQ(CalibrationPointsOf("Диэлькометр&KOLIBR").size(), 1u);

    // The pressure rows: start 10, step 2.5.
    {
        DialogScript user({Fill({{"BEGPRESS", "10"}, {"STEPPRESS", "2.5"}}, "OKBtn")});
        window->Panel1ContextPopup();
    }
    EXPECT_EQ(window->PHVALP->text(), "10.000");
    window->PHVALTP->setText("20");
    for (const char* mean : {"1000", "2000", "3000"}) {
        window->MIDVALP->setText(mean);
        window->ADDP->click();
    }
    EXPECT_EQ(window->PHVALP->text(), "17.500");
    const CalibrationPoints p = CalibrationPointsOf("Давление20&KOLIBR");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FLOAT_EQ(p[0].Value, 10.0f);
    EXPECT_FLOAT_EQ(p[1].Value, 12.5f);
    EXPECT_FLOAT_EQ(p[2].Value, 15.0f);
    window->MIDVALTP->setText("1600");
    window->ADDTP->click();
    EXPECT_EQ(window->PHVALP->text(), "10");

    const struct {
        QLineEdit* value;
        QLabel* mean;
        QPushButton* add;
        const char* series;
    } rows[] = {
        {window->PHVALGK, window->MIDVALGK, window->ADDGK, "ГК&KOLIBR"},
        {window->PHVALREZ, window->MIDVALREZ, window->ADDREZ, "Резистивиметр&KOLIBR"},
        {window->PHVALT, window->MIDVALT, window->ADDT, "Температура&KOLIBR"},
    };
    for (const auto& r : rows) {
        r.mean->setText("300");
        r.value->setText("3,5");
        r.add->click();
        const CalibrationPoints points = CalibrationPointsOf(r.series);
        ASSERT_EQ(points.size(), 1u) << r.series;
        EXPECT_EQ(points[0].Code, 300);
        EXPECT_FLOAT_EQ(points[0].Value, 3.5f);
    }
    window->FormPaint();
    EXPECT_TRUE(window->MEMOKLB->toPlainText().contains("ГК"));
}

// A dielectric calibration captured at ratios of the two counts (0.8,
// 1.244, 1/3) is saved with each ratio's digits: the window's load and the
// dielectric meter's converter read back the very points captured, and the
// window converts a ratio through them.
TEST_F(MultiSensorWindow, ARatioCalibrationComesBackAsCaptured) {
    testsupport::TempDir dir;
    testsupport::RestoreWorkFolders folders;
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    KlbBaseFolder = dir.path();
    Open([](devsim::ByteMemoryModel& m) {
        m.calibrationTable = {};
        m.referenceCount.codes = {5000, 5000, 3000, 5000};
        m.measuredCount.codes = {4000, 6220, 1000, 5000};
    });
    ASSERT_TRUE(CalibrationPointsOf("Диэлькометр&KOLIBR").empty());
    for (const char* value : {"1.5", "4.5", "1"}) {
        window->STARTSTOP->click();
        Tick();
        window->STARTSTOP->click();
        window->PHVALMES->setText(value);
        window->ADDMES->click();
    }
    const std::vector<std::pair<float, float>> captured = {
        {float(1000.0 / 3000.0), 1}, {0.8f, 1.5f}, {1.244f, 4.5f}};
    auto points = [](const CalibrationPoints& p) {
        std::vector<std::pair<float, float>> out;
        for (const CalibrationPoint& c : p) out.emplace_back(c.Code, c.Value);
        return out;
    };
    ASSERT_EQ(points(CalibrationPointsOf("Диэлькометр&KOLIBR")), captured);

    const auto chooseFile = Fill({{"DEVICENAME", "ТЕВО-42"}, {"KLBNAME", "ratios"}}, "OKBtn");
    {
        DialogScript user({Press("Button0"), chooseFile});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::SavedKlb);
    }
    const std::filesystem::path file = dir / "Колибровки" / "ТЕВО-42" / "ratios.klb";
    const std::string bytes = testsupport::ReadFileBytes(file);
    EXPECT_NE(bytes.find("\r\n1.000 0.33333334\r\n1.500 0.8\r\n4.500 1.244\r\n"), std::string::npos)
        << bytes;

    const DielectricCalibration meter = ReadDielectricCalibration(file);
    ASSERT_TRUE(meter.points);
    EXPECT_EQ(points(*meter.points), captured);

    DeleteCalibrationSeries();
    {
        DialogScript user({chooseFile});
        window->LOADTAR->click();
        EXPECT_EQ(user.messageCaptions, std::vector<std::string>{"Сообщение"});
    }
    EXPECT_EQ(points(CalibrationPointsOf("Диэлькометр&KOLIBR")), captured);
    // The fourth reply: the ratio 1, between 0.8 and 1.244.
    Tick();
    EXPECT_EQ(Text(window->PHMES), " 2.851");
}

TEST_F(MultiSensorWindow, WritesTheTableInItsOrderOrRefusesIt) {
    Open();
    DeleteCalibrationSeries();
    MakeSeries("Резистивиметр&KOLIBR", {{500, 12.3f}, {600, 15.0f}});
    MakeSeries("ГК&KOLIBR", {{0, 0}, {60000, 600}});
    MakeSeries("Диэлькометр&KOLIBR", {{0, 0}, {2, 10}});
    MakeSeries("Температура&KOLIBR", {{1000, 0}, {2000, 100}});
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
    using devsim::TablePoints;
    // The records of the series as the tool holds them go back as they
    // came, in their places; the gamma's, changed, is built in its place.
    EXPECT_EQ(
        Tool().calibrationTable,
        devsim::DeviceTable(
            {TablePoints(0x01, {{1000, 0}, {2000, 1000}}), TablePoints(6, {{500, 123}, {600, 150}}),
             TablePoints(5, {{0, 0}, {2, 100}}), TablePoints(4, {{0, 0}, {60000, 6000}})}));

    // A dielectric calibration at ratios, or gamma counts above 65535, cannot
    // be stored as they are: refused by name, nothing sent.
    const struct {
        const char* series;
        std::vector<std::pair<float, float>> points;
    } refused[] = {
        {"Диэлькометр&KOLIBR", {{0.8f, 1.5f}, {0.9f, 2}}},
        {"ГК&KOLIBR", {{100, 1}, {70000, 700}}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.series);
        DeleteCalibrationSeries();
        MakeSeries(r.series, r.points);
        port->sim().ClearReceived();
        DialogScript user({Press("Button1")});
        window->SAVERTP->click();
        ASSERT_EQ(user.messages.size(), 1u);
        const std::string name(r.series, std::string(r.series).find('&'));
        EXPECT_NE(user.messages[0].find("\"" + name + "\""), std::string::npos);
        EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
        const Bytes sent = port->sim().Received();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 16), 0);
    }

    // A gamma series that no longer fits: the table refused, naming it (the
    // resistivity the tool holds as it is stays out of it) with the bytes
    // missing, nothing sent; the instrument keeps the table it has.
    DeleteCalibrationSeries();
    std::vector<std::pair<float, float>> fifteen, thirty;
    for (int k = 0; k < 15; ++k) fifteen.push_back({float(1000 + k), float(k)});
    for (int k = 0; k < 30; ++k) thirty.push_back({float(100 + k), float(k)});
    MakeSeries("Температура&KOLIBR", fifteen);
    for (const char* key : {"Давление20&KOLIBR", "Давление40&KOLIBR"}) {
        std::vector<std::pair<float, float>> p;
        for (int k = 0; k < 15; ++k) p.push_back({float(10000 + k), float(10 * k)});
        MakeSeries(key, p);
    }
    MakeSeries("ГК&KOLIBR", thirty);
    MakeSeries("Резистивиметр&KOLIBR", {{500, 12.3f}, {600, 15.0f}});
    const std::array<uint8_t, 256> held = Tool().calibrationTable;
    port->sim().ClearReceived();
    {
        DialogScript user({Press("Button1")});
        window->SAVERTP->click();
        EXPECT_EQ(user.messages,
                  (std::vector<std::string>{"Калибровку \"ГК\" нельзя записать в прибор: в "
                                            "таблице прибора не хватает 49 байт"}));
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
    EXPECT_EQ(port->sim().Received(), Bytes{});
    EXPECT_EQ(Tool().calibrationTable, held);

    // The erase: 256 zeros, the series and converted values gone.
    {
        DialogScript user({Press("Button2")}, {true});
        window->SAVERTP->click();
    }
    EXPECT_EQ(Tool().calibrationTable, (std::array<uint8_t, 256>{}));
    EXPECT_EQ(window->PressureTableCount(), 0u);
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
}

TEST_F(MultiSensorWindow, StartingTheToolOpensItsSchedule) {
    ProgramSetupWindowsInstalled setups;
    Open();
    uint32_t memory = 0, record = 0;
    bool periodsOff = false;
    {
        DialogScript user({Press("CancelBtn"), [&](QDialog& d) {
                               memory = DeviceMemorySize;
                               record = DeviceRecordSize;
                               periodsOff = !d.findChild<QWidget*>("T1")->isEnabled();
                               d.reject();
                           }});
        window->SpeedButton1->click();
    }
    EXPECT_EQ(memory, kLiveTestMemorySize);
    EXPECT_EQ(record, 22u);
    EXPECT_TRUE(periodsOff);
    EXPECT_FALSE(window->PollSession()->Running());
}

}  // namespace
