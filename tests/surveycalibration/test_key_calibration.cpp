// The key K (the choice of procedures, the label test, the calibration
// folder, pair means and the calibration file written in place) and the
// key P (the pressure verification report) of the survey window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/dlgklbtabl.h"
#include "base/globals.h"
#include "base/numberdialog.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/cp1251.h"
#include "grafon/datafloat.h"
#include "grafon/link.h"
#include "plot/intervalmarks.h"
#include "survey/pointer_support.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey/survey_support.h"
#include "survey/surveyentries.h"
#include "surveycalibration/keycalibration.h"
#include "surveycalibration/labelpairs.h"
#include "surveycalibration/register.h"
#include "surveycalibration/verificationreport.h"

namespace fs = std::filesystem;

namespace {

// A series of value = index at indices 0..100 with labels at positions.
DATAFLOAT* Series(const std::string& name, const std::vector<float>& labels) {
    surveytest::Root();
    DATAFLOAT* s = new_DATAFLOAT(name, 0, nullptr);
    for (int t = 0; t <= 100; ++t) {
        float v = float(t);
        s->SetData(&v, float(t));
    }
    if (!s->LinkCurrent()) s->LinkCurrent(new_LINK(name + "&labels", nullptr));
    uint32_t counter = 0;
    for (float at : labels) AddMark(*s, at, counter, {});
    return s;
}

void Key(QWidget* target, QEvent::Type type, int key, const QString& text = {}) {
    QKeyEvent e(type, key, Qt::NoModifier, 0, 0, 0, text);
    QApplication::sendEvent(target, &e);
}

std::unique_ptr<TREALTIME_SURVEY_TOOL> Window(const char* model) {
    surveytest::Root();
    const std::string m = model;
    TREALTIME_SURVEY_TOOL* w = m == "ВЕРОН"         ? CreateVeronSurveyWindow("Клавиши", 0)
                               : m == "КЕБ6"        ? CreateKeb6SurveyWindow("Клавиши", 0)
                               : m == "ЛОФ3-Т"      ? CreateLof3TSurveyWindow("Клавиши", 0)
                               : m == "ДИЭЛЬКОМЕТР" ? CreateDielectricSurveyWindow("Клавиши")
                                                    : CreateLof3SSurveyWindow("Клавиши", 0);
    w->setWindowState(Qt::WindowNoState);
    w->resize(800, 500);
    w->show();
    return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
}

DATAFLOAT* PlanCurve(TREALTIME_SURVEY_TOOL& w, const std::string& channel) {
    return FindNamedAs<DATAFLOAT>(channel + "&" + w.PlotPlanName());
}

class KeyEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        surveytest::Root();
        KlbBaseFolder = dir.path();
        RegisterSurveyCalibration();
    }
    void TearDown() override {
        SurveyKeyCalibration = nullptr;
        SurveyVerificationReport = nullptr;
        for (KeyProcedure p : {KeyProcedure::Pressure, KeyProcedure::Temperature,
                               KeyProcedure::Dielectric, KeyProcedure::Gamma})
            KeyProcedureOf(p) = nullptr;
    }
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> base_{KlbBaseFolder};
    testsupport::Restore<std::string> model_{DeviceModelName};
};

}  // namespace

// The window's family decides; the label test runs at most once, and only
// for the labelled sets (the КЕБ group's texts for КЕБ6, КЕБ7 and ЛОФ3-Т).
TEST(KeyCalibrationChoice, ProceduresByFamilyAndLabels) {
    using enum KeyProcedure;
    using F = SurveyFamily;
    const LabelledTexts all{true, true, true, true, true};
    const LabelledTexts tpOnly{true, false, false, false, false};
    const LabelledTexts noTp{false, true, true, true, true};
    struct Case {
        SurveyFamily family;
        LabelledTexts labelled;
        std::vector<KeyProcedure> procedures;
        int tests;         // label tests made
        bool keb = false;  // the test asked for the КЕБ group's texts
    };
    const Case cases[] = {
        {F::Dielectric, all, {Dielectric}, 0},
        {F::Lof3S, {}, {Pressure}, 0},
        {F::Lof3S, all, {Pressure}, 0},
        {F::Veron, all, {Pressure, Dielectric, Gamma, Temperature}, 1},
        {F::Veron, tpOnly, {}, 1},
        {F::Veron, noTp, {Dielectric, Gamma, Temperature}, 1},
        {F::Keb6, tpOnly, {}, 1, true},
        {F::Keb7, all, {Pressure, Temperature}, 1, true},
        {F::Lof3T, noTp, {Temperature}, 1, true},
    };
    for (const Case& c : cases) {
        int tests = 0;
        bool keb = false;
        const auto got = KeyProcedures(c.family, [&](bool kebGroup) {
            ++tests;
            keb = kebGroup;
            return c.labelled;
        });
        const int family = int(c.family);
        EXPECT_EQ(got, c.procedures) << family;
        EXPECT_EQ(tests, c.tests) << family;
        EXPECT_EQ(keb, c.keb) << family;
    }
}

// Pairs of the sorted labels; an odd last label is left out; a label past
// the series gives its pair no mean.
TEST(KeyCalibrationMeans, LabelPairMeans) {
    struct Case {
        std::vector<float> labels;
        std::vector<std::optional<float>> means;
    };
    const Case cases[] = {
        {{10, 20}, {15.0f}},
        {{20.9f, 10.5f}, {15.0f}},
        {{50, 10, 40, 30, 20}, {15.0f, 35.0f}},
        {{30, 30}, {30.0f}},
        {{10}, {}},
        {{10, 20, 90, 150}, {15.0f, std::nullopt}},
        {{-5, 20}, {std::nullopt}},
    };
    int n = 0;
    for (const Case& c : cases) {
        DATAFLOAT* s = Series("P,ед.ацп&пары" + std::to_string(n++), c.labels);
        EXPECT_EQ(LabelPairMeans(*s), c.means) << c.labels.size() << " labels";
        EXPECT_EQ(SeriesLabelCount(*s), c.labels.size());
        delete_OBJ(s);
    }
}

// K under the Russian layout and with Shift runs the procedures with the
// base path; procedures that write nothing leave no folder behind, and the
// current folder stays; the held key is released. The window follows its own family, not the
// device chosen later in the main window.
TEST_F(KeyEntries, KeyKRunsTheProceduresWithTheBasePath) {
    DeviceModelName = "ЛОФ3-С";
    std::vector<fs::path> runs;
    KeyProcedureOf(KeyProcedure::Pressure) = [&](KeyCalibrationContext& c) {
        runs.push_back(c.basePath);
    };
    auto w = Window("ЛОФ3-С");
    DeviceModelName = "ДИЭЛЬКОМЕТР";
    w->SetWindowDeviceNumber(321);
    const fs::path before = fs::current_path();
    QWidget* target = w->GRAPH_BOX;
    Key(target, QEvent::KeyPress, 0x41B, "л");  // К of the Russian layout
    EXPECT_EQ(w->ToolKey(), 'K');
    Key(target, QEvent::KeyRelease, 0x41B, "л");
    EXPECT_EQ(w->ToolKey(), 0);
    Key(target, QEvent::KeyPress, Qt::Key_Shift);
    Key(target, QEvent::KeyPress, Qt::Key_K, "K");
    Key(target, QEvent::KeyRelease, Qt::Key_K, "K");
    Key(target, QEvent::KeyRelease, Qt::Key_Shift);
    const fs::path expected = dir.path() / "Колибровки" / "ЛОФ3-С" / "ЛОФ3-С(321)";
    EXPECT_EQ(runs, (std::vector<fs::path>{expected, expected}));
    EXPECT_FALSE(fs::exists(expected.parent_path()));
    EXPECT_EQ(fs::current_path(), before);
}

// The label test of a ВЕРОН window looks at its own plan's series.
TEST_F(KeyEntries, LabelTestOverThePlansSeries) {
    testsupport::Restore options(CommandLineOptions, std::string("/all"));
    DeviceModelName = "ВЕРОН";
    std::vector<std::string> ran;
    auto probe = [&](const char* name) {
        return [&ran, name](KeyCalibrationContext&) { ran.push_back(name); };
    };
    KeyProcedureOf(KeyProcedure::Pressure) = probe("pressure");
    KeyProcedureOf(KeyProcedure::Gamma) = probe("gamma");
    KeyProcedureOf(KeyProcedure::Temperature) = probe("temperature");
    auto w = Window("ВЕРОН");
    uint32_t counter = 0;
    for (const char* channel : {"Tp,ед.ацп", "P,ед.ацп", "ГК,ед"}) {
        DATAFLOAT* s = PlanCurve(*w, channel);
        ASSERT_NE(s, nullptr) << channel;
        if (!s->LinkCurrent()) s->LinkCurrent(new_LINK(std::string(channel) + "&l", nullptr));
        AddMark(*s, 1.0f, counter, {});
    }
    w->FormKeyUp('K');
    EXPECT_EQ(ran, (std::vector<std::string>{"pressure", "gamma"}));
}

// With no procedure to run, the key K says what is missing: a calibration
// by labels for the model, the raw series in the plot (made with "/all"),
// or the labels on them; the curves named as their legends in the window
// read.
TEST_F(KeyEntries, KeyKWithoutAProcedureSaysWhatIsMissing) {
    struct Case {
        const char* what;
        const char* model;
        const char* window;
        const char* options;
        std::vector<const char*> labelled;
        std::string message;
    };
    const std::string pairs = ": отметьте каждое измерение парой меток";
    const Case cases[] = {
        {"live ЛОФ3-Т without /all",
         "ЛОФ3-Т",
         "ЛОФ3-Т",
         "",
         {},
         "Нет кривых \"Температура датчика давления, ед.ацп\", \"Температура, ед.ацп\", "
         "\"Давление, ед.ацп\": калибровать нечего (эти кривые строятся с ключом /all)"},
        {"ЛОФ3-Т without labels",
         "ЛОФ3-Т",
         "ЛОФ3-Т",
         "/all",
         {},
         "Нет меток на кривых \"Температура датчика давления, ед.ацп\", \"Температура, "
         "ед.ацп\", \"Давление, ед.ацп\"" +
             pairs},
        {"КЕБ6: pressure without Tp",
         "КЕБ6",
         "КЕБ6",
         "/all",
         {"P,ед.ацп"},
         "Нет меток на кривых \"Температура датчика давления, ед.ацп\", \"Температура, "
         "ед.ацп\"" +
             pairs},
        {"ВЕРОН: Tp alone",
         "ВЕРОН",
         "ВЕРОН",
         "/all",
         {"Tp,ед.ацп"},
         "Нет меток на кривых \"T,ед.ацп\", \"Р,ед.ацп\", \"Диэлькометр,ед\", \"ГК,ед\"" +
             pairs},
    };
    std::vector<std::string> ran;
    for (KeyProcedure p : {KeyProcedure::Pressure, KeyProcedure::Temperature,
                           KeyProcedure::Dielectric, KeyProcedure::Gamma})
        KeyProcedureOf(p) = [&ran](KeyCalibrationContext&) { ran.push_back("ran"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceModelName = c.model;
        testsupport::Restore options(CommandLineOptions, std::string(c.options));
        auto w = Window(c.window);
        uint32_t counter = 0;
        for (const char* channel : c.labelled) {
            DATAFLOAT* s = PlanCurve(*w, channel);
            ASSERT_NE(s, nullptr) << channel;
            if (!s->LinkCurrent()) s->LinkCurrent(new_LINK(std::string(channel) + "&l", nullptr));
            AddMark(*s, 1.0f, counter, {});
        }
        DialogScript script;
        w->FormKeyUp('K');
        EXPECT_EQ(script.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(ran.empty());
    }
}

// A write in place keeps the chapter's other paragraphs and the other
// chapters byte for byte, and puts the new paragraphs at the end.
TEST(KeyCalibrationFile, WriteInPlaceKeepsTheRest) {
    testsupport::TempDir dir;
    const fs::path file = dir / "tool.klb";
    const std::string old =
        "################КЕБ6################\r\n"
        "[Давление100ед]\r\n0.000 100\r\n"
        "[Диэлькометр]\r\n1.000 2\r\n"
        "[ТемператураДавления]\r\n20.000 100\r\n"
        "################Старая################\r\n"
        "[Давление100ед]\r\n5.000 5\r\n";
    testsupport::WriteFileBytes(file, grafon::ToCp1251(old));
    ASSERT_TRUE(WriteCalibrationFile(
        file, KlbWriteKind::InPlace, "КЕБ6",
        {{"Давление100ед", "1.000 101\r\n"}, {"ТемператураДавления", "21.000 101\r\n"}}));
    EXPECT_EQ(grafon::FromCp1251(testsupport::ReadFileBytes(file)),
              "################Старая################\r\n"
              "[Давление100ед]\r\n5.000 5\r\n"
              "################КЕБ6################\r\n"
              "[Диэлькометр]\r\n1.000 2\r\n"
              "[Давление100ед]\r\n1.000 101\r\n"
              "[ТемператураДавления]\r\n21.000 101\r\n");

    ASSERT_TRUE(WriteCalibrationFile(file, KlbWriteKind::New, "ЛОФ3-С", {{"A", "1 2\r\n"}}));
    EXPECT_EQ(grafon::FromCp1251(testsupport::ReadFileBytes(file)),
              "################ЛОФ3-С################\r\n[A]\r\n1 2\r\n");
    // A file that cannot be written leaves the old one.
    fs::create_directories(dir / "folder.klb");
    EXPECT_FALSE(WriteCalibrationFile(dir / "folder.klb", KlbWriteKind::New, "X", {}));
}

// A hand-edited file with a '[' left open on a line (ended by CR LF, or by
// a bare LF or CR): the write ends, every old pressure paragraph goes, and
// the rest stays, the open line with the paragraph it follows.
TEST(KeyCalibrationFile, WriteInPlacePassesAnOpenBracket) {
    testsupport::TempDir dir;
    const fs::path file = dir / "tool.klb";
    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        const std::string chapter = "################КЕБ6################\r\n";
        const std::string kept = "[Диэлькометр]\r\n1.000 2\r\n[примечание" + lineEnd;
        testsupport::WriteFileBytes(
            file, grafon::ToCp1251(chapter + "[Давление100ед]\r\n0.000 100\r\n" + kept +
                                   "[Давление200ед]\r\n0.000 200\r\n"));
        ASSERT_TRUE(WriteCalibrationFile(file, KlbWriteKind::InPlace, "КЕБ6",
                                         {{"Давление300ед", "1.000 300\r\n"}}, {"Давление"}));
        EXPECT_EQ(grafon::FromCp1251(testsupport::ReadFileBytes(file)),
                  chapter + kept + "[Давление300ед]\r\n1.000 300\r\n");
    }
}

// ---------------------------------------------------------------- report

namespace {

struct ReportRun {
    std::vector<std::string> messages;
    std::vector<fs::path> edited;
};

// The report over "P,МПа" holding 10.02 between the labels 10 and 20 and
// 30.1 between 30 and 40: the limits typed in turn, then the cells.
ReportRun Report(TREALTIME_SURVEY_TOOL& w, std::vector<const char*> limits,
                 std::vector<std::pair<QString, QString>> cells) {
    std::vector<DialogScript::Step> steps;
    // Each time empty, with the grey hint naming the unit.
    for (const char* l : limits)
        steps.push_back(Number("Верхний предел давления", l, kPressureHint));
    steps.push_back([cells](QDialog& d) {
        auto& t = static_cast<TDlgKlbTabl&>(d);
        EXPECT_EQ(t.windowTitle(), "Параметры поверки");
        EXPECT_EQ(t.Cell(0, 0), "Эталон,МПа");
        EXPECT_EQ(t.Cell(0, 1), "Пок.приб.");
        EXPECT_EQ(t.Cell(1, 1), "10.0200");
        for (size_t k = 0; k < cells.size(); ++k) {
            t.SetCell(int(k) + 1, 0, cells[k].first);
            if (!cells[k].second.isNull()) t.SetCell(int(k) + 1, 1, cells[k].second);
        }
        Click(d, "OKBtn");
    });
    ReportRun run;
    DialogScript script(steps);
    Io().editText = [&](QWidget*, const fs::path& file, bool wait) {
        EXPECT_TRUE(wait);
        run.edited.push_back(file);
        return true;
    };
    Key(w.GRAPH_BOX, QEvent::KeyPress, Qt::Key_P, "p");
    Key(w.GRAPH_BOX, QEvent::KeyRelease, Qt::Key_P, "p");
    run.messages = script.messages;
    return run;
}

std::string Text(const fs::path& file) {
    return grafon::FromCp1251(testsupport::ReadFileBytes(file));
}

}  // namespace

class VerificationReportTest : public KeyEntries {
  protected:
    void SetUp() override {
        KeyEntries::SetUp();
        DeviceModelName = "ЛОФ3-С";
        w = Window("ЛОФ3-С");
        // A device chosen later in the main window changes nothing here.
        DeviceModelName = "КЕБ4";
        w->SetWindowDeviceNumber(55);
        DATAFLOAT* p = PlanCurve(*w, "P,МПа");
        ASSERT_NE(p, nullptr);
        for (int t = 0; t <= 50; ++t) {
            float v = t <= 25 ? 10.02f : 30.1f;
            p->SetData(&v, float(t));
        }
        if (!p->LinkCurrent()) p->LinkCurrent(new_LINK("P&l", nullptr));
        uint32_t counter = 0;
        for (float at : {10.0f, 20.0f, 30.0f, 40.0f}) AddMark(*p, at, counter, {});
    }
    fs::path Folder() const { return dir.path() / "Поверки" / "ЛОФ3-С"; }
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w;
};

// L = 40, reference 10 against 10.02: 0.050 %; the second column typed
// "30,5" reads 30.5; the largest error is the footer's.
TEST_F(VerificationReportTest, RowsAndLargestError) {
    const ReportRun run = Report(*w, {"0", "abc", "40"}, {{"10", {}}, {"30,5", {}}});
    EXPECT_EQ(run.messages.size(), 2u) << "0 and abc refused";
    ASSERT_EQ(run.edited.size(), 1u);
    const std::string text = Text(run.edited[0]);
    EXPECT_EQ(run.edited[0].parent_path(), Folder());
    EXPECT_TRUE(run.edited[0].filename().string().starts_with("ЛОФ3-С(55)_"));
    EXPECT_TRUE(text.starts_with("Протокол поверки прибора ЛОФ3-С №55 от ")) << text;
    const std::string heads =
        "\r\n\r\nЭталонное давление,МПа | Относительная погрешность измерения\r\n";
    const size_t at = text.find(heads);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at + heads.size()),
              "               10.0000 | 0.050%\r\n"
              "               30.5000 | 1.000%\r\n"
              "\r\nМаксимальная относительная погрешность 1.000%\r\n");
}

// The report's time is written with two digits each, as a clock shows it.
TEST(VerificationReportText, TimeIsZeroPadded) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    const std::string text = VerificationReportText("ВЕРОН", 7, std::mktime(&t), 40, {});
    EXPECT_TRUE(
        text.starts_with("Протокол поверки прибора ВЕРОН №7 от 7 Мар 2026 09:05:03\r\n\r\n"))
        << text;
}

// A column without a reference is left out; with no column at all the
// footer is left out and the user told.
TEST_F(VerificationReportTest, EmptyReferencesAndNoColumn) {
    const ReportRun one = Report(*w, {"40"}, {{"", {}}, {"30", {}}});
    ASSERT_EQ(one.edited.size(), 1u);
    EXPECT_NE(Text(one.edited[0]).find("\r\n               30.0000 | 0.250%\r\n"),
              std::string::npos);
    EXPECT_EQ(Text(one.edited[0]).find("10.0000"), std::string::npos);

    const ReportRun none = Report(*w, {"40"}, {{"", {}}, {"", {}}});
    ASSERT_EQ(none.edited.size(), 1u);
    EXPECT_EQ(none.messages.size(), 1u);
    EXPECT_EQ(Text(none.edited[0]).find("Максимальная"), std::string::npos);
    // Two reports, two files, whatever second they fell in.
    EXPECT_NE(one.edited[0], none.edited[0]);
    EXPECT_EQ(testsupport::FolderEntries(Folder()).size(), 2u);
}

// A family without the report, or fewer than two labels on "P,МПа": the key
// P and Shift with a right click on the plot say what is missing, and
// nothing is asked or written.
TEST_F(VerificationReportTest, SaysWhatIsMissing) {
    auto dielectric = Window("ДИЭЛЬКОМЕТР");
    const std::string noPair =
        "Нет пары меток на кривой P,МПа: отметьте каждое измерение парой меток";
    struct Case {
        const char* what;
        TREALTIME_SURVEY_TOOL* window;
        int labels;  // left on "P,МПа" of the ЛОФ3-С window
        std::string message;
    };
    const Case cases[] = {
        {"no report for the model", dielectric.get(), 4,
         "Для прибора \"ДИЭЛЬКОМЕТР\" поверка давления не предусмотрена"},
        {"one label", w.get(), 1, noPair},
        {"no label", w.get(), 0, noPair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DATAFLOAT* p = PlanCurve(*w, "P,МПа");
        DeleteMarks(*p);
        uint32_t counter = 0;
        for (int i = 0; i < c.labels; ++i) AddMark(*p, 10.0f * float(i + 1), counter, {});
        QWidget* box = c.window->GRAPH_BOX;
        // The plot takes clicks once it has been painted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.window->Plot().Painted() != 0; }, 20000));
        const std::optional<QPoint> empty = pointertest::FindPoint(
            c.window->PlotPlanName(), box, [](const std::vector<PickEntry>& e) {
                return !e.empty() && e[0].kind == kPickSurface;
            });
        ASSERT_TRUE(empty);
        DialogScript script;
        Key(box, QEvent::KeyPress, Qt::Key_P, "p");
        Key(box, QEvent::KeyRelease, Qt::Key_P, "p");
        pointertest::Click(box, *empty, Qt::RightButton, Qt::ShiftModifier);
        EXPECT_EQ(script.messages, std::vector<std::string>(2, c.message));
        EXPECT_TRUE(script.shown.empty());
    }
    EXPECT_FALSE(fs::exists(dir.path() / "Поверки"));
}
