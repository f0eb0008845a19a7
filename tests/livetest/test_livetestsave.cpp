// The save and load buttons of the live-test windows on their own: which
// answer of the choice dialog and the calibration file dialog leads where,
// and the LAS file of a live plot read back by the program's reader and by
// the independent one.

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "base/lasfile.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "grafon/canvaswidget.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "link/surveyflags.h"
#include "livetest/liveplot.h"
#include "livetest/livetestsave.h"
#include "livetest/savklbdat.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ReadLasFacts;

// Checks the save and load code of the live tests without a live-test window. A plot is filled
// point by point, a snapshot of it is written as a LAS file, and two readers take that file back;
// the save and load dialogs are driven by scripts, with hooks that only record that they ran. The
// fixture points the global folders into a temporary one and clears the shared calibration series
// before and after each test. Tests that need a plot call MakePlot first and append points
// afterwards.
class LiveTestSave : public ::testing::Test {
  protected:
    void SetUp() override {
        KlbBaseFolder = dir.path();
        DataFolder = dir / "Данные";
        DeviceModelName = "КЕБ4";
        DeleteCalibrationSeries();
    }
    void TearDown() override {
        // The plot draws on a box that belongs to the window, so it has to go first.
        plot.reset();
        window.reset();
        DeleteCalibrationSeries();
        DeviceModelName.clear();
    }
    // The gauge plot of КЕБ4 (T, P, TP and TIME) on a box of a shown window.
    void MakePlot() {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Adding the box to the layout makes the window its parent, which deletes it; the plot
        // only borrows it.
        auto* box = new grafon::CanvasWidget;
        box->setFixedSize(320, 200);
        layout->addWidget(box);
        window->show();
        plot = std::make_unique<LivePlot>(GaugePlotSpec("КЕБ4"), box, nullptr, nullptr, nullptr,
                                          nullptr);
    }
    // Ticks 1..n as the window appends them: the codes of every channel
    // (T 100 + t, P 1000 + t, TP 50) and TIME.
    void Ticks(uint32_t n) {
        for (uint32_t t = 1; t <= n; ++t) {
            // The plot's axis is in minutes while the LAS rows are in seconds: tick 3 lies at 0.05
            // and must come back as second 3.
            const float x = float(t) / 60.0f;
            plot->Append("T", x, float(100 + t));
            plot->Append("P", x, float(1000 + t));
            plot->Append("TP", x, 50);
            plot->Append("TIME", x, x);
        }
    }

    testsupport::TempDir dir;
    // Both restorers take the old values when the fixture is constructed, before SetUp changes
    // them. Members are destroyed in reverse order, so the globals are back before the temporary
    // folder goes.
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<fs::path> klbPath_{KlbFilePath};
    std::unique_ptr<QWidget> window;
    std::unique_ptr<LivePlot> plot;
};

TEST_F(LiveTestSave, OneRowPerTickWhateverTheCount) {
    // Most ticks divided by 60 have no exact float, so rounding could drop or double a row; 36000
    // ticks, ten hours, put the largest values to the test.
    for (uint32_t n : {3u, 17u, 30u, 120u, 36000u}) {
        SCOPED_TRACE(n);
        // MakePlot replaces the window and with it the old box, so the old plot must be gone
        // before that.
        plot.reset();
        MakePlot();
        Ticks(n);
        const fs::path file = dir / ("live" + std::to_string(n) + ".las");
        ASSERT_TRUE(WriteLiveTestLas(file, LiveLasLayout{}, SnapshotLivePlot(*plot)));
        const LasLog las = ReadLasFile(file);
        ASSERT_EQ(las.error, "");
        EXPECT_EQ(las.stop, double(n));
        EXPECT_EQ(las.curves, (std::vector<std::string>{"TIME", "T", "P", "TP"}));
        ASSERT_EQ(las.rows.size(), n);
        // A row is the second, then T, P and TP. Tick 1 gives 101, 1001 and 50; with 17 ticks the
        // last row is 17, 117, 1017, 50.
        EXPECT_EQ(las.rows.front(), (std::vector<double>{1, 101, 1001, 50}));
        EXPECT_EQ(las.rows.back(),
                  (std::vector<double>{double(n), double(100 + n), double(1000 + n), 50}));
        const auto facts = ReadLasFacts(file);
        EXPECT_EQ(facts.at("ROWS"), std::to_string(n));
        EXPECT_EQ(facts.at("STOP"), "SEC " + std::to_string(n) + ".0");
        EXPECT_EQ(facts.at("BADROWS"), "0");
        EXPECT_EQ(facts.at("NULLS"), "0");
    }
}

TEST_F(LiveTestSave, HeaderBytesAndAGapWrittenAsTheDeclaredNull) {
    MakePlot();
    // T is silent on ticks 1 and 2 and comes from tick 3 on; P from tick 1.
    for (uint32_t t = 1; t <= 4; ++t) {
        const float x = float(t) / 60.0f;
        // TP gets no point at all in this test, yet its curve must still be declared and its
        // column filled.
        if (t >= 3) plot->Append("T", x, float(10 * t));
        plot->Append("P", x, float(t));
        plot->Append("TIME", x, x);
    }
    const fs::path file = dir / "gap.las";
    ASSERT_TRUE(WriteLiveTestLas(file, LiveLasLayout{}, SnapshotLivePlot(*plot)));
    const std::string bytes = ReadFileBytes(file);
    const std::string head =
        "~VERSION INFORMATION\r\n"
        "  VERS.                          2.0  :   CWLS LOG ASCII STANDARD -VERSION 2.0\r\n"
        "  WRAP.                          NO   :   ONE LINE PER STEP\r\n"
        "~WELL INFORMATION\r\n"
        "#MNEM.UNIT              DATA            DESCRIPTION\r\n"
        "#----- -----            ----------   -------------------------\r\n"
        "  STRT.SEC                  1.00        :   START\r\n"
        "  STOP.SEC                  4.00        :   STOP\r\n"
        "  STEP.SEC                  1.00       :   STEP\r\n"
        "  NULL.                    -9999.99        :   NULL VALUE\r\n";
    // The start and the end of the file are compared byte for byte; what lies between them is left
    // unchecked.
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // The file is in code page 1251, so the expected text with its Cyrillic description is
    // converted first; the head above is plain ASCII and needs no conversion.
    const std::string tail = grafon::ToCp1251(
        "#------------------     ------------ -------------------------\r\n"
        "  TIME.SEC                :   Время\r\n"
        "   T.                     :   T\r\n"
        "   P.                     :   P\r\n"
        "   TP.                    :   TP\r\n"
        "~A\r\n"
        "1     -9999.99   1.000   -9999.99\r\n"
        "2     -9999.99   2.000   -9999.99\r\n"
        "3     30.000   3.000   -9999.99\r\n"
        "4     40.000   4.000   -9999.99\r\n");
    // On a shorter file the unsigned subtraction below would wrap round and substr would throw.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    // Two nulls come from T at ticks 1 and 2, four from the silent TP.
    EXPECT_EQ(ReadLasFacts(file).at("NULLS"), "6");
}

// A channel that stopped answering before the test ended, and one that came
// once: after their last point no reading was taken, so those rows hold the
// null value, not the last reading repeated. Both readers take the rows.
TEST_F(LiveTestSave, ASeriesIsNullAfterItsLastPoint) {
    MakePlot();
    // T for 30 s, P for the first 20 s, TP at 5 s only.
    for (uint32_t t = 1; t <= 30; ++t) {
        const float x = float(t) / 60.0f;
        plot->Append("T", x, float(100 + t));
        if (t <= 20) plot->Append("P", x, float(1020 + t));
        if (t == 5) plot->Append("TP", x, 50);
        plot->Append("TIME", x, x);
    }
    const fs::path file = dir / "stopped.las";
    ASSERT_TRUE(WriteLiveTestLas(file, LiveLasLayout{}, SnapshotLivePlot(*plot)));
    const LasLog las = ReadLasFile(file);
    ASSERT_EQ(las.error, "");
    ASSERT_EQ(las.rows.size(), 30u);
    for (size_t k = 0; k < las.rows.size(); ++k) {
        const double t = double(k + 1);
        // Second 5 is the one full row: 5, 105, 1025, 50. From second 21 on only T is left: 21,
        // 121 and two nulls.
        EXPECT_EQ(las.rows[k], (std::vector<double>{t, 100 + t, t <= 20 ? 1020 + t : -9999.99,
                                                    t == 5 ? 50 : -9999.99}))
            << "second " << t;
    }
    const auto facts = ReadLasFacts(file);
    EXPECT_EQ(facts.at("STRICT"), "OK");
    // P lacks seconds 21 to 30, which makes 10, and TP lacks all but one of 30, which makes 29.
    EXPECT_EQ(facts.at("NULLS"), "39");
    EXPECT_EQ(facts.at("LAST"), "30 130.000 -9999.99 -9999.99");
}

TEST_F(LiveTestSave, ValuesBetweenPointsAreInterpolated) {
    MakePlot();
    // A poll that took three ticks: points at ticks 1 and 4 only.
    for (uint32_t t : {1u, 4u}) {
        const float x = float(t) / 60.0f;
        plot->Append("T", x, float(100 * t));
        plot->Append("TIME", x, x);
    }
    const fs::path file = dir / "slow.las";
    ASSERT_TRUE(WriteLiveTestLas(file, LiveLasLayout{}, SnapshotLivePlot(*plot)));
    const LasLog las = ReadLasFile(file);
    // Two points still give four rows, one per second up to the last; the indexes below rely on
    // it.
    ASSERT_EQ(las.rows.size(), 4u);
    // T goes from 100 at second 1 to 400 at second 4, so a straight line gives 200 at second 2 and
    // 300 at second 3. Column 0 is the time, column 1 is T.
    EXPECT_EQ(las.rows[1][1], 200);
    EXPECT_EQ(las.rows[2][1], 300);
}

TEST_F(LiveTestSave, AFileThatCannotBeWrittenLeavesNothing) {
    MakePlot();
    Ticks(10);
    // The writer does not create a missing folder; it returns false.
    const fs::path file = dir / "no-such-folder" / "x.las";
    EXPECT_FALSE(WriteLiveTestLas(file, LiveLasLayout{}, SnapshotLivePlot(*plot)));
    EXPECT_FALSE(fs::exists(file));
    // Stopped half way: an older file of that name stays as it was.
    const fs::path old = dir / "old.las";
    testsupport::WriteFileBytes(old, "old");
    // The callback is given the percentage done and stops the writing by returning false, here
    // from 50 on.
    EXPECT_FALSE(WriteLiveTestLas(old, LiveLasLayout{}, SnapshotLivePlot(*plot),
                                  [](int percent) { return percent < 50; }));
    EXPECT_EQ(ReadFileBytes(old), "old");
    // The whole folder is listed, so a partial file left under another name would show up too.
    EXPECT_EQ(testsupport::FolderEntries(dir.path()), (std::vector<std::string>{"old.las"}));
}

TEST_F(LiveTestSave, TheRecordingProposesANameAndAddsTheExtension) {
    MakePlot();
    Ticks(5);
    DeviceNumber = 7;
    fs::path proposed;
    std::string filter;
    // This stands in for the file dialog and keeps what it was offered. It holds references to
    // locals of this test, so ResetIo has to follow before they go out of scope.
    Io().saveFile = [&](QWidget*, const std::string&, const fs::path& start, const std::string& f) {
        proposed = start;
        filter = f;
        return dir / "test";
    };
    ASSERT_TRUE(RecordLiveTestLas(nullptr, *plot, LiveLasLayout{}));
    ResetIo();
    EXPECT_EQ(proposed.parent_path(), DataFolder / "База");
    // Only the model, the number and the opening bracket are compared; the rest of the proposed
    // name is not fixed by this test.
    EXPECT_TRUE(proposed.filename().string().starts_with("КЕБ4№7(")) << proposed;
    EXPECT_EQ(filter, "Файл данных (*.las)");
    // The dialog returned "test" without an extension, and the file is found as test.las.
    EXPECT_EQ(ReadLasFacts(dir / "test.las").at("ROWS"), "5");
    // Cancelled: nothing.
    Io().saveFile = [](QWidget*, const std::string&, const fs::path&, const std::string&) {
        return fs::path();
    };
    // An empty path is how the dialog reports that the user cancelled, and the recording then
    // returns false.
    EXPECT_FALSE(RecordLiveTestLas(nullptr, *plot, LiveLasLayout{}));
    ResetIo();
}

// The choice dialog's answer, then the calibration file dialog's where it
// opens, and what the save button did.
TEST_F(LiveTestSave, WhatEachAnswerDoes) {
    using Step = DialogScript::Step;
    const Step keyEscape = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); };
    // The close box and Escape are not the same answer: closing records the LAS file, Escape does
    // nothing.
    const Step closeBox = [](QDialog& d) { d.close(); };
    const Step chooseFile = Fill({{"DEVICENAME", "КЕБ4"}, {"KLBNAME", "gauge"}}, "OKBtn");
    const struct {
        const char* name;
        // One step for each dialog, in the order they open.
        std::vector<Step> steps;
        LiveSaveAction action;
        const char* called;  // the hook that ran
        bool klbWritten;
        // True stands for "Да" and false for "Нет"; cases that ask no question leave it empty.
        std::deque<bool> answers = {};  // to the questions asked
    } cases[] = {
        {"save to disk", {Press("Button0"), chooseFile}, LiveSaveAction::SavedKlb, "", true},
        {"save to disk, Enter",
         {[](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, chooseFile},
         LiveSaveAction::SavedKlb,
         "",
         true},
        {"save to disk, Закрыть",
         {Press("Button0"), Press("CancelBtn")},
         LiveSaveAction::Nothing,
         "",
         false},
        {"write", {Press("Button1")}, LiveSaveAction::WroteTable, "write", false},
        {"erase", {Press("Button2")}, LiveSaveAction::ErasedTable, "erase", false, {true}},
        {"erase, Нет", {Press("Button2")}, LiveSaveAction::Nothing, "", false, {false}},
        {"save data", {Press("Button3")}, LiveSaveAction::RecordedLas, "las", false},
        {"close box", {closeBox}, LiveSaveAction::RecordedLas, "las", false},
        {"Escape", {keyEscape}, LiveSaveAction::Nothing, "", false},
    };
    const fs::path klb = dir / "Колибровки" / "КЕБ4" / "gauge.klb";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A gauge.klb saved by an earlier case would otherwise pass for one written by this case.
        fs::remove_all(dir / "Колибровки");
        DeleteCalibrationSeries();
        // One series with a single point gives the save something to write.
        DATAFLOAT* t = new_DATAFLOAT("Температура&KOLIBR", 64, nullptr);
        const float v = 20;
        t->SetData(&v, 1000.0f);
        // A path left from an earlier use: "Закрыть" must not save into it.
        KlbFilePath = dir / "stale.klb";
        std::string called;
        LiveSaveAction action;
        {
            // The script has to be in place before the call, which returns only after the dialogs
            // are answered. The hooks just note their name, so each case shows which one ran, and
            // for "erase, Нет" that none did.
            DialogScript user(c.steps, c.answers);
            action = RunLiveTestSave(nullptr, {[&] { called = "write"; }, [&] { called = "erase"; },
                                               [&] { called = "las"; }});
        }
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(called, c.called);
        EXPECT_EQ(fs::exists(klb), c.klbWritten);
        EXPECT_FALSE(fs::exists(dir / "stale.klb"));
    }
}

TEST_F(LiveTestSave, TheLoadChoosesOnlyWhatTheUserChose) {
    KlbFilePath = dir / "stale.klb";
    {
        DialogScript user({Press("CancelBtn")});
        // Cancelling yields no path at all, not the stale one set above.
        EXPECT_EQ(ChooseKlbToLoad(nullptr), std::nullopt);
    }
    {
        DialogScript user({Fill({{"DEVICENAME", "КЕБ4"}, {"KLBNAME", "gauge"}}, "OKBtn")});
        // The path is put together from the base folder, the device and the name, with the
        // extension added. No such file exists here: the choice names a file and does not open it.
        EXPECT_EQ(ChooseKlbToLoad(nullptr), dir / "Колибровки" / "КЕБ4" / "gauge.klb");
    }
}

}  // namespace
