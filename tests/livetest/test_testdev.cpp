// links: orvik_mainwindow
// "Проверка и калибровка прибора" against the simulated gauges: what one
// poll sends and shows per model, the means over the replies that came, the
// captures, the table's write and erase (refused when the table has no room),
// the number programming, the lost link, and the start of the instrument.

#include <QStatusBar>
#include <algorithm>

#include "base/devicetable.h"
#include "base/statusline.h"
#include "common/dialog_script.h"
#include "grafon/datafloat.h"
#include "livetest/liveplot.h"
#include "programming/scheduledialog.h"
#include "setupwindows_support.h"
#include "tablefill_support.h"
#include "testdev_support.h"

namespace {

using namespace testdev;

TEST_F(GaugeWindowTest, OnePollPerModel) {
    const struct {
        const char* profile;
        const char* model;
        Bytes sent;
        const char* voltage;
        const char* locator;  // VALLM, shown or not
        bool pressure;
    } cases[] = {
        {"goz-memory", "ГОЗ", {19, 1, 6, 6}, "12.0", nullptr, false},
        {"keb4-memory", "КЕБ4", {19, 6, 6, 5, 7, 7}, "", nullptr, true},
        {"keb3-memory", "КЕБ3", {19, 1, 6, 6, 5, 7, 7}, "1.2", nullptr, true},
        {"donk5-memory", "ДОНК-5", {12, 19, 1, 6, 6, 5, 7, 7}, "12.0", "300", true},
        {"lof-i2-memory", "ЛОФ-И2", {'t', 19, 1, 6, 6, 5, 7, 7}, "12.0", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Open(c.profile, c.model);
        // The opening read the table and the number, and made the table's series.
        EXPECT_EQ(DeviceNumber.load(), 42);
        EXPECT_EQ(window->PressureTableCount(), 2u);
        port->sim().ClearReceived();
        Tick();
        EXPECT_EQ(port->sim().Received(), c.sent);
        EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
        EXPECT_EQ(Text(window->VALT), "1500");
        EXPECT_EQ(Text(window->VALU), c.voltage);
        EXPECT_EQ(Text(window->VALLM), c.locator ? c.locator : "");
        // The default table converts codes 1000..2000 to 0..100 degrees.
        EXPECT_EQ(Text(window->PHT), "50.000");
        EXPECT_EQ(Text(window->VALP), c.pressure ? "20000" : "");
        EXPECT_EQ(Text(window->VALTP), c.pressure ? "1600" : "");
        EXPECT_EQ(Text(window->PHTP), c.pressure ? "60.000" : "");
        // The pressure code lies inside both pressure tables (10 and 20 at
        // 0 and 100 degrees): 16 at 60 degrees.
        EXPECT_EQ(Text(window->PHP), c.pressure ? "16.000" : "");
        if (std::string(c.model) == "ЛОФ-И2") {
            EXPECT_EQ(Text(window->DATATIMEVIS), "   12ч:15м:30с    5/3/2021г");
        }
        LivePlot* plot = window->Plot();
        EXPECT_EQ(plot->Series("T")->NumbElements(), 2u);
        EXPECT_EQ(plot->Series("P") != nullptr, c.pressure);
        EXPECT_EQ(plot->Series("LM") != nullptr, c.locator != nullptr);
        window.reset();
        EXPECT_EQ(DeleteCalibrationSeries(), 0u);
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

TEST_F(GaugeWindowTest, MeansTakeOnlyTheRepliesThatCame) {
    Open("keb4-memory", "КЕБ4", [](devsim::ByteMemoryModel& g) {
        g.temperature.codes = {100, 101, 102, 500, 103};
    });
    window->STARTSTOP->click();
    EXPECT_EQ(window->STARTSTOP->text(), "Стоп");
    for (int k = 0; k < 3; ++k) Tick();
    EXPECT_EQ(Text(window->ACCNUM), "3");
    EXPECT_EQ(Text(window->MIDVALT), "101");
    // A glitch: the temperature does not come on one poll. It is no code:
    // not in the mean, no point on the plot.
    port->sim().AddFault({devsim::FaultKind::NoReply, 6});
    Tick();
    EXPECT_EQ(Text(window->VALT), "XXXX");
    EXPECT_EQ(Text(window->ACCNUM), "4");
    EXPECT_EQ(Text(window->MIDVALT), "101");
    EXPECT_EQ(window->Plot()->Series("T")->NumbElements(), 4u);
    EXPECT_EQ(window->Plot()->Series("P")->NumbElements(), 5u);
    Tick();
    EXPECT_EQ(Text(window->MIDVALT), "102");  // 100, 101, 102, 103
    // "Стоп", then "Старт" begins a new mean.
    window->STARTSTOP->click();
    window->STARTSTOP->click();
    Tick();
    EXPECT_EQ(Text(window->ACCNUM), "1");
    EXPECT_EQ(Text(window->MIDVALT), "103");
}

TEST_F(GaugeWindowTest, CapturesPoints) {
    Open("keb4-memory", "КЕБ4");
    DeleteCalibrationSeries();
    {
        DialogScript user({Fill({{"BEGPRESS", "10"}, {"STEPPRESS", "0.5"}}, "OKBtn")});
        window->Panel1ContextPopup();
    }
    window->PHVALTP->setText("20");
    window->PHVALP->setText("10");
    window->MIDVALP->setText("200000");
    window->ADDP->click();
    EXPECT_EQ(CalibrationPointsOf("Давление20&KOLIBR").size(), 1u);
    EXPECT_EQ(window->PHVALP->text(), "10.500");
    window->MIDVALT->setText("101");
    window->PHVALT->setText("20,5");
    window->ADDT->click();
    const CalibrationPoints t = CalibrationPointsOf("Температура&KOLIBR");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Code, 101);
    EXPECT_EQ(t[0].Value, 20.5f);
    window->FormPaint();
    EXPECT_TRUE(window->MEMOKLB->toPlainText().contains("  20.500  101|"))
        << window->MEMOKLB->toPlainText().toStdString();
    {
        // A mean or a reference that is not a number captures nothing.
        DialogScript user;
        window->PHVALT->setText("двадцать");
        window->ADDT->click();
        window->MIDVALTP->setText("");
        window->PHVALTP->setText("30");
        window->ADDTP->click();
        EXPECT_EQ(user.messages.size(), 2u);
    }
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 1u);
    EXPECT_TRUE(CalibrationPointsOf("ТемператураДавления&KOLIBR").empty());
    // The pressure step dialog from the panel's right click.
    {
        DialogScript user({Fill({{"BEGPRESS", "7"}, {"STEPPRESS", "2"}}, "OKBtn")});
        window->Panel1ContextPopup();
    }
    EXPECT_EQ(window->PHVALP->text(), "7.000");
    EXPECT_EQ(window->PressureStepText(), "2");
    window->MIDVALTP->setText("1600");
    window->PHVALP->setText("99");
    window->ADDTP->click();
    EXPECT_EQ(window->PHVALP->text(), "7");  // back to the start pressure
}

TEST_F(GaugeWindowTest, ProgramsTheNumber) {
    Open("keb3-memory", "КЕБ3");
    {
        DialogScript user;
        window->NumberDevice->setText("300");
        window->ProgrammingNumberDevice->click();
        EXPECT_EQ(user.messages,
                  std::vector<std::string>{"Номер прибора - целое число от 0 до 255"});
    }
    window->NumberDevice->setText("7");
    window->ProgrammingNumberDevice->click();
    port->sim().ClearReceived();
    Tick();
    const Bytes sent = port->sim().Received();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), (Bytes{20, 7, 19}));
    EXPECT_EQ(window->NumberDevice->text(), "  7");
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №7");
    // An instrument that keeps its number: "Ошибка"; the request is served once.
    Gauge(*port).ignoreNumber = true;
    window->NumberDevice->setText("9");
    window->ProgrammingNumberDevice->click();
    Tick();
    EXPECT_EQ(window->NumberDevice->text(), "Ошибка");
    port->sim().ClearReceived();
    Tick();
    EXPECT_EQ(port->sim().Received().front(), 19);
}

TEST_F(GaugeWindowTest, SilenceLosesTheLinkAndThePortIsReopened) {
    Open("lof-i-memory", "ЛОФ-И");
    port->sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Нет связи с прибором");
    for (QLabel* field : {window->VALT, window->VALP, window->VALTP, window->VALU})
        EXPECT_EQ(Text(field), "XXXX");
    EXPECT_LT(window->Plot()->Series("T")->NumbElements(), 2u);  // no point
    EXPECT_TRUE(PortHandle.IsOpen());
    port->sim().ClearFaults();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
    EXPECT_EQ(Text(window->VALT), "1500");
}

TEST_F(GaugeWindowTest, APortThatCannotBeOpenedIsReportedThenTriedAgain) {
    Open("keb4-memory", "КЕБ4");
    const std::string path = PortName;
    // The link is lost and the port cannot be opened again.
    window->Session()->Exclusive([] { PortName = "/nonexistent/tty"; });
    port->sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Нет связи с прибором");
    EXPECT_EQ(PortHandle.State(), PortState::Failed);
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Ошибка связи");
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    // Back: the next tick opens the port and polls.
    window->Session()->Exclusive([&] { PortName = path; });
    port->sim().ClearFaults();
    Tick();
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
}

TEST_F(GaugeWindowTest, SilentInstrumentAtOpening) {
    DeviceNumber = 5;
    auto gauge = devsim::MakeByteMemoryModel("keb4-memory");
    port = std::make_unique<SimulatedPort>(std::move(gauge), kLineFormat8N1);
    port->sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    PortClose();
    DeviceModelName = "КЕБ4";
    window = std::make_unique<TTESTDEV>();
    EXPECT_EQ(DeviceNumber.load(), 5);
    EXPECT_EQ(window->PressureTableCount(), 0u);
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Нет связи с прибором");
}

TEST_F(GaugeWindowTest, WritesAndErasesTheInstrumentsTable) {
    Open("keb3-memory", "КЕБ3");
    Tick();
    EXPECT_FALSE(window->PHP->text().isEmpty());
    // A corrupted read-back: "Ошибка", the series as they were.
    port->sim().AddFault({devsim::FaultKind::FlipBit, 17, {}, 0, 1, 0, 8 * 3});
    EXPECT_EQ(window->WriteCalibrationTable().status, kTableErrorText);
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
    EXPECT_EQ(window->WriteCalibrationTable().status, kTableSavedText);
    // An unacknowledged erase keeps everything.
    port->sim().AddFault({devsim::FaultKind::NoReply, 16});
    EXPECT_EQ(window->EraseCalibrationTable().status, kTableErrorText);
    EXPECT_EQ(window->PressureTableCount(), 2u);
    EXPECT_FALSE(CalibrationPointsOf("Температура&KOLIBR").empty());
    EXPECT_EQ(window->EraseCalibrationTable().status, kTableErasedText);
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErasedText);
    EXPECT_EQ(window->PressureTableCount(), 0u);
    EXPECT_TRUE(window->PHT->text().isEmpty());
    EXPECT_TRUE(window->PHP->text().isEmpty());
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
    // A table with more than the instrument holds: refused before a byte
    // goes, naming the series that do not fit and the bytes missing; the
    // instrument keeps the table it has.
    std::vector<std::string> told;
    Io().message = [&](QWidget*, const std::string&, const std::string& text, MessageKind) {
        told.push_back(text);
    };
    for (int t = 0; t < 6; ++t) {
        DATAFLOAT* d =
            new_DATAFLOAT("Давление" + std::to_string(t) + ".00&KOLIBR", 16, nullptr);
        for (int k = 0; k < 15; ++k) {
            const float v = float(10 * k);
            d->SetData(&v, float(1000 * t + k));
        }
    }
    port->sim().ClearReceived();
    const std::string refusal =
        "Калибровку \"Давление5.00\" нельзя записать в прибор: в таблице прибора не хватает 50 "
        "байт";
    EXPECT_EQ(window->WriteCalibrationTable().status, refusal);
    // Told whole in a message box; the status bar says "Ошибка".
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
    EXPECT_EQ(told, std::vector<std::string>{refusal});
    EXPECT_EQ(port->sim().Received(), Bytes{});
    EXPECT_EQ(Gauge(*port).calibrationTable, (std::array<uint8_t, 256>{}));
    ResetIo();
    DeleteCalibrationSeries();
}

// The instrument's table two bytes short of full: a point captured from the
// instrument's readings as the user does, one the table has no room for, is
// refused before a byte goes, naming the series whose record no longer fits
// (the pressure tables come last) and the bytes missing. The instrument
// reads back the table it had; the window keeps its series, the new point
// included.
TEST_F(GaugeWindowTest, AWriteThatDoesNotFitIsRefusedBeforeAByteGoes) {
    const std::array<uint8_t, 256> table =
        tablefill::TableOf(tablefill::GaugeSeries(), GaugeTableOrder());
    const struct {
        const char* what;
        const char* key;     // typed into PHVALTP
        const char* button;  // "+" of the row
        const char* series;
        size_t points;  // of the series after the capture
        const char* refusal;
    } cases[] = {
        {"a pressure point", "40.00", "ADDP", "Давление40.00&KOLIBR", 8,
         "Калибровку \"Давление40.00\" нельзя записать в прибор: в таблице прибора не хватает 1 "
         "байта"},
        // The series that grew is named, not the table the instrument
        // holds after it.
        {"a point of the pressure sensor's temperature", "30", "ADDTP",
         "ТемператураДавления&KOLIBR", 4,
         "Калибровку \"ТемператураДавления\" нельзя записать в прибор: в таблице прибора не "
         "хватает 2 байт"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open("keb3-memory", "КЕБ3", [&](devsim::ByteMemoryModel& g) {
            g.calibrationTable = table;
            g.pressureCode.codes = {40700};
            g.pressureTemperature.codes = {800};
        });
        ASSERT_EQ(window->PressureTableCount(), 4u);
        window->STARTSTOP->click();
        Tick();
        window->STARTSTOP->click();
        ASSERT_EQ(Text(window->MIDVALP), "40700");
        ASSERT_EQ(Text(window->MIDVALTP), "800");
        for (auto [field, typed] : {std::pair{window->PHVALTP, c.key}, {window->PHVALP, "70"}}) {
            field->clear();
            QTest::keyClicks(field, typed);
        }
        window->findChild<QPushButton*>(c.button)->click();
        ASSERT_EQ(CalibrationPointsOf(c.series).size(), c.points);

        port->sim().ClearReceived();
        {
            DialogScript user({Press("Button1")});
            EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
            EXPECT_EQ(user.messages, std::vector<std::string>{c.refusal});
        }
        EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
        EXPECT_EQ(port->sim().Received(), Bytes{});
        EXPECT_EQ(window->Session()->Exclusive([] { return ReadDeviceCalibrationTable(); }),
                  std::optional(table));
        EXPECT_EQ(CalibrationPointsOf(c.series).size(), c.points);
        EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 15u);
        window.reset();
        port.reset();
    }
}

// The instrument's table two bytes short of full, its pressure table at 50
// degrees before three longer ones: a point captured at 50 degrees grows that
// table past the room, and the refusal names it, not the table after it.
TEST_F(GaugeWindowTest, TheRefusalNamesTheSeriesThatGrew) {
    using tablefill::Evenly;
    using tablefill::Pressure;
    const std::array<uint8_t, 256> table =
        tablefill::TableOf({Evenly("ТемператураДавления&KOLIBR", 3, 500, 10),
                            Evenly("Температура&KOLIBR", 15, 1000, 5), Pressure(50, 7),
                            Pressure(100, 15), Pressure(150, 15), Pressure(200, 15)},
                           GaugeTableOrder());
    Open("keb3-memory", "КЕБ3", [&](devsim::ByteMemoryModel& g) {
        g.calibrationTable = table;
        g.pressureCode.codes = {50700};
        g.pressureTemperature.codes = {800};
    });
    window->STARTSTOP->click();
    Tick();
    window->STARTSTOP->click();
    for (auto [field, typed] : {std::pair{window->PHVALTP, "50.00"}, {window->PHVALP, "70"}}) {
        field->clear();
        QTest::keyClicks(field, typed);
    }
    window->ADDP->click();
    ASSERT_EQ(CalibrationPointsOf("Давление50.00&KOLIBR").size(), 8u);
    port->sim().ClearReceived();
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
        EXPECT_EQ(user.messages,
                  std::vector<std::string>{"Калибровку \"Давление50.00\" нельзя записать в "
                                           "прибор: в таблице прибора не хватает 1 байта"});
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
    EXPECT_EQ(port->sim().Received(), Bytes{});
    EXPECT_EQ(Gauge(*port).calibrationTable, table);
}

// The table did not come when the window opened: the write reads it first
// and gives back what the instrument holds, the temperature captured here
// in the place of the instrument's.
TEST_F(GaugeWindowTest, AWriteReadsATableNotKnownFirst) {
    testsupport::Restore<DeviceTableTimeouts> timeouts{TableTimeouts()};
    TableTimeouts().tableReadMs = 300;
    port =
        std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("keb3-memory"), kLineFormat8N1);
    port->sim().AddFault({devsim::FaultKind::NoReply, 17});
    PortClose();
    DeviceModelName = "КЕБ3";
    window = std::make_unique<TTESTDEV>();
    window->show();
    window->TIMEPRT->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session()->Running(); }, 10000));
    ASSERT_TRUE(CalibrationPointsOf("Температура&KOLIBR").empty());
    for (auto [code, value] : {std::pair{"1100", "10"}, {"1200", "20"}}) {
        window->MIDVALT->setText(code);
        window->PHVALT->setText(value);
        window->ADDT->click();
    }
    port->sim().ClearReceived();
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
    // The table asked for (17) before the write (16).
    const Bytes sent = port->sim().Received();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 2), (Bytes{17, 16}));
    // 2 << 4 | 1, (1100, 100 tenths), (1200, 200), where the 10 bytes of the
    // instrument's temperature stood.
    const std::array<uint8_t, 256> held = devsim::DefaultCalibrationTable();
    std::array<uint8_t, 256> want{0x21, 0x4C, 0x04, 100, 0, 0xB0, 0x04, 200, 0};
    std::copy(held.begin() + 10, held.end(), want.begin() + 9);
    EXPECT_EQ(Gauge(*port).calibrationTable, want);
}

// The outcome of "Записать калибровку в прибор" stays in the status bar
// while the poll goes on, until the user acts in the window again; a link
// that is lost meanwhile is told at once.
TEST_F(GaugeWindowTest, TableOutcomeStaysUntilTheUsersNextAction) {
    Open("keb3-memory", "КЕБ3");
    const auto Status = [&] { return window->SBTESTDEV->currentMessage().toStdString(); };
    Tick();
    const std::string polling = "Опрос каналов прибора №42";
    EXPECT_EQ(Status(), polling);
    const auto write = [&] {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    };
    write();
    for (int k = 0; k < 3; ++k) {
        Tick();
        EXPECT_EQ(Status(), kTableSavedText);
    }
    QTest::mouseClick(window->MEMOKLB->viewport(), Qt::LeftButton);
    EXPECT_EQ(Status(), polling);
    Tick();
    EXPECT_EQ(Status(), polling);

    write();
    port->sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    Tick();
    EXPECT_EQ(Status(), kLinkLostText);
}

TEST_F(GaugeWindowTest, OptionsAndTheModelsControls) {
    const struct {
        const char* options;
        GaugeControls controls;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"", {}, {"STARTSTOP", "MEMOKLB"}, {"ProgrammingNumberDevice", "NumberDevice", "VALLM"}},
        {"/all", {{}, {"VALLM", "Label1"}}, {"ProgrammingNumberDevice", "VALLM", "Label1"}, {}},
        {"/all /simple_lof2",
         {{"VALP"}, {}},
         {"NumberDevice", "VALU"},
         {"ProgrammingNumberDevice", "MEMOKLB", "ADDT", "VALP"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        Open("keb4-memory", "КЕБ4");
        window.reset();
        CommandLineOptions = c.options;
        // The window as the device action shows it.
        std::vector<std::string> wrong;
        {
            DialogScript user({[&](QDialog& d) {
                for (const char* name : c.shown)
                    if (!d.findChild<QWidget*>(name)->isVisible()) wrong.push_back(name);
                for (const char* name : c.hidden)
                    if (d.findChild<QWidget*>(name)->isVisible()) wrong.push_back(name);
                d.reject();
            }});
            RunGaugeLiveTest(c.controls);
        }
        EXPECT_TRUE(wrong.empty()) << wrong.front();
        port.reset();
    }
}

TEST_F(GaugeWindowTest, StartingTheInstrumentClearsItAndOpensTheSchedule) {
    const struct {
        const char* what;
        int eraseMs;
        // Left waiting for the second half of a clear by an earlier stray 2:
        // the first 2 of this one erases, and a fast erase answers 0 in
        // place of the echo.
        bool armed;
    } cases[] = {
        // An erase that outlasts the echo wait (1000 ms): its end is listened for.
        {"long erase", 2500, false},
        {"armed, fast erase", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramSetupWindowsInstalled setups;
        TTESTDEV::ClearFinalMs = 5000;
        Open("donk5-memory", "ДОНК-5");
        port->sim().WithModel([&](devsim::Model& m) {
            static_cast<devsim::ByteMemoryModel&>(m).clearMs = c.eraseMs;
            if (c.armed) m.commands.at(2).handler(m, {});
        });
        port->sim().ClearReceived();
        std::vector<std::string> status;
        SetStatusWriter([&](const std::string& text) { status.push_back(text); });
        uint32_t memory = 0, record = 0;
        {
            DialogScript user({Press("OKBtn"), [&](QDialog& d) {
                                   memory = DeviceMemorySize;
                                   record = DeviceRecordSize;
                                   d.reject();
                               }});
            window->SpeedButton1->click();
            EXPECT_EQ(user.shown,
                      (std::vector<std::string>{"Очистка памяти", "Настройка прибора"}));
        }
        SetStatusWriter({});
        // The clear's bytes, before the schedule dialog's own.
        const Bytes sent = port->sim().Received();
        EXPECT_EQ(
            std::find_if(sent.begin(), sent.end(), [](uint8_t b) { return b != 2; }) - sent.begin(),
            c.armed ? 1 : 2);
        EXPECT_TRUE(Gauge(*port).cleared);
        EXPECT_FALSE(Gauge(*port).clearArmed);
        EXPECT_EQ(memory, kLiveTestMemorySize);
        EXPECT_EQ(record, 10u);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->Session()->Running());
        ASSERT_GE(status.size(), 2u);
        EXPECT_EQ(status[0], "Очистка памяти... ");
        EXPECT_EQ(status[1], "Память очищена");
        window.reset();
        port.reset();
    }
}

}  // namespace
