// The save button of the survey window: what it asks, what files it leaves,
// and that a saved survey opened again shows the same curves.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/lasfile.h"
#include "base/progressform.h"
#include "base/savagldlg.h"
#include "base/surveyexport.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "recorddialog/savedatsetup.h"
#include "records/recordglobals.h"
#include "save_support.h"
#include "survey/readfromfile.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveysession.h"
#include "survey/surveytimer.h"

namespace fs = std::filesystem;
using namespace savetest;

namespace {

class SurveySave : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        RecordDialogStartDelayMs = 0;
        DataFolder = dir_ / "Данные";
        fs::create_directories(DataFolder / "База");
        DeviceModelName = "ЛОФ3-С";
    }
    TREALTIME_SURVEY_TOOL* Keep(TREALTIME_SURVEY_TOOL* w) {
        windows_.emplace_back(w);
        return w;
    }
    // The curves of a ЛОФ3-С survey window: minute indices 0..points-1
    // scaled to span minutes, U,В = 3 + index, P,МПа = 10 - index.
    TREALTIME_SURVEY_TOOL* Survey(int points, float span, long double startMinutes) {
        auto* w = Keep(CreateLof3SSurveyWindow("сохранение", startMinutes * 60));
        for (int i = 0; i < points; ++i) {
            const float x = span * float(i) / float(points - 1);
            for (DATAFLOAT* c : Curves(w)) {
                const std::string n = NamePiece(*c);
                Put(c, x, n == "Время" ? x : n == "U,В" ? 3 + x : 10 - x);
            }
        }
        return w;
    }
    // A ВЕРОН survey window of two minutes, a point every 10 s: each curve
    // holds i at point i, each coil row 1000 i + its channel.
    TREALTIME_SURVEY_TOOL* VeronSurvey(const std::string& title) {
        auto* w = Keep(CreateVeronSurveyWindow(title, 0));
        auto* coil = static_cast<DATAFLOATDIM*>(
            FindNamed("ЛМкатушка&" + w->DecayPlanName(), DATAFLOATDIM::kClassName));
        EXPECT_NE(coil, nullptr);
        for (int i = 0; coil && i <= 12; ++i) {
            const float x = float(i) / 6.0f;
            for (DATAFLOAT* c : Curves(w))
                if (NamePiece(*c) != "ЛМ") Put(c, x, NamePiece(*c) == "Время" ? x : float(i));
            float row[27];
            for (int c = 0; c < 27; ++c) row[c] = float(1000 * i + c);
            coil->SetData(row, x);
        }
        return w;
    }
    // Saves the window as DEV only, as file name in the test's folder, which
    // the save says, and opens that file: the window it opens in.
    TREALTIME_SURVEY_TOOL* SavedAndOpened(TREALTIME_SURVEY_TOOL* w, const std::string& name) {
        Check(w, {w->SAVE2DEV});
        {
            DialogScript script({ChooseFileOrClose(dir_ / name)});
            w->SAVEDATA->click();
            ExpectToldWhere(script.messages, {dir_ / (name + ".dev")});
        }
        DialogScript shown({[](QDialog&) {}});
        if (!OpenRecordFile(nullptr, dir_ / (name + ".dev"))) {
            ADD_FAILURE() << "not opened: " << (shown.messages.empty() ? "" : shown.messages[0]);
            return nullptr;
        }
        return Keep(REALTIME_SURVEY_TOOL);
    }
    // The curve choice of an AGL export: the line of the curve ticked,
    // "Продолжить".
    static DialogScript::Step PickCurve(const char* curve) {
        return [curve](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("LISTSAVAGL");
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(d.windowTitle().toStdString(), "Сохраняемые кривые");
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith(QString::fromUtf8(curve) + ' '))
                    list->item(i)->setCheckState(Qt::Checked);
            Click(d, "OKBtn");
        };
    }
    // One line of the AGL index file, as its reader takes it.
    struct AglLine {
        char name[64] = {}, file[64] = {};
        double begin = 0, end = 0, step = 0;
        int kind = 0, type = 0;
    };
    static AglLine ReadAglLine(const std::string& line) {
        AglLine a;
        EXPECT_EQ(std::sscanf(line.c_str(), "%63s %lf %lf %63s %d %lf %d", a.name, &a.begin, &a.end,
                              a.file, &a.kind, &a.step, &a.type),
                  7)
            << line;
        return a;
    }
    static std::vector<DATAFLOAT*> Curves(TREALTIME_SURVEY_TOOL* w) {
        std::vector<DATAFLOAT*> out;
        for (OBJ* o : Root()->SearchAll(w->PlotPlanName().c_str(), DATAFLOAT::kClassName, 2))
            out.push_back(static_cast<DATAFLOAT*>(o));
        return out;
    }
    static DATAFLOAT* Curve(TREALTIME_SURVEY_TOOL* w, const std::string& caption) {
        for (DATAFLOAT* c : Curves(w))
            if (NamePiece(*c) == caption) return c;
        return nullptr;
    }
    // Feeds the window as the live survey does: samples handed over every
    // 5 s from the window's start, P,МПа = 10 + k, U,В = 3, T,C and Т,С =
    // 20 + k for sample k, and the redraw tick after every tenth, which
    // moves the time series' end with the axis, off the newest sample.
    static void FeedLive(TREALTIME_SURVEY_TOOL* w, int samples) {
        w->setWindowState(Qt::WindowNoState);
        w->resize(900, 600);
        w->show();
        for (int k = 0; k < samples; ++k) {
            SurveySample s;
            s.time = 5 * k;
            const float v = float(k);
            s.values = {{"P,МПа", 10 + v}, {"U,В", 3}, {"T,C", 20 + v}, {"\u0422,\u0421", 20 + v}};
            s.coil.assign(27, v);
            ApplySurveySample(*w, s);
            if (k % 10 == 9) SurveyRedrawTick(*w);
        }
        SurveyRedrawTick(*w);
    }
    // ChooseFile, and a dialog its mode kept open (the mode refused) closed,
    // so the test goes on to report what was said.
    static DialogScript::Step ChooseFileOrClose(const fs::path& file) {
        return [file](QDialog& d) {
            ChooseFile(file)(d);
            if (d.isVisible()) d.reject();
        };
    }
    // The one message of a save: it names every file written.
    static void ExpectToldWhere(const std::vector<std::string>& messages,
                                std::initializer_list<fs::path> files) {
        ASSERT_EQ(messages.size(), 1u);
        for (const fs::path& f : files)
            EXPECT_NE(messages.front().find(f.string()), std::string::npos)
                << messages.front() << " lacks " << f;
    }
    static void Check(TREALTIME_SURVEY_TOOL* w, std::initializer_list<QCheckBox*> on) {
        for (QCheckBox* b : {w->SAVE2DEV, w->SAVE2LAS, w->SAVETOEXCEL, w->SAVE2AGL, w->SAVE2DAT})
            b->setChecked(false);
        for (QCheckBox* b : on) b->setChecked(true);
    }

    testsupport::TempDir dir_;
    // The windows the tests build are theirs.
    std::vector<std::unique_ptr<TREALTIME_SURVEY_TOOL>> windows_;

  private:
    testsupport::Restore<int> delay_{RecordDialogStartDelayMs};
    testsupport::Restore<fs::path> folder_{DataFolder};
    testsupport::Restore<std::string> model_{DeviceModelName};
};

}  // namespace

TEST_F(SurveySave, SavedSurveyOpensAgainWithTheSameCurves) {
    const long double start = 29000000.0L;
    TREALTIME_SURVEY_TOOL* w = Survey(61, 10.0f, start);  // a point every 10 s
    Check(w, {w->SAVE2DEV, w->SAVE2LAS, w->SAVETOEXCEL});
    w->STEPSAVE->setText("20");
    std::vector<fs::path> opened;
    Io().openWithDesktop = [&opened](const fs::path& f) {
        opened.push_back(f);
        return true;
    };
    {
        DialogScript script({ChooseFile(dir_ / "s1")});
        w->SAVEDATA->click();
        EXPECT_EQ(script.shown, (std::vector<std::string>{"Сохранение записи прибора"}));
        ExpectToldWhere(script.messages, {dir_ / "s1.dev", dir_ / "s1.las", dir_ / "s1.xlsx"});
    }
    ResetIo();
    EXPECT_TRUE(fs::exists(dir_ / "s1.las"));
    EXPECT_TRUE(fs::exists(dir_ / "s1.xlsx"));
    EXPECT_EQ(opened, (std::vector<fs::path>{dir_ / "s1.xlsx"}));
    ASSERT_TRUE(fs::exists(dir_ / "s1.dev"));

    DialogScript shown({[](QDialog&) {}});  // the survey window itself
    ASSERT_TRUE(OpenRecordFile(nullptr, dir_ / "s1.dev"));
    auto* back = Keep(REALTIME_SURVEY_TOOL);
    ASSERT_NE(back, w);
    EXPECT_EQ(back->windowTitle().toStdString(), (dir_ / "s1.dev").string());
    for (const char* caption : {"U,В", "P,МПа"}) {
        DATAFLOAT* a = Curve(w, caption);
        DATAFLOAT* b = Curve(back, caption);
        ASSERT_TRUE(a && b) << caption;
        ASSERT_EQ(b->NumbElements(), 31u + 1) << caption;  // 600 s at 20 s
        EXPECT_EQ(b->GetStartIndex(), std::trunc(start * 60) / 60);
        for (unsigned long i = 1; i < b->NumbElements(); ++i) {
            const float x = b->GetIndex(i, 1);
            EXPECT_NEAR(x, float(i - 1) / 3.0f, 1e-4);
            EXPECT_FLOAT_EQ(*static_cast<float*>(b->GetData(i, 1)), a->Value(x, 1))
                << caption << " at " << x;
        }
    }
    EXPECT_TRUE(Curve(back, "Время"));
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(back->TIMER_REDRAW_GRAPH_BOX->isActive());
    EXPECT_TRUE(back->AUTOSCRL->isHidden());
    EXPECT_EQ(DeviceModelName, "ЛОФ3-С");
}

// A survey saved into the database comes back in the record dialog's tree
// with the area, borehole and record it was saved with. An area without a
// borehole is asked about; the user fills the borehole and saves. No area
// is asked about too; the user goes on without one.
TEST_F(SurveySave, RecordPlaceComesBackInTheRecordDialog) {
    struct Case {
        const char* area;
        const char* borehole;  // typed first
        const char* filled;    // typed after the question, when there is one
        const char* record;
    };
    const Case cases[] = {
        {"Тест101", "Скв1", nullptr, "Р1"},
        {"", "Скв2", nullptr, "Р2"},
        {"Тест101", "", "Скв3", "Р3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        TREALTIME_SURVEY_TOOL* w = Survey(4, 1.0f, 29000000.0L);
        Check(w, {w->SAVE2DEV});
        w->STEPSAVE->setText("20");
        const std::string borehole = c.filled ? c.filled : c.borehole;
        {
            DialogScript script({[&](QDialog& d) {
                                    Edit(d, "AREA")->setText(QString::fromUtf8(c.area));
                                    Edit(d, "BOREHOLE")->setText(QString::fromUtf8(c.borehole));
                                    Edit(d, "RECORD")->setText(QString::fromUtf8(c.record));
                                    Click(d, "OKBtn");
                                    if (!c.filled) return;
                                    ASSERT_TRUE(d.isVisible()) << "saved without a borehole";
                                    Edit(d, "BOREHOLE")->setText(QString::fromUtf8(c.filled));
                                    Click(d, "OKBtn");
                                }},
                                // No area is asked about too; Yes files it so.
                                c.filled  ? std::deque<bool>{false}
                                : *c.area ? std::deque<bool>{}
                                          : std::deque<bool>{true});
            w->SAVEDATA->click();
            ExpectToldWhere(script.messages, {std::string(c.record) + ".dev"});
        }
        const std::string file = std::string(c.record) + ".dev";
        EXPECT_TRUE(fs::exists(DataFolder / "База" / c.area / borehole / file));

        TSAVEDATSETUP d(0);
        d.show();
        d.TREEBASE->expandAll();
        const auto items = d.TREEBASE->findItems(QString::fromStdString(file),
                                                 Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        d.TREEBASE->setCurrentItem(items[0]);
        d.TREEBASEClick();
        EXPECT_EQ(d.AREA->text().toStdString(), c.area);
        EXPECT_EQ(d.BOREHOLE->text().toStdString(), borehole);
        EXPECT_EQ(d.RECORD->text().toStdString(), file);
    }
}

// A survey opened from the database proposes its own area and borehole when
// it is saved again; one opened from elsewhere proposes none.
TEST_F(SurveySave, ASurveyReadFromTheDatabaseProposesItsPlace) {
    TREALTIME_SURVEY_TOOL* w = Survey(4, 1.0f, 29000000.0L);
    Check(w, {w->SAVE2DEV});
    w->STEPSAVE->setText("20");
    {
        DialogScript script({[&](QDialog& d) {
            Edit(d, "AREA")->setText(QString::fromUtf8("Тест101"));
            Edit(d, "BOREHOLE")->setText(QString::fromUtf8("Скв1"));
            Edit(d, "RECORD")->setText(QString::fromUtf8("Р1"));
            Click(d, "OKBtn");
        }});
        w->SAVEDATA->click();
    }
    const fs::path inBase = DataFolder / "База" / "Тест101" / "Скв1" / "Р1.dev";
    ASSERT_TRUE(fs::exists(inBase));
    fs::copy_file(inBase, dir_ / "elsewhere.dev");

    struct Case {
        fs::path file;
        const char* area;
        const char* borehole;
    };
    for (const Case& c : {Case{inBase, "Тест101", "Скв1"}, Case{dir_ / "elsewhere.dev", "", ""}}) {
        SCOPED_TRACE(c.file.string());
        TREALTIME_SURVEY_TOOL* back = nullptr;
        {
            DialogScript shown({[](QDialog&) {}});
            ASSERT_TRUE(OpenRecordFile(nullptr, c.file));
            back = Keep(REALTIME_SURVEY_TOOL);
        }
        Check(back, {back->SAVE2DEV});
        back->STEPSAVE->setText("20");
        std::string area = "-", borehole = "-";
        DialogScript script({[&](QDialog& d) {
            area = Edit(d, "AREA")->text().toStdString();
            borehole = Edit(d, "BOREHOLE")->text().toStdString();
            Click(d, "CancelBtn");
        }});
        back->SAVEDATA->click();
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(borehole, c.borehole);
    }
}

TEST_F(SurveySave, StepMustBeAPositiveWholeNumber) {
    TREALTIME_SURVEY_TOOL* w = Survey(10, 1.0f, 0);
    Check(w, {w->SAVE2DEV});
    struct Case {
        const char* step;
        const char* message;
    };
    const Case cases[] = {{"0", "Шаг сохранения должен быть больше нуля"},
                          {"-5", "Шаг сохранения должен быть больше нуля"},
                          {"1.5", "Шаг должен быть целым числом"},
                          {"шаг", "Шаг должен быть целым числом"}};
    for (const Case& c : cases) {
        w->STEPSAVE->setText(c.step);
        DialogScript script;  // no record dialog may open
        w->SAVEDATA->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{c.message}) << c.step;
    }
    EXPECT_TRUE(fs::is_empty(DataFolder / "База"));
}

TEST_F(SurveySave, NoFormatTickedIsSaid) {
    TREALTIME_SURVEY_TOOL* w = Survey(10, 1.0f, 0);
    Check(w, {});
    DialogScript script;  // no dialog may open
    w->SAVEDATA->click();
    EXPECT_EQ(script.messages,
              std::vector<std::string>{"Не выбран формат файла: отметьте DEV, EXCEL или LAS"});
    EXPECT_TRUE(fs::is_empty(DataFolder / "База"));
}

// Samples 10 s apart saved at "Шаг" 1, 10, 24 and 30: a row for each sample,
// or every second or third one, the LAS saying the step written (the nearest
// whole number of samples' steps), which the save tells when it is not the
// one asked for.
TEST_F(SurveySave, AStepIsAWholeNumberOfTheSamplesOwnAndSaid) {
    TREALTIME_SURVEY_TOOL* w = Survey(61, 10.0f, 0);
    Check(w, {w->SAVE2LAS});
    struct Case {
        const char* step;
        long written;
        size_t rows;
    };
    for (const Case& c :
         {Case{"1", 10, 61}, Case{"10", 10, 61}, Case{"24", 20, 31}, Case{"30", 30, 21}}) {
        SCOPED_TRACE(c.step);
        w->STEPSAVE->setText(c.step);
        const std::string name = std::string("step") + c.step;
        DialogScript script({ChooseFile(dir_ / name)});
        w->SAVEDATA->click();
        ExpectToldWhere(script.messages, {dir_ / (name + ".las")});
        const bool said =
            script.messages.front().find("Строки записаны с шагом " + std::to_string(c.written) +
                                         ", ") != std::string::npos;
        EXPECT_EQ(said, std::to_string(c.written) != c.step) << script.messages.front();
        auto facts = testsupport::ReadLasFacts(dir_ / (name + ".las"));
        EXPECT_EQ(facts["STRICT"], "OK");
        EXPECT_EQ(facts["ROWS"], std::to_string(c.rows));
        const LasLog log = ReadLasFile(dir_ / (name + ".las"));
        ASSERT_EQ(log.rows.size(), c.rows);
        const size_t u =
            size_t(std::find(log.curves.begin(), log.curves.end(), "U,В") - log.curves.begin());
        ASSERT_LT(u, log.curves.size());
        for (size_t k = 0; k < c.rows; ++k) {
            const double second = double(k) * double(c.written);
            EXPECT_EQ(log.rows[k][0], second) << k;
            // "U,В" holds 3 + the minute of its sample.
            EXPECT_NEAR(log.rows[k][u], 3 + second / 60, 1e-5) << k;
        }
    }
}

TEST_F(SurveySave, CancelEndsTheSaveAndRefusingTheOverwriteSkipsOneInterval) {
    TREALTIME_SURVEY_TOOL* w = Survey(61, 10.0f, 0);
    DATAFLOAT* time = Curve(w, "Время");
    for (float at : {1.0f, 2.0f, 5.0f, 6.0f}) Mark(time, at);
    Check(w, {w->SAVE2LAS});
    {
        DialogScript script({Press("CancelBtn")});
        w->SAVEDATA->click();
        EXPECT_EQ(script.shown.size(), 1u) << "no dialog after the cancel";
    }
    testsupport::WriteFileBytes(dir_ / "old.las", "old");
    // Enter on the real question refuses the overwrite as "Нет" does.
    for (const UserAnswer answer : {UserAnswer::No, UserAnswer::Enter}) {
        SCOPED_TRACE(AnswerName(answer));
        const std::string next = answer == UserAnswer::No ? "new" : "newer";
        {
            const auto script =
                ScriptWithAnswer(answer, "Файл уже существует", {ChooseFile(dir_ / "old")},
                                 {ChooseFile(dir_ / next)});
            w->SAVEDATA->click();
            EXPECT_EQ(
                script->questions,
                (std::vector<std::string>{"Предупреждение: Файл уже существует. Продолжить ?"}));
        }
        EXPECT_EQ(testsupport::ReadFileBytes(dir_ / "old.las"), "old");
        // The second interval, 5 to 6 minutes at 10 s: 7 rows, each begun by
        // a line end, and the line end after the last.
        const std::string las = testsupport::ReadFileBytes(dir_ / (next + ".las"));
        EXPECT_NE(las.find("  STOP.S                  60.00"), std::string::npos);
        EXPECT_EQ(std::count(las.begin(), las.end(), '\n'), 23 + 3 + 7 + 1);
    }
}

// Replacing a record file is asked once: in the save dialog of "Обзор"
// (the test's browse stands for it) and nothing more, or, for a path typed,
// in the record dialog alone.
TEST_F(SurveySave, ReplacingAFileIsAskedOnce) {
    TREALTIME_SURVEY_TOOL* w = Survey(10, 1.0f, 0);
    Check(w, {w->SAVE2DEV});
    const fs::path old = dir_ / "old.dev";
    for (bool browsed : {true, false}) {
        SCOPED_TRACE(browsed ? "browsed" : "typed");
        testsupport::WriteFileBytes(old, "old");
        int browses = 0;
        auto choose = [&](QDialog& d) {
            Io().saveFile = [&](QWidget*, const std::string&, const fs::path&, const std::string&) {
                ++browses;
                return old;
            };
            auto* s = dynamic_cast<TSAVEDATSETUP*>(&d);
            ASSERT_NE(s, nullptr);
            s->RadioButtonFile->click();
            if (browsed)
                s->SpeedButton2->click();
            else
                s->PATHOFFILE->setText(QString::fromStdString(old.string()));
            Click(d, "OKBtn");
        };
        std::deque<bool> answers;
        if (!browsed) answers.push_back(true);
        DialogScript script({choose}, answers);
        w->SAVEDATA->click();
        EXPECT_EQ(browses, browsed ? 1 : 0);
        EXPECT_EQ(script.questions,
                  browsed ? std::vector<std::string>{}
                          : std::vector<std::string>{
                                "Предупреждение: Запись уже существует. Продолжить ?"});
        ExpectToldWhere(script.messages, {old});
        EXPECT_NE(testsupport::ReadFileBytes(old), "old");
    }
}

TEST_F(SurveySave, DatExportShowsOneRecordDialogPerConsecutiveLabelPair) {
    DeviceModelName = "ВЕРОН";
    auto* w = Keep(CreateVeronSurveyWindow("дат", 0));
    DATAFLOAT* time = Curve(w, "Время");
    for (int i = 0; i <= 100; ++i) Put(time, float(i), float(i));
    for (DATAFLOAT* c : Curves(w))
        if (c != time && NamePiece(*c) != "ЛМ")
            for (int i = 0; i <= 100; ++i) Put(c, float(i), 1.0f);
    Check(w, {w->SAVE2DAT});
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    auto record = [&ranges, w](QDialog& d) {
        auto& dialog = static_cast<TSAVEDATSETUP&>(d);
        EXPECT_EQ(dialog.Options().ownerPrefix, w->PlotPlanName());
        EXPECT_EQ(dialog.Options().curveFilter, w->DecayPlanName());
        EXPECT_EQ(DialogMode, 19);
        EXPECT_EQ(dialog.RECORD->text().indexOf(':'), -1);
        ranges.emplace_back(dialog.Options().firstElement, dialog.Options().stopElement);
        d.reject();
    };
    {
        DialogScript script({record});
        w->SAVEDATA->click();
        EXPECT_EQ(script.shown, (std::vector<std::string>{"Сохранение данных в файл"}));
    }
    // Without labels: the whole plan, its first element up to the one past
    // its last.
    EXPECT_EQ(ranges.back(), std::make_pair(uint32_t(1), uint32_t(102)));
    for (float at : {10.0f, 20.0f, 30.0f}) Mark(time, at);
    {
        DialogScript script({record, record});
        w->SAVEDATA->click();
        EXPECT_EQ(script.shown.size(), 2u);
    }
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[1].first, 11u);
    EXPECT_EQ(ranges[2].first, 21u);
    EXPECT_EQ(ranges[2].second, time->GetIndex(30.0f, 1));
}

TEST_F(SurveySave, DatExportWritesTheFramesOfEachLabelPair) {
    DeviceModelName = "ВЕРОН";
    auto* w = Keep(CreateVeronSurveyWindow("дат", 0));
    DATAFLOAT* time = Curve(w, "Время");
    for (int i = 0; i <= 100; ++i) Put(time, float(i), float(i));
    DATAFLOAT* pressure = Curve(w, "P,МПа");
    ASSERT_NE(pressure, nullptr);
    for (int i = 0; i <= 100; ++i) Put(pressure, float(i), 0.5f * float(i));
    for (float at : {10.0f, 20.0f, 30.0f}) Mark(time, at);
    Check(w, {w->SAVE2DAT});
    {
        DialogScript script({ChooseFile(dir_ / "a"), ChooseFile(dir_ / "b")});
        w->SAVEDATA->click();
        EXPECT_EQ(script.shown.size(), 2u);
        // Each dialog tells the file it wrote.
        ASSERT_EQ(script.messages.size(), 2u);
        ExpectToldWhere({script.messages[0]}, {dir_ / "a.dat"});
        ExpectToldWhere({script.messages[1]}, {dir_ / "b.dat"});
    }
    // Minutes 10 to 19, then 20 to 29: the first mark's element on, up to
    // the second's.
    for (const auto& [name, first] : {std::pair{"a.dat", 10.0f}, std::pair{"b.dat", 20.0f}}) {
        SCOPED_TRACE(name);
        const std::string b = testsupport::ReadFileBytes(dir_ / name);
        ASSERT_EQ(b.size(), 10 * 232u);
        float x, p;
        std::memcpy(&x, b.data() + 228, 4);
        std::memcpy(&p, b.data(), 4);
        EXPECT_EQ(x, first);
        EXPECT_EQ(p, 0.5f * first);
        std::memcpy(&x, b.data() + 9 * 232 + 228, 4);
        EXPECT_EQ(x, first + 9);
    }
}

// A pair of marks that reaches past the samples holds the samples between
// them: a first mark before the first sample starts at it, a second mark past
// the newest takes the newest in.
TEST_F(SurveySave, DatExportOfMarksBeyondTheSamplesHoldsTheSamplesBetween) {
    DeviceModelName = "ВЕРОН";
    struct Case {
        float from, to;     // the marks, minutes
        float first, last;  // the minutes of the first and last frame
    };
    const Case cases[] = {{90, 200, 90, 100}, {-5, 10, 0, 9}, {-5, 200, 0, 100}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        auto* w = Keep(CreateVeronSurveyWindow("дат-метки", 0));
        DATAFLOAT* time = Curve(w, "Время");
        DATAFLOAT* pressure = Curve(w, "P,МПа");
        for (int i = 0; i <= 100; ++i) {
            Put(time, float(i), float(i));
            Put(pressure, float(i), 0.5f * float(i));
        }
        for (float at : {c.from, c.to}) Mark(time, at);
        Check(w, {w->SAVE2DAT});
        const std::string name = "m" + std::to_string(++n);
        {
            DialogScript script({ChooseFileOrClose(dir_ / name)});
            w->SAVEDATA->click();
            ExpectToldWhere(script.messages, {dir_ / (name + ".dat")});
        }
        const std::string b = testsupport::ReadFileBytes(dir_ / (name + ".dat"));
        const size_t frames = size_t(c.last - c.first) + 1;
        ASSERT_EQ(b.size(), frames * 232u);
        for (size_t f = 0; f < frames; ++f) {
            float x, p;
            std::memcpy(&x, b.data() + f * 232 + 228, 4);
            std::memcpy(&p, b.data() + f * 232, 4);
            EXPECT_EQ(x, c.first + float(f)) << "frame " << f;
            EXPECT_EQ(p, 0.5f * x) << "frame " << f;
        }
    }
}

TEST_F(SurveySave, AglStepOfOneSecondAndEachSaveItsOwnFile) {
    DeviceModelName = "КЕБ6";
    auto* w = Keep(CreateKeb6SurveyWindow("агл", 0));
    ASSERT_TRUE(w->SAVE2AGL->isVisibleTo(w));
    DATAFLOAT* p = Curve(w, "P,МПа");
    for (int i = 0; i <= 600; ++i) Put(p, float(i) / 60.0f, float(i));  // 601 points, 10 min
    Check(w, {w->SAVE2AGL});
    for (int save = 0; save < 2; ++save) {
        DialogScript script({PickCurve("P,МПа")});
        w->SAVEDATA->click();
        ASSERT_EQ(script.messages.size(), 1u);
    }
    const std::string index = grafon::FromCp1251(testsupport::ReadFileBytes(DataFolder / "agl"));
    std::vector<std::string> lines;
    for (size_t at = 0, e; (e = index.find("\r\n", at)) != std::string::npos; at = e + 2)
        lines.push_back(index.substr(at, e - at));
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::string> files;
    for (const std::string& line : lines) {
        const AglLine a = ReadAglLine(line);
        EXPECT_EQ(std::string(a.name), "P,МПа");
        EXPECT_EQ(a.begin, 0.0);
        EXPECT_EQ(a.end, 600.0);
        EXPECT_EQ(a.kind, 44);
        EXPECT_EQ(a.step, 1.0);
        EXPECT_EQ(a.type, 3);  // "P,МПа" is the pressure P with its unit
        EXPECT_EQ(std::string(a.file).substr(0, std::string("P,МПа").size()), "P,МПа");
        files.push_back(a.file);
        EXPECT_EQ(fs::file_size(DataFolder / a.file), 601u * 4);
    }
    EXPECT_NE(files[0], files[1]);
    const std::string bytes = testsupport::ReadFileBytes(DataFolder / files[0]);
    float last = 0;
    std::memcpy(&last, bytes.data() + 600 * 4, 4);
    EXPECT_NEAR(last, 600.0f, 1e-3);
}

TEST_F(SurveySave, VeronSurveyWithItsCoilRowsOpensAgain) {
    DeviceModelName = "ВЕРОН";
    auto* w = VeronSurvey("верон-сохранение");
    auto* coil = static_cast<DATAFLOATDIM*>(
        FindNamed("ЛМкатушка&" + w->DecayPlanName(), DATAFLOATDIM::kClassName));
    ASSERT_NE(coil, nullptr);
    auto* back = SavedAndOpened(w, "v");
    ASSERT_NE(back, nullptr);
    ASSERT_FALSE(back->DecayPlanName().empty());
    auto* coil2 = static_cast<DATAFLOATDIM*>(
        FindNamed("ЛМкатушка&" + back->DecayPlanName(), DATAFLOATDIM::kClassName));
    ASSERT_NE(coil2, nullptr);
    ASSERT_EQ(coil2->NumbElements(), 13u + 1);
    for (unsigned long i = 1; i < coil2->NumbElements(); ++i) {
        const float* a = static_cast<float*>(coil->GetData(i, 1));
        const float* b = static_cast<float*>(coil2->GetData(i, 1));
        EXPECT_EQ(std::vector<float>(b, b + 27), std::vector<float>(a, a + 27)) << i;
        EXPECT_NEAR(coil2->GetIndex(i, 1), coil->GetIndex(i, 1), 1e-5);
    }
    DATAFLOAT* u = Curve(back, "U,В");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(*static_cast<float*>(u->GetData(13UL, 1)), 12.0f);
    // The column view shows the coil series again, channel 0.
    DATAFLOAT* column = Curve(back, "ЛМ");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->NumbElements(), coil2->NumbElements());
    EXPECT_EQ(*static_cast<float*>(column->GetData(13UL, 1)), 12000.0f);
}

// A depth curve of a few points kilometres apart: the user is told why it
// is not exported, and no file is made.
TEST_F(SurveySave, AglPastTheSampleLimitIsToldAndWritesNothing) {
    DeviceModelName = "КЕБ6";
    auto* w = Keep(CreateKeb6SurveyWindow("агл-предел", 0));
    DATAFLOAT* gk = NewCurve(w->PlotPlanName(), "ГК", "глубина");
    for (float at : {0.0f, 1.0f, float(2147483647.0 / 60.0)}) Put(gk, at, 1.0f);
    Check(w, {w->SAVE2AGL});
    DialogScript script({PickCurve("ГК")});
    w->SAVEDATA->click();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0],
              "Кривая ГК: слишком много точек выборки (357913961), допустимо не более 10000000");
    EXPECT_EQ(testsupport::FolderEntries(DataFolder), std::vector<std::string>{"База"});
}

namespace {

// Once the "Запись файла" window shows, from the window's events while the
// save writes: the save button's state, then a second click on it and the
// command itself.
class SaveAgain : public QObject {
  public:
    explicit SaveAgain(TREALTIME_SURVEY_TOOL* w) : w_(w) { qApp->installEventFilter(this); }
    ~SaveAgain() override { qApp->removeEventFilter(this); }
    int tries = 0;
    bool buttonOff = false;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* form = qobject_cast<TProgressForm*>(o);
        if (form && e->type() == QEvent::Show &&
            form->windowTitle() == QString::fromUtf8("Запись файла"))
            QTimer::singleShot(0, form, [this] {
                ++tries;
                buttonOff = !w_->SAVEDATA->isEnabled();
                w_->SAVEDATA->click();
                w_->SAVEDATAClick();
            });
        return false;
    }

  private:
    TREALTIME_SURVEY_TOOL* w_;
};

}  // namespace

// A second save asked for while the files are written is not taken: the
// button is off and the command opens no dialog; the first save's files
// still come, and the button is on again.
TEST_F(SurveySave, SecondSaveWhileWritingIsNotTaken) {
    for (const bool agl : {false, true}) {
        SCOPED_TRACE(agl);
        TREALTIME_SURVEY_TOOL* w = nullptr;
        std::vector<DialogScript::Step> steps;
        if (agl) {
            DeviceModelName = "КЕБ6";
            w = Keep(CreateKeb6SurveyWindow("агл-дважды", 0));
            DATAFLOAT* p = Curve(w, "P,МПа");
            for (int i = 0; i <= 600; ++i) Put(p, float(i) / 60.0f, float(i));
            Check(w, {w->SAVE2AGL});
            steps.push_back(PickCurve("P,МПа"));
        } else {
            DeviceModelName = "ЛОФ3-С";
            w = Survey(61, 10.0f, 29000000.0L);
            Check(w, {w->SAVE2DEV});
            w->STEPSAVE->setText("20");
            steps.push_back(ChooseFile(dir_ / "twice"));
        }
        SaveAgain again(w);
        {
            DialogScript script(steps);
            w->SAVEDATA->click();
            EXPECT_EQ(script.shown.size(), 1u);
            ExpectToldWhere(script.messages, {agl ? DataFolder : dir_ / "twice.dev"});
        }
        EXPECT_EQ(again.tries, 1);
        EXPECT_TRUE(again.buttonOff);
        EXPECT_TRUE(w->SAVEDATA->isEnabled());
        if (agl)
            EXPECT_TRUE(fs::exists(DataFolder / "agl"));
        else
            EXPECT_TRUE(fs::exists(dir_ / "twice.dev"));
    }
}

// A ВЕРОН survey read from a file keeps its own model: exported after another
// instrument was found, its DAT file is in ВЕРОН's frames and its record
// name is ВЕРОН's.
TEST_F(SurveySave, DatExportOfASurveyFromAFileKeepsItsModel) {
    DeviceModelName = "ВЕРОН";
    auto* back = SavedAndOpened(VeronSurvey("верон-файл"), "v");
    ASSERT_NE(back, nullptr);
    DeviceModelName = "ФЕЛ-А";  // found since
    Check(back, {back->SAVE2DAT});
    QString record;
    {
        DialogScript script({[&record, this](QDialog& d) {
            record = static_cast<TSAVEDATSETUP&>(d).RECORD->text();
            ChooseFileOrClose(dir_ / "d")(d);
        }});
        back->SAVEDATA->click();
        ExpectToldWhere(script.messages, {dir_ / "d.dat"});
    }
    EXPECT_TRUE(record.startsWith(QString::fromUtf8("ВЕРОН"))) << record.toStdString();
    const std::string b = testsupport::ReadFileBytes(dir_ / "d.dat");
    ASSERT_EQ(b.size(), 13 * 232u);  // elements 1 to 13
    for (size_t f = 0; f < 13; ++f) {
        float x, p;
        std::memcpy(&x, b.data() + f * 232 + 228, 4);
        std::memcpy(&p, b.data() + f * 232, 4);
        EXPECT_EQ(p, std::round(x * 6)) << "frame " << f;
    }
}

// The live ВЕРОН survey's DAT file holds its samples, each frame the values
// of its moment, and says where it went.
TEST_F(SurveySave, DatExportOfALiveSurveyHoldsItsSamples) {
    DeviceModelName = "ВЕРОН";
    auto* w = Keep(CreateVeronSurveyWindow("верон-живой", 0));
    const int n = 300;
    FeedLive(w, n);
    DATAFLOAT* time = Curve(w, "Время");
    ASSERT_EQ(time->NumbElements(), 3u);
    ASSERT_NE(time->GetIndex(2UL, 1), float(n - 1) * 5 / 60)
        << "the axis ends off the newest sample";
    // A channel with more points than samples, all at one moment, as the
    // live dielectric channel may come: it holds no survey to follow.
    DATAFLOAT* still = Curve(w, "Диэлькометр");
    ASSERT_NE(still, nullptr);
    for (int k = 0; k < n + 50; ++k) Put(still, 0.5f, 1.0f);
    ASSERT_GT(still->NumbElements(), Curve(w, "U,В")->NumbElements());
    Check(w, {w->SAVE2DAT});
    {
        DialogScript script({ChooseFileOrClose(dir_ / "live")});
        w->SAVEDATA->click();
        ExpectToldWhere(script.messages, {dir_ / "live.dat"});
    }
    const std::string b = testsupport::ReadFileBytes(dir_ / "live.dat");
    ASSERT_EQ(b.size() % 232, 0u);
    ASSERT_GE(b.size() / 232, size_t(n - 2));
    for (size_t f = 0; f < b.size() / 232; ++f) {
        float x, p, u;
        std::memcpy(&x, b.data() + f * 232 + 228, 4);
        std::memcpy(&p, b.data() + f * 232, 4);
        std::memcpy(&u, b.data() + f * 232 + 36 * 4, 4);
        ASSERT_EQ(p, 10 + std::round(x * 12)) << "frame " << f << " at " << x;
        ASSERT_EQ(u, 3.0f) << "frame " << f;
    }
}

// A live survey saved as DEV opens again as it was shown: every sample, no
// row past the newest, and each legend with its own title.
TEST_F(SurveySave, LiveSurveySavedAsDevOpensAgainAsShown) {
    DeviceModelName = "КЕБ6";
    auto* w = Keep(CreateKeb6SurveyWindow("кеб6-живой", 0));
    const int n = 300;
    FeedLive(w, n);
    ASSERT_NE(Curve(w, "Время")->GetIndex(2UL, 1), float(n - 1) * 5 / 60);
    w->STEPSAVE->setText("5");
    auto* back = SavedAndOpened(w, "live");
    ASSERT_NE(back, nullptr);
    for (const char* caption : {"P,МПа", "U,В", "\u0422,\u0421"}) {
        SCOPED_TRACE(caption);
        DATAFLOAT* a = Curve(w, caption);
        DATAFLOAT* b = Curve(back, caption);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->LegParam().TITLEO, a->LegParam().TITLEO);
        ASSERT_EQ(b->NumbElements(), a->NumbElements());
        for (unsigned long i = 1; i < b->NumbElements(); ++i)
            ASSERT_EQ(*static_cast<float*>(b->GetData(i, 1)),
                      *static_cast<float*>(a->GetData(i, 1)))
                << "row " << i;
    }
}

// The AGL files of a live survey go to the work folder, which the save says,
// with the curve's samples.
TEST_F(SurveySave, AglOfALiveSurveySaysWhereItWent) {
    DeviceModelName = "КЕБ6";
    auto* w = Keep(CreateKeb6SurveyWindow("кеб6-агл", 0));
    const int n = 300;
    FeedLive(w, n);
    Check(w, {w->SAVE2AGL});
    std::vector<std::string> messages;
    {
        DialogScript script({PickCurve("P,МПа")});
        w->SAVEDATA->click();
        messages = script.messages;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(DataFolder.string()), std::string::npos) << messages[0];
    const std::string index = grafon::FromCp1251(testsupport::ReadFileBytes(DataFolder / "agl"));
    const AglLine a = ReadAglLine(index);
    EXPECT_NE(messages[0].find(a.file), std::string::npos) << messages[0];
    EXPECT_EQ(a.step, 5.0);
    const std::string bytes = testsupport::ReadFileBytes(DataFolder / a.file);
    ASSERT_EQ(bytes.size(), size_t(n) * 4);
    for (int k = 0; k < n; ++k) {
        float v;
        std::memcpy(&v, bytes.data() + 4 * k, 4);
        ASSERT_EQ(v, 10.0f + float(k)) << "sample " << k;
    }
}

// A save counts the samples it read as saved only when it wrote them all:
// closing after an export of a marked stretch or of some of the curves asks
// about them, after a save of the whole survey it asks nothing.
TEST_F(SurveySave, ClosingAfterAPartialExportAsks) {
    struct Case {
        const char* name;
        QCheckBox* TREALTIME_SURVEY_TOOL::*format;
        std::vector<float> marks;  // minutes, on the time series
        bool asked;
    };
    const Case cases[] = {
        {"DAT of the whole survey", &TREALTIME_SURVEY_TOOL::SAVE2DAT, {}, false},
        {"DAT of a marked stretch", &TREALTIME_SURVEY_TOOL::SAVE2DAT, {1, 2}, true},
        {"AGL of one curve", &TREALTIME_SURVEY_TOOL::SAVE2AGL, {}, true},
        {"DEV of the whole survey", &TREALTIME_SURVEY_TOOL::SAVE2DEV, {}, false},
        {"DEV of a marked interval", &TREALTIME_SURVEY_TOOL::SAVE2DEV, {1, 2}, true},
    };
    DeviceModelName = "ВЕРОН";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = Keep(CreateVeronSurveyWindow("частично " + std::to_string(++n), 0));
        FeedLive(w, 60);
        for (float at : c.marks) Mark(Curve(w, "Время"), at);
        QCheckBox* format = w->*c.format;
        Check(w, {format});
        w->STEPSAVE->setText("5");
        {
            DialogScript script({format == w->SAVE2AGL
                                     ? PickCurve("P,МПа")
                                     : ChooseFileOrClose(dir_ / ("part" + std::to_string(n)))});
            w->SAVEDATA->click();
            EXPECT_EQ(script.messages.size(), 1u) << "what was written";
        }
        DialogScript user({}, c.asked ? std::deque<bool>{false} : std::deque<bool>{});
        w->close();
        EXPECT_EQ(user.questions.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(w->isVisible(), c.asked);
    }
}

// "Продолжить" with no curve ticked says so and keeps the list open; the
// curve ticked then is written.
TEST_F(SurveySave, AglWithNoCurveTickedSaysSoAndKeepsTheList) {
    DeviceModelName = "КЕБ6";
    auto* w = Keep(CreateKeb6SurveyWindow("кеб6-агл-пусто", 0));
    FeedLive(w, 30);
    Check(w, {w->SAVE2AGL});
    bool stayed = false;
    std::vector<std::string> said, messages;
    {
        DialogScript script({[&](QDialog& d) {
            Click(d, "OKBtn");
            stayed = d.isVisible();
            said = script.messages;
            PickCurve("P,МПа")(d);
        }});
        w->SAVEDATA->click();
        messages = script.messages;
    }
    EXPECT_TRUE(stayed);
    EXPECT_EQ(said, std::vector<std::string>{kNoAglCurveChecked});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find(DataFolder.string()), std::string::npos) << messages[1];
    const AglLine a =
        ReadAglLine(grafon::FromCp1251(testsupport::ReadFileBytes(DataFolder / "agl")));
    EXPECT_EQ(std::string(a.name), "P,МПа");
    EXPECT_TRUE(fs::exists(DataFolder / a.file));
}
