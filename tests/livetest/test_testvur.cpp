// links: orvik_mainwindow
// "Проверка и калибровка расходомера" against the simulated flowmeter: what a
// poll sends and shows, the mean of the spinner counts that came, the "+"
// captures in the order pressed, the load of a ".klb" and the table written
// from it (refused when the table has no room), the LAS file, and the start
// of the instrument.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/lasfile.h"
#include "base/setupkolibr.h"
#include "base/statusline.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_bytememory.h"
#include "grafon/canvaswidget.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/planshetwindows98hnd.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "livetest/gaugepoll.h"
#include "livetest/liveplot.h"
#include "livetest/testvur.h"
#include "programming/scheduledialog.h"
#include "records/lasload.h"
#include "setupwindows_support.h"
#include "tablefill_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class FlowmeterWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        PollTimings().settleMs = 20;
        DeleteCalibrationSeries();
        KlbBaseFolder = dir.path();
        DataFolder = dir / "Данные";
    }
    void TearDown() override {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    void Open(std::function<void(devsim::ByteMemoryModel&)> set = {}) {
        auto meter = devsim::MakeByteMemoryModel("flowmeter-memory");
        if (set) set(*meter);
        port = std::make_unique<SimulatedPort>(std::move(meter), kLineFormat8N1);
        PortClose();
        DeviceModelName = "РАСХОДОМЕР";
        window = std::make_unique<TRTPVUR>();
        window->show();
        window->TIMEPRT->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    }
    devsim::ByteMemoryModel& Meter() {
        return *port->sim().WithModel(
            [](devsim::Model& m) { return static_cast<devsim::ByteMemoryModel*>(&m); });
    }
    void Tick() {
        const uint32_t before = window->TicksApplied();
        window->TIMEPRTTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > before; }, 30000));
    }
    std::string Text(const QLabel* label) const { return label->text().toStdString(); }
    // The calibration file dialog answered with a path typed as "Файл".
    static DialogScript::Step ChooseFile(const fs::path& klb) {
        return [klb](QDialog& d) {
            auto& files = static_cast<TSETUPKOLIBR&>(d);
            files.RadioButtonFile->click();
            files.PATHOFFILEKLB->setText(QString::fromStdString(klb.string()));
            files.OKBtn->click();
        };
    }
    // The points of a series, oldest record first.
    static std::vector<std::pair<float, float>> Points(DATAFLOAT* s) {
        std::vector<std::pair<float, float>> out;
        for (unsigned long i = 1; s && i < s->NumbElements(); ++i)
            out.emplace_back(s->GetIndex(i, 1), DATAFLOAT::ReadValue(s->GetData(i, 1)));
        return out;
    }

    testsupport::TempDir dir;
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<fs::path> klbPath_{KlbFilePath};
    testsupport::Restore<GaugePollTimings> timings_{PollTimings()};
    testsupport::Restore<int> clearFinal_{TRTPVUR::ClearFinalMs};
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TRTPVUR> window;
};

TEST_F(FlowmeterWindow, OnePollSendsAndShows) {
    Open([](devsim::ByteMemoryModel& m) {
        m.voltage.codes = {0x04D2};
        m.spinner.codes = {0xFFFF};
        m.locatorCode.codes = {700};
    });
    EXPECT_EQ(DeviceNumber.load(), 42);
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);  // the table is read, not parsed
    port->sim().ClearReceived();
    Tick();
    EXPECT_EQ(port->sim().Received(), (Bytes{19, 1, 25, 12}));
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), "Опрос каналов прибора №42");
    EXPECT_EQ(Text(window->VALU), "12.3");
    EXPECT_EQ(Text(window->VALVUR), "-1");
    EXPECT_EQ(Text(window->VALLOC), "700");
    const auto vur = Points(window->Plot()->Series("VUR"));
    ASSERT_EQ(vur.size(), 1u);
    EXPECT_EQ(vur[0], (std::pair{1.0f / 60, -1.0f}));
}

// The flowmeter's plot differs from the gauge's: a right click on a legend's
// bracket switches between the draw types 2 and 3, the bound prompts start
// from the value as "%f", and the hint gives the value alone.
TEST_F(FlowmeterWindow, ThePlotsOwnDrawTypesPromptsAndHint) {
    Open([](devsim::ByteMemoryModel& m) { m.locatorCode.codes = {32160}; });
    for (int i = 0; i < 3; ++i) Tick();
    LivePlot* plot = window->Plot();
    grafon::CanvasWidget* box = window->RTPBOXTEST;
    plot->Paint();
    DATAFLOAT* loc = plot->Series("LOC");
    ASSERT_NE(loc, nullptr);
    // A point of the curve (the locator inside its scale), pressed with the
    // left button.
    PLANSHET* surface = plot->Surface();
    const float minutes = 2.0f / 60;
    const POSITIONPOINT p = surface->ConvertAO2Abs(loc->Phys2PointA(minutes, surface, 0),
                                                   loc->Phys2PointO(32160.0f, surface, 0));
    ASSERT_EQ(plot->HitAt(p.x, p.y).series, loc);
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(p.x, p.y));
    EXPECT_EQ(plot->Hint(), "32160.000000|");
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(p.x, p.y));
    const auto zone = [&](uint8_t wanted) -> std::optional<QPoint> {
        for (int y = 0; y < box->height(); y += 2)
            for (int x = 0; x < box->width(); x += 2) {
                const LivePlot::Hit h = plot->HitAt(x, y);
                if (h.legend && h.series == loc && h.zone == wanted) return QPoint(x, y);
            }
        return std::nullopt;
    };
    const std::optional<QPoint> bracket = zone(1);
    ASSERT_TRUE(bracket);
    for (int want : {2, 3, 2}) {
        QTest::mouseClick(box, Qt::RightButton, {}, *bracket);
        EXPECT_EQ(loc->Block()->TYPEDRAW, want);
    }

    const std::optional<QPoint> lower = zone(2);
    ASSERT_TRUE(lower);
    QString prompt;
    {
        DialogScript user({[&](QDialog& d) {
            prompt = d.findChild<QLineEdit*>("NUMBER")->text();
            d.reject();
        }});
        QTest::mouseClick(box, Qt::LeftButton, {}, *lower);
        EXPECT_EQ(user.shown, std::vector<std::string>{"Левая граница"});
    }
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f", double(loc->Block()->BEGGRENO));
    EXPECT_EQ(prompt.toStdString(), expected);
}

TEST_F(FlowmeterWindow, MeansTakeOnlyTheSpinnerCountsThatCame) {
    Open([](devsim::ByteMemoryModel& m) { m.spinner.codes = {10, 11, 12, 50, 20}; });
    window->STARTSTOP->click();
    EXPECT_EQ(window->STARTSTOP->text(), "Стоп");
    for (int k = 0; k < 3; ++k) Tick();
    EXPECT_EQ(Text(window->ACCNUM), "3");
    EXPECT_EQ(Text(window->MIDVALVUR), "11.00");
    // A spinner reply that does not come is no count of 0.
    port->sim().AddFault({devsim::FaultKind::NoReply, 25});
    Tick();
    EXPECT_EQ(Text(window->VALVUR), "XXXX");
    EXPECT_EQ(Text(window->ACCNUM), "4");
    EXPECT_EQ(Text(window->MIDVALVUR), "11.00");
    EXPECT_EQ(Points(window->Plot()->Series("VUR")).size(), 3u);
    EXPECT_EQ(Points(window->Plot()->Series("LOC")).size(), 4u);
    // "Стоп", a tick, "Старт": the next tick begins a new mean.
    window->STARTSTOP->click();
    EXPECT_EQ(window->STARTSTOP->text(), "Старт");
    Tick();
    EXPECT_EQ(Text(window->MIDVALVUR), "11.00");
    window->STARTSTOP->click();
    Tick();
    EXPECT_EQ(Text(window->ACCNUM), "1");
    EXPECT_EQ(Text(window->MIDVALVUR), "20.00");
}

TEST_F(FlowmeterWindow, PlusAppendsInTheOrderPressed) {
    Open();
    const struct {
        const char* mean;
        const char* value;
    } presses[] = {{"11.00", "0.5"}, {"9.00", "0,25"}, {"11.00", "0.75"}};
    for (const auto& p : presses) {
        window->MIDVALVUR->setText(p.mean);
        window->PHVALVUR->setText(p.value);
        window->ADDP->click();
    }
    EXPECT_EQ(window->PHVALVUR->text(), "0.75");
    DATAFLOAT* spinner = FindNamedAs<DATAFLOAT>("Вертушка&KOLIBR");
    ASSERT_TRUE(spinner);
    EXPECT_EQ(Points(spinner),
              (std::vector<std::pair<float, float>>{{11.0f, 0.5f}, {9.0f, 0.25f}, {11.0f, 0.75f}}));
    // A text that is not a number captures nothing.
    DialogScript user;
    window->PHVALVUR->setText("половина");
    window->ADDP->click();
    EXPECT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(Points(spinner).size(), 3u);
}

TEST_F(FlowmeterWindow, LoadsAKlbAndWritesOnlyTheTemperature) {
    Open();
    {
        DATAFLOAT* s = new_DATAFLOAT("Вертушка&KOLIBR", 0, nullptr);
        for (auto [code, value] : {std::pair{12.0f, 1.0f}, {3.0f, 0.5f}}) s->SetData(&value, code);
        DATAFLOAT* t = new_DATAFLOAT("Температура&KOLIBR", 0, nullptr);
        for (auto [code, value] : {std::pair{1000.0f, 0.0f}, {2000.0f, 100.0f}})
            t->SetData(&value, code);
    }
    const fs::path klb = dir / "flow.klb";
    ASSERT_TRUE(SaveCalibrationsToKlb(klb));
    DeleteCalibrationSeries();
    const DialogScript::Step chooseFile = ChooseFile(klb);
    {
        DialogScript user({chooseFile});
        window->LOADTAR->click();
        // Told with the file and its sensors.
        EXPECT_EQ(user.messageCaptions, std::vector<std::string>{"Сообщение"});
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_TRUE(user.messages[0].starts_with("Загружены калибровки из файла " + klb.string()))
            << user.messages[0];
        EXPECT_NE(user.messages[0].find("Вертушка"), std::string::npos) << user.messages[0];
    }
    EXPECT_EQ(CalibrationPointsOf("Вертушка&KOLIBR").size(), 2u);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 2u);
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
    // The file's temperature is the one the instrument holds, and the
    // spinner has no record: the instrument's table goes back as it was.
    EXPECT_EQ(Meter().calibrationTable, devsim::DefaultCalibrationTable());
    // The erase empties the calibrated field and forgets the series.
    window->PHVUR->setText("1.5");
    {
        DialogScript user({Press("Button2")}, {true});
        window->SAVERTP->click();
    }
    EXPECT_EQ(Meter().calibrationTable, (std::array<uint8_t, 256>{}));
    EXPECT_TRUE(window->PHVUR->text().isEmpty());
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
}

// The instrument's table as the gauges' (temperature, pressure-sensor
// temperature, two pressure tables), which this window does not read: a file
// whose temperature differs replaces the instrument's temperature record in
// its place, and the other records go back byte for byte.
TEST_F(FlowmeterWindow, ALoadedTemperatureReplacesOnlyTheInstrumentsTemperature) {
    Open();
    const fs::path klb = dir / "t.klb";
    testsupport::WriteFileBytes(
        klb, grafon::ToCp1251("################c################\r\n[Температура]\r\n"
                              "0.000 1000\r\n50.000 2000\r\n"));
    {
        DialogScript user({ChooseFile(klb)});
        window->LOADTAR->click();
    }
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
    // 2 << 4 | 1, then (1000, 0) and (2000, 500 tenths), where the
    // instrument's 10 bytes stood.
    const std::array<uint8_t, 256> held = devsim::DefaultCalibrationTable();
    std::array<uint8_t, 256> want{0x21, 0xE8, 0x03, 0, 0, 0xD0, 0x07, 0xF4, 0x01};
    std::copy(held.begin() + 10, held.end(), want.begin() + 9);
    EXPECT_EQ(Meter().calibrationTable, want);
}

// The instrument's table two bytes short of full, as a gauge window wrote
// it: a calibration file with the same series, its last pressure table a
// point longer, is loaded here, and its write refused before a byte goes,
// naming that table and the byte missing. The instrument reads back the
// table it had; the window keeps the series it loaded.
TEST_F(FlowmeterWindow, AWriteThatDoesNotFitIsRefusedBeforeAByteGoes) {
    const std::array<uint8_t, 256> table =
        tablefill::TableOf(tablefill::GaugeSeries(), GaugeTableOrder());
    Open([&](devsim::ByteMemoryModel& m) { m.calibrationTable = table; });
    std::vector<DeviceTableSource> grown = tablefill::GaugeSeries();
    grown.back() = tablefill::Pressure(40, 8);
    tablefill::MakeCalibrationSeries(grown);
    const fs::path klb = dir / "grown.klb";
    ASSERT_TRUE(SaveCalibrationsToKlb(klb));
    DeleteCalibrationSeries();
    {
        DialogScript user({ChooseFile(klb)});
        window->LOADTAR->click();
    }
    ASSERT_EQ(CalibrationPointsOf("Давление40.00&KOLIBR").size(), 8u);

    port->sim().ClearReceived();
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
        EXPECT_EQ(user.messages,
                  std::vector<std::string>{"Калибровку \"Давление40.00\" нельзя записать в "
                                           "прибор: в таблице прибора не хватает 1 байта"});
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErrorText);
    EXPECT_EQ(port->sim().Received(), Bytes{});
    EXPECT_EQ(window->PollSession()->Exclusive([] { return ReadDeviceCalibrationTable(); }),
              std::optional(table));
    EXPECT_EQ(CalibrationPointsOf("Давление40.00&KOLIBR").size(), 8u);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 15u);
}

// "Сохранить калибровку на диск", "Файл", "Обзор": the save dialog opens in
// the calibration base, a new name is taken, and the status bar names the
// file written.
TEST_F(FlowmeterWindow, SavesTheCalibrationToANewFileChosenWithBrowse) {
    Open();
    DATAFLOAT* t = new_DATAFLOAT("Температура&KOLIBR", 0, nullptr);
    for (auto [code, value] : {std::pair{1000.0f, 0.0f}, {2000.0f, 100.0f}})
        t->SetData(&value, code);
    fs::create_directories(dir / "Колибровки" / "РАСХОДОМЕР");
    const fs::path chosen = dir / "Колибровки" / "РАСХОДОМЕР" / "новая";
    fs::path start;
    const auto browse = [&](QDialog& d) {
        auto& files = static_cast<TSETUPKOLIBR&>(d);
        Io().saveFile = [&](QWidget*, const std::string& caption, const fs::path& from,
                            const std::string&) {
            EXPECT_EQ(caption, "Сохранить как");
            start = from;
            return chosen;
        };
        files.RadioButtonFile->click();
        files.SpeedButton2->click();
        files.OKBtn->click();
    };
    {
        DialogScript user({Press("Button0"), browse});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::SavedKlb);
        EXPECT_TRUE(user.messages.empty());
    }
    EXPECT_EQ(start.parent_path(), dir / "Колибровки" / "РАСХОДОМЕР");
    const fs::path written = chosen.string() + ".klb";
    DeleteCalibrationSeries();
    size_t count = 0;
    ASSERT_TRUE(LoadCalibrationsFromKlb(written, count));
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 2u);
    EXPECT_EQ(window->SBTESTDEV->currentMessage().toStdString(),
              "Калибровки записаны в файл " + written.string());
}

// "Сохранить калибровку на диск" with no point captured or loaded: told
// that there is nothing to save, before any file is chosen, and no file is
// written or moved aside; a calibration file of the name stays as it was.
TEST_F(FlowmeterWindow, NothingToSaveWritesNoFile) {
    Open();
    const fs::path folder = dir / "Колибровки" / "РАСХОДОМЕР";
    fs::create_directories(folder);
    const std::string old = "################old################\r\n[x]\r\n1.000 2\r\n";
    testsupport::WriteFileBytes(folder / "РАСХОДОМЕР(42).klb", old);
    new_DATAFLOAT("Вертушка&KOLIBR", 0, nullptr);  // a series without a point
    {
        DialogScript user({Press("Button0")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::Nothing);
        EXPECT_EQ(user.messages, std::vector<std::string>{kNothingToSaveText});
        EXPECT_EQ(user.shown, std::vector<std::string>{"Калибровки - Данные"});
    }
    EXPECT_EQ(testsupport::FolderEntries(folder), std::vector<std::string>{"РАСХОДОМЕР(42).klb"});
    EXPECT_EQ(testsupport::ReadFileBytes(folder / "РАСХОДОМЕР(42).klb"), old);
    EXPECT_FALSE(window->SBTESTDEV->currentMessage().startsWith("Калибровки записаны"));
}

TEST_F(FlowmeterWindow, RecordsTenTicksAsLas) {
    Open([](devsim::ByteMemoryModel& m) {
        m.spinner.codes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        m.locatorCode.codes = {300};
    });
    for (int k = 0; k < 10; ++k) Tick();
    fs::path proposed;
    Io().saveFile = [&](QWidget*, const std::string&, const fs::path& start, const std::string&) {
        proposed = start;
        return dir / "flow";
    };
    {
        DialogScript user({Press("Button3")});
        window->SAVERTP->click();
    }
    ResetIo();
    EXPECT_EQ(proposed.parent_path(), DataFolder);
    EXPECT_TRUE(proposed.filename().string().starts_with("РАСХОДОМЕР№42(")) << proposed;
    const LasLog las = ReadLasFile(dir / "flow.las");
    ASSERT_EQ(las.error, "");
    EXPECT_EQ(las.curves, (std::vector<std::string>{"TIME", "LOC", "VUR"}));
    // The program's own loader takes the time curve as "Время" and the
    // others by their names, as the independent reader does.
    EXPECT_EQ(ReadLasColumns(testsupport::ReadFileBytes(dir / "flow.las")).names,
              (std::vector<std::string>{"Время", "LOC", "VUR"}));
    EXPECT_EQ(las.indexUnit, "SEC");
    EXPECT_EQ(las.stop, 10.0);
    ASSERT_EQ(las.rows.size(), 10u);
    EXPECT_EQ(las.rows.front(), (std::vector<double>{1, 300, 1}));
    EXPECT_EQ(las.rows.back(), (std::vector<double>{10, 300, 10}));
    const auto facts = testsupport::ReadLasFacts(dir / "flow.las");
    EXPECT_EQ(facts.at("ROWS"), "10");
    EXPECT_EQ(facts.at("BADROWS"), "0");
}

TEST_F(FlowmeterWindow, StartingASilentInstrumentOpensTheSchedule) {
    ProgramSetupWindowsInstalled setups;
    TRTPVUR::ClearFinalMs = 2000;
    Open();
    port->sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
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
        EXPECT_EQ(user.shown, (std::vector<std::string>{"Очистка памяти", "Настройка прибора"}));
    }
    SetStatusWriter({});
    EXPECT_EQ(memory, kLiveTestMemorySize);
    EXPECT_EQ(record, 6u);
    ASSERT_GE(status.size(), 2u);
    EXPECT_EQ(status[0], "Очистка памяти... ");
    // Silent to the command and through the whole erase wait: it may have
    // been erasing all the same.
    EXPECT_EQ(status[1],
              "Нет эха команды очистки и ответа о её окончании: состояние памяти прибора "
              "неизвестно");
    EXPECT_FALSE(window->PollSession()->Running());
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
}

// Two spinner points captured and not saved: a file holding the spinner
// asks first, naming them with "Нет" as the answer that keeps them; the
// window's series stays as pressed, and the file's temperature is not taken
// either.
TEST_F(FlowmeterWindow, ALoadAsksBeforeItReplacesCapturedPoints) {
    Open();
    for (const char* value : {"0.5", "0.25"}) {
        window->MIDVALVUR->setText("11.00");
        window->PHVALVUR->setText(value);
        window->ADDP->click();
    }
    ASSERT_EQ(window->UnsavedPoints(), 2u);
    const fs::path klb = dir / "flow.klb";
    testsupport::WriteFileBytes(
        klb, grafon::ToCp1251("################c################\r\n[Температура]\r\n"
                              "0.000 1000\r\n50.000 2000\r\n[Вертушка]\r\n1.000 12\r\n"));
    DATAFLOAT* spinner = FindNamedAs<DATAFLOAT>("Вертушка&KOLIBR");
    const auto pressed = Points(spinner);
    const CalibrationPoints temperature = CalibrationPointsOf("Температура&KOLIBR");
    {
        DialogScript user({ChooseFile(klb)}, {false});
        window->LOADTAR->click();
        EXPECT_EQ(user.questions,
                  std::vector<std::string>{"Предупреждение: Калибровки из файла " + klb.string() +
                                           " заменят точки, снятые в окне и не сохранённые ни в "
                                           "файл, ни в прибор: Вертушка (2 точки). Загрузить ?"});
        EXPECT_TRUE(user.messages.empty());
    }
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("Вертушка&KOLIBR"), spinner);
    EXPECT_EQ(Points(spinner), pressed);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), temperature.size());
    EXPECT_EQ(window->UnsavedPoints(), 2u);
}

}  // namespace
