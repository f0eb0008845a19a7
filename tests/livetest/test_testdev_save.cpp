// The gauge window's save and load buttons against the simulated gauge: the
// ".klb" file of two saves with the old one kept beside it, its load, the
// table written into and erased from the instrument, and the LAS file of the
// ticks served.

#include <QTest>
#include <functional>

#include "base/devicetable.h"
#include "base/klbfile.h"
#include "base/lasfile.h"
#include "common/dialog_script.h"
#include "common/work_folders.h"
#include "grafon/cp1251.h"
#include "testdev_support.h"

namespace {

namespace fs = std::filesystem;
using namespace testdev;

class GaugeWindowSave : public GaugeWindowTest {
  protected:
    void SetUp() override {
        GaugeWindowTest::SetUp();
        KlbBaseFolder = dir.path();
        DataFolder = dir / "Данные";
    }
    testsupport::TempDir dir;
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<fs::path> klbPath_{KlbFilePath};
};

size_t Chapters(const std::string& klb) {
    const std::string mark(16, '#');
    size_t n = 0;
    for (size_t at = klb.find(mark); at != std::string::npos; at = klb.find(mark, at + 1))
        if (at == 0 || klb[at - 1] == '\n') ++n;
    return n;
}

TEST_F(GaugeWindowSave, SavesTwiceKeepingTheOldFileThenLoads) {
    Open("keb4-memory", "КЕБ4");
    const auto chooseFile = Fill({{"DEVICENAME", "КЕБ4"}, {"KLBNAME", "gauge"}}, "OKBtn");
    const fs::path folder = dir / "Колибровки" / "КЕБ4";
    {
        DialogScript user({Press("Button0"), chooseFile});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::SavedKlb);
    }
    // A point captured since: the second save asks, keeps the first file as
    // a backup and writes one chapter.
    window->MIDVALT->setText("1250");
    window->PHVALT->setText("25");
    window->ADDT->click();
    {
        DialogScript user({Press("Button0"), chooseFile}, {true});
        window->SAVERTP->click();
        EXPECT_EQ(user.questions.size(), 1u);
    }
    const std::vector<std::string> files = testsupport::FolderEntries(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "gauge.klb");
    EXPECT_TRUE(files[1].starts_with("old42(")) << files[1];
    const std::string klb = testsupport::ReadFileBytes(folder / "gauge.klb");
    EXPECT_EQ(Chapters(klb), 1u);
    EXPECT_EQ(Chapters(testsupport::ReadFileBytes(folder / files[1])), 1u);

    // The load replaces the series with the file's: the table's two pressure
    // tables and the captured point are back after an erase took them.
    EXPECT_EQ(window->EraseCalibrationTable().status, kTableErasedText);
    EXPECT_EQ(window->PressureTableCount(), 0u);
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
    {
        DialogScript user({chooseFile});
        window->LOADTAR->click();
    }
    EXPECT_EQ(window->PressureTableCount(), 2u);
    EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 3u);
    Tick();
    EXPECT_EQ(Text(window->PHT), "50.000");
    EXPECT_FALSE(window->PHP->text().isEmpty());
    // "Закрыть" loads nothing, whatever path was chosen before.
    DeleteCalibrationSeries();
    {
        DialogScript user({Press("CancelBtn")});
        window->LOADTAR->click();
    }
    EXPECT_TRUE(CalibrationPointsOf("Температура&KOLIBR").empty());
}

// The load says what it loaded: the file and its sensors, under
// "Сообщение". A file without a calibration, or one that cannot be read, is
// a warning.
TEST_F(GaugeWindowSave, TheLoadSaysWhatItLoaded) {
    Open("keb4-memory", "КЕБ4");
    const fs::path folder = dir / "Колибровки" / "КЕБ4";
    fs::create_directories(folder);
    testsupport::WriteFileBytes(folder / "full.klb",
                                grafon::ToCp1251("################КЕБ4################\r\n"
                                                 "[Температура]\r\n20 1000\r\n60 2000\r\n"
                                                 "[Давление20.00]\r\n0 100\r\n10 200\r\n"));
    testsupport::WriteFileBytes(folder / "empty.klb", "");
    struct Case {
        const char* name;
        std::string message;  // after the path
        const char* caption;
    };
    const Case cases[] = {
        {"full", "Загружены калибровки из файла %: Температура, Давление при 20.00 °C",
         "Сообщение"},
        {"empty", "В файле калибровок % нет ни одной калибровки", "Предупреждение"},
        {"missing", "Не удалось прочитать файл калибровок %", "Предупреждение"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (folder / (std::string(c.name) + ".klb")).string();
        std::string message = c.message;
        message.replace(message.find('%'), 1, file);
        DialogScript user({Fill({{"DEVICENAME", "КЕБ4"}, {"KLBNAME", c.name}}, "OKBtn")});
        window->LOADTAR->click();
        EXPECT_EQ(user.messages, std::vector<std::string>{message});
        EXPECT_EQ(user.messageCaptions, std::vector<std::string>{c.caption});
    }
}

// A file that cannot be read leaves the window as it was: its series, the
// pressure tables in force and the values they convert.
TEST_F(GaugeWindowSave, AFileThatCannotBeReadChangesNothing) {
    Open("keb4-memory", "КЕБ4");
    Tick();
    const QString pressure = window->PHP->text();
    const QString temperature = window->PHT->text();
    ASSERT_FALSE(pressure.isEmpty());
    ASSERT_EQ(window->PressureTableCount(), 2u);
    const fs::path folder = dir / "Колибровки" / "КЕБ4";
    fs::create_directories(folder / "folder.klb");
    for (const char* name : {"missing", "folder"}) {
        SCOPED_TRACE(name);
        {
            DialogScript user({Fill({{"DEVICENAME", "КЕБ4"}, {"KLBNAME", name}}, "OKBtn")});
            window->LOADTAR->click();
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_TRUE(user.messages[0].starts_with("Не удалось прочитать файл калибровок"));
        }
        EXPECT_EQ(window->PressureTableCount(), 2u);
        EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 2u);
        EXPECT_EQ(CalibrationPointsOf("ТемператураДавления&KOLIBR").size(), 2u);
        EXPECT_EQ(CalibrationPointsOf("Давление0.00&KOLIBR").size(), 3u);
        EXPECT_EQ(CalibrationPointsOf("Давление100.00&KOLIBR").size(), 3u);
        Tick();
        EXPECT_EQ(window->PHP->text(), pressure);
        EXPECT_EQ(window->PHT->text(), temperature);
    }
}

// ГОЗ: a temperature point captured at 40 and neither saved nor written.
// Esc, the close box and "Запуск прибора" ask first; Enter is "Нет" and the
// window goes on with its point; "Да" closes it. Once the point is saved to
// a file or written into the instrument, Esc closes without a question.
TEST_F(GaugeWindowSave, ClosingAsksWhileCapturedPointsAreUnsaved) {
    const std::string question =
        "Предупреждение: Точки калибровки не сохранены ни в файл, ни в прибор (несохранённых "
        "точек: 1). Закрыть окно без сохранения ?";
    const auto capture = [&] {
        window->MIDVALT->setText("1500");
        window->PHVALT->setText("40");
        window->ADDT->click();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> closes = {
        {"Esc", [&] { QTest::keyClick(window.get(), Qt::Key_Escape); }},
        {"close box", [&] { window->close(); }},
        {"Запуск прибора", [&] { window->SpeedButton1->click(); }},
    };
    Open("goz-memory", "ГОЗ");
    capture();
    for (const auto& [how, close] : closes) {
        SCOPED_TRACE(how);
        DialogScript user({EnterOnQuestion("Точки калибровки не сохранены")}, kRealQuestions);
        close();
        EXPECT_EQ(user.questions, std::vector<std::string>{question});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->Session()->Running());
        EXPECT_EQ(CalibrationPointsOf("Температура&KOLIBR").size(), 3u);
    }
    {
        DialogScript user({}, {true});
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_EQ(user.questions, std::vector<std::string>{question});
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Session()->Running());
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);

    const auto chooseFile = Fill({{"DEVICENAME", "ГОЗ"}, {"KLBNAME", "goz"}}, "OKBtn");
    const std::vector<std::pair<const char*, std::vector<DialogScript::Step>>> saves = {
        {"saved to a file", {Press("Button0"), chooseFile}},
        {"written into the instrument", {Press("Button1")}},
    };
    for (const auto& [how, steps] : saves) {
        SCOPED_TRACE(how);
        Open("goz-memory", "ГОЗ");
        capture();
        {
            DialogScript user(steps);
            window->SAVERTP->click();
        }
        DialogScript user;  // no question
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(GaugeWindowSave, WritesAndErasesTheTableFromTheSaveButton) {
    Open("keb3-memory", "КЕБ3");
    // A new temperature calibration of three points.
    DeleteCalibrationSeries();
    for (auto [code, value] : {std::pair{"1100", "10"}, {"1200", "20"}, {"1300", "30"}}) {
        window->MIDVALT->setText(code);
        window->PHVALT->setText(value);
        window->ADDT->click();
    }
    {
        DialogScript user({Press("Button1")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::WroteTable);
    }
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableSavedText);
    const std::array<uint8_t, 256> table = Gauge(*port).calibrationTable;
    // One counted temperature record: 3 << 4 | 1, then code and tenths, in
    // the place of the instrument's (10 bytes); the rest of the instrument's
    // table after it as it was.
    const std::array<uint8_t, 256> held = devsim::DefaultCalibrationTable();
    Bytes want{0x31, 0x4C, 0x04, 100, 0, 0xB0, 0x04, 200, 0, 0x14, 0x05, 0x2C, 0x01};
    want.insert(want.end(), held.begin() + 10, held.end() - 3);
    EXPECT_EQ(Bytes(table.begin(), table.end()), want);
    {
        DialogScript user({Press("Button2")}, {true});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::ErasedTable);
    }
    EXPECT_EQ(Gauge(*port).calibrationTable, (std::array<uint8_t, 256>{}));
    EXPECT_EQ(window->SBTESTDEV->currentMessage(), kTableErasedText);
    EXPECT_EQ(DeleteCalibrationSeries(), 0u);
}

TEST_F(GaugeWindowSave, RecordsTheTicksServedAsLas) {
    Open("keb4-memory", "КЕБ4");
    // The first poll's temperature does not come: no point at second 1.
    port->sim().AddFault({devsim::FaultKind::NoReply, 6});
    for (int k = 0; k < 3; ++k) Tick();
    Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
        return dir / "live";
    };
    {
        DialogScript user({Press("Button3")});
        EXPECT_EQ(window->SAVERTPClick(), LiveSaveAction::RecordedLas);
    }
    ResetIo();
    const LasLog las = ReadLasFile(dir / "live.las");
    ASSERT_EQ(las.error, "");
    EXPECT_EQ(las.curves, (std::vector<std::string>{"TIME", "T", "P", "TP"}));
    ASSERT_EQ(las.rows.size(), 3u);
    EXPECT_EQ(las.stop, 3.0);
    EXPECT_EQ(las.rows[0][0], 1);
    EXPECT_EQ(las.rows[0][1], -9999.99);
    EXPECT_EQ(las.rows[1][1], 1500);
    EXPECT_EQ(las.rows[2][1], 1500);
    EXPECT_EQ(las.rows[2][2], 20000);
}

}  // namespace
