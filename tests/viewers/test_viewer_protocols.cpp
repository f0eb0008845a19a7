// labels: memory
// The protocols of "Данные" from a Shift press on an empty place: the
// calibration table of a gauge model through its two dialogs into the
// calibration file and the protocol workbook, the plain list of any other
// model, and the gauge test; the dialogs answered by the test, the editor and
// the desktop opener replaced, the current folder left as it was.

#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>
#include <filesystem>

#include "base/excel.h"
#include "base/numberdialog.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "protocol_support.h"
#include "viewers/viewerprotocols.h"

using namespace protocoltest;
namespace fs = std::filesystem;

namespace {

class ViewerProtocols : public ProtocolTest<TDATADEVVIS> {
  protected:
    // A shown viewer of model, its curves with "/all", indexed by time.
    void Open(const std::string& model, const Values& values) {
        v = MakeViewer(model, true);
        ShowFilled(v, {"Время"});
        FillCurves(model, values, "время");
    }
};

// ДОНК-3's curves: "TАЦП" 500 then 600, "TPАЦП" 700 then 800 (grouped as
// pressure too, then overwritten), "PАЦП" stepping through 100, 200, 150,
// 110, 210 every ten minutes.
const Values kDonkCurves = {
    {"TАЦП", [](int m) { return m < 50 ? 500.0f : 600.0f; }},
    {"TPАЦП", [](int m) { return m < 50 ? 700.0f : 800.0f; }},
    {"PАЦП",
     [](int m) {
         const float levels[] = {100, 200, 150, 110, 210, 0, 0, 0, 0, 0, 0};
         return levels[m / 10];
     }},
};

// The temperatures and pressures typed into the table.
const TableEntries kDonkTable = {{{1, 0}, "20"}, {{2, 0}, "80"}, {{0, 1}, "10"}, {{0, 2}, "40"}};

}  // namespace

// The calibration table of a ДОНК model: the proposed codes, then the
// calibration file and the protocol workbook, the editor on the file, the
// workbook handed to the desktop once saved.
TEST_F(ViewerProtocols, GaugeModelCalibrationTable) {
    Open("ДОНК-3", kDonkCurves);
    Marks("TАЦП", {10, 12, 60, 62});
    Marks("TPАЦП", {10, 12, 60, 62});
    Marks("PАЦП", {2, 4, 12, 14, 22, 24, 32, 34, 42, 44});
    TableTexts proposed;
    const Seen seen =
        Protocol(Qt::LeftButton, {StepCounts("2", "2"), TableStep(&proposed, kDonkTable)});
    EXPECT_EQ(seen.shown,
              (std::vector<std::string>{"Параметры калибровки давления", "Данные калибровки"}));
    EXPECT_EQ(seen.messages, std::vector<std::string>{});
    const TableTexts grid = {
        {"Давление\\Температура", "", ""},
        {"", "125", "110"},
        {"", "200", "210"},
        {"", "", ""},
        {"Т", "500", "600"},
        {"ТР", "700", "800"},
    };
    EXPECT_EQ(proposed, grid);

    const std::vector<fs::path> klb = FilesOf(ModelFolder("ДОНК-3"), ".klb");
    ASSERT_EQ(klb.size(), 1u);
    EXPECT_TRUE(klb[0].filename().string().starts_with("ДОНК-3(12)("));
    EXPECT_EQ(testsupport::ReadFileBytes(klb[0]), Dos("################ДОНК-3################\n"
                                                      "[Давление700ед]\n10 125\n40 200\n"
                                                      "[Давление800ед]\n10 110\n40 210\n"
                                                      "[Температура]\n20 500\n80 600\n"
                                                      "[ТемператураДавления]\n20 700\n80 800\n"));
    EXPECT_EQ(edited, klb);
    const std::vector<fs::path> books = FilesOf(ModelFolder("ДОНК-3"), ".xlsx");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].stem(), klb[0].stem());
    EXPECT_EQ(opened, books);
}

// Step counts that are not counts are refused, saying which, and asked
// again; a cancelled dialog, either of the two, writes nothing.
TEST_F(ViewerProtocols, StepCountsAndCancels) {
    Open("ДОНК-3", kDonkCurves);
    Marks("PАЦП", {2, 4});
    const Seen refused = Protocol(
        Qt::LeftButton, {StepCounts("два", "2"), StepCounts("2", "0"), StepCounts("-3", "2"),
                         StepCounts("2", "1001"), Press("CancelBtn")});
    ASSERT_EQ(refused.messages.size(), 4u);
    const char* fields[] = {"Шагов по температуре", "Шагов по давлению", "Шагов по температуре",
                            "Шагов по давлению"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(refused.messages[i].find(fields[i]), std::string::npos) << refused.messages[i];
    const Seen tableCancelled =
        Protocol(Qt::LeftButton, {StepCounts(" 2", "+2 "), Press("CancelBtn")});
    EXPECT_EQ(tableCancelled.shown.size(), 2u);
    EXPECT_EQ(tableCancelled.messages, std::vector<std::string>{});
    EXPECT_TRUE(FilesOf(ModelFolder("ДОНК-3"), "").empty());
    EXPECT_TRUE(edited.empty());
    EXPECT_EQ(editingtest::Marks(v->Curve("PАЦП")).size(), 2u);
}

// Without the calibrations folder nothing is asked or written and the user
// is told; a workbook that cannot be made still leaves the calibration file,
// and the user is told the protocol was not made.
TEST_F(ViewerProtocols, MissingFolderAndFailedWorkbook) {
    Open("ДОНК-3", kDonkCurves);
    Marks("TАЦП", {10, 12});
    fs::rename(dir.path() / "Колибровки", dir.path() / "elsewhere");
    const Seen missing = Protocol(Qt::LeftButton);
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_NE(missing.messages[0].find("Колибровки"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "Колибровки"));
    EXPECT_TRUE(edited.empty());

    fs::rename(dir.path() / "elsewhere", dir.path() / "Колибровки");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", (dir.path() / "no such folder").string().c_str());
    const Seen failed =
        Protocol(Qt::LeftButton, {StepCounts("2", "2"), TableStep(nullptr, kDonkTable)});
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
    ASSERT_EQ(failed.messages.size(), 3u);
    EXPECT_EQ(failed.messages[0], kExcelStartFailed);
    EXPECT_EQ(failed.messages[1], kExcelBookFailed);
    EXPECT_NE(failed.messages[2].find("не создан"), std::string::npos);
    const std::vector<fs::path> klb = FilesOf(ModelFolder("ДОНК-3"), ".klb");
    ASSERT_EQ(klb.size(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(klb[0]),
              Dos("################ДОНК-3################\n[Температура]\n20 500\n"));
    EXPECT_TRUE(FilesOf(ModelFolder("ДОНК-3"), ".xlsx").empty());
    EXPECT_EQ(edited, klb);
    EXPECT_TRUE(opened.empty());
}

// ТЕВО-42 carries the ADC curves but gets the plain list: the oldest curve
// first, one line a pair's mean (the first mark's element left out), a blank
// line before a smaller mean, three decimals with Ctrl; a third mark and a
// pair on one element give nothing. No mean, no editor.
TEST_F(ViewerProtocols, PlainListOfOtherModels) {
    const Values curves = {
        {"TАЦП", [](int m) { return float(m <= 50 ? 3 * m : 3 * (100 - m)); }},
        {"PАЦП", [](int m) { return 10.0f * float(m) + 0.25f; }},
        {"ГКАЦП", [](int m) { return float(m); }},
        {"TPАЦП", [](int) { return 1.0f; }},
    };
    const struct {
        bool ctrl;
        const char* body;
    } cases[] = {
        {false, "[Температура]\n36\n126\n\n54\n[Давление]\n215\n[ТемператураДавления]\n[ГК]\n4\n"},
        {true,
         "[Температура]\n36.000\n126.000\n\n54.000\n[Давление]\n215.250\n"
         "[ТемператураДавления]\n[ГК]\n4.000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ctrl);
        Open("ТЕВО-42", curves);
        Marks("TАЦП", {10, 13, 40, 43, 80, 83});
        Marks("PАЦП", {20, 22, 30});
        Marks("TPАЦП", {5, 5.5f});
        Marks("ГКАЦП", {2, 5});
        edited.clear();
        Protocol(Qt::LeftButton, {}, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        const std::vector<fs::path> files = FilesOf(ModelFolder("ТЕВО-42"), ".klb");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(testsupport::ReadFileBytes(files[0]),
                  Dos(std::string("################ТЕВО-42(12)################\n") + c.body));
        EXPECT_EQ(edited, files);
        fs::remove(files[0]);
        CloseViewer(v);
    }
    Open("ТЕВО-42", curves);
    Marks("TPАЦП", {5, 5.5f});
    edited.clear();
    Protocol(Qt::LeftButton);
    const std::vector<fs::path> files = FilesOf(ModelFolder("ТЕВО-42"), ".klb");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(files[0]),
              Dos("################ТЕВО-42(12)################\n[ТемператураДавления]\n"));
    EXPECT_TRUE(edited.empty());
}

// The gauge test: the limit asked per marked curve (0 and text refused and
// asked again, a cancel keeping the previous curve's), the reading of a pair
// farthest from its reference related to the limit, the largest error over
// all curves closing each curve; a curve with one mark gets its heading and
// closing lines only. The file lands in the work folder, every bar of it in
// one column. The pressures are asked in МПа, as the program shows them.
TEST_F(ViewerProtocols, GaugeTest) {
    // "TАЦП" at minutes 11 .. 15: 9.7, 9.8, 9.9, 10.0, 10.1; at 21, 22:
    // 10.7, 10.8. "PАЦП" 12.
    Open("КЕБ", {{"TАЦП", [](int m) { return 9.6f + 0.1f * float(m - 10); }},
                 {"PАЦП", [](int) { return 12.0f; }}});
    Marks("TАЦП", {10, 15, 20, 22});
    Marks("PАЦП", {30});
    const Seen seen =
        Protocol(Qt::RightButton,
                 {Number("Верхний предел измерения", "0", kPressureHint),
                  Number("Верхний предел измерения", "x", kPressureHint),
                  Number("Верхний предел измерения", "60", kPressureHint),
                  Number("Эталонное давление 1", "10", kPressureHint),
                  Number("Эталонное давление 2", "120,5", kPressureHint), Press("CancelBtn")});
    EXPECT_EQ(seen.shown.size(), 6u);
    ASSERT_EQ(seen.messages.size(), 2u);
    EXPECT_NE(seen.messages[0].find("больше нуля"), std::string::npos);
    EXPECT_NE(seen.messages[1].find("не число"), std::string::npos);
    const std::vector<fs::path> files = FilesOf(dir.path(), ".tst");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("КЕБ(12)("));
    const std::string bytes = testsupport::ReadFileBytes(files[0]);
    EXPECT_EQ(bytes,
              Dos(std::string(kGaugeHeading) + GaugeLine("10.000", "0.500") +
                  GaugeLine("120.500", "183.000") +
                  "Максимальная относительная погрешность измерения 183.000%\n" + kGaugeHeading +
                  "Максимальная относительная погрешность измерения 183.000%\n"));
    EXPECT_EQ(BarColumns(bytes), std::vector<long>(4, 48)) << grafon::FromCp1251(bytes);
    EXPECT_EQ(edited, files);
}

// A step for a number dialog of the gauge test that first checks the curve
// it names above its edit.
DialogScript::Step About(const std::string& curve, DialogScript::Step step) {
    return [curve, step](QDialog& d) {
        auto* note = d.findChild<QLabel*>("NOTE");
        EXPECT_EQ(note ? note->text().toStdString() : "no note", "Кривая " + curve);
        EXPECT_TRUE(note && note->isVisible());
        step(d);
    };
}

// The gauge test asks about the curves on view alone, each dialog naming its
// curve: the temperature hidden by "Т" and the time curve, which takes the
// marks of right clicks beside every curve, are no readings of the gauge,
// whatever marks they carry. With pairs on such curves alone the test is
// refused, naming them.
TEST_F(ViewerProtocols, GaugeTestAsksOnlyAboutShownCurvesNamingThem) {
    Open("КЕБ3", {{"P", [](int) { return 12.0f; }}, {"T", [](int m) { return 20.0f + m; }}});
    ASSERT_EQ(v->Curve("T")->Block()->TYPEDRAW, 1);
    Marks("T", {30, 40});
    Marks("Время", {50, 60});
    Marks("P", {10, 15});
    const Seen seen = Protocol(Qt::RightButton,
                               {About("P", Number("Верхний предел измерения", "15", kPressureHint)),
                                About("P", Number("Эталонное давление 1", "12", kPressureHint))});
    EXPECT_EQ(seen.messages, std::vector<std::string>{});
    const std::vector<fs::path> files = FilesOf(dir.path(), ".tst");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(files[0]),
              Dos(std::string(kGaugeHeading) + GaugeLine("12.000", "0.000") +
                  "Максимальная относительная погрешность измерения 0.000%\n"));

    DeleteMarks(*v->Curve("P"));
    const Seen refused = Protocol(Qt::RightButton);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_NE(refused.messages[0].find("которых нет на графике (Время, T)"), std::string::npos)
        << refused.messages[0];
    EXPECT_EQ(refused.shown, std::vector<std::string>{});
}

// "Отменить" at the first upper limit, or at a reference, ends the test:
// before the first point nothing is written and nothing more is asked;
// after a point the file holds it, its block closed, and the next curve is
// not asked about.
TEST_F(ViewerProtocols, GaugeTestEndsAtACancel) {
    Open("КЕБ", {{"TАЦП", [](int m) { return 9.6f + 0.1f * float(m - 10); }},
                 {"PАЦП", [](int) { return 12.0f; }}});
    Marks("TАЦП", {10, 15, 20, 22});
    Marks("PАЦП", {30, 35});
    const Seen limit = Protocol(Qt::RightButton, {Press("CancelBtn")});
    EXPECT_EQ(limit.messages, std::vector<std::string>{});
    const Seen first =
        Protocol(Qt::RightButton, {Number("Верхний предел измерения", "60"), Press("CancelBtn")});
    EXPECT_EQ(first.shown.size(), 2u);
    EXPECT_EQ(first.messages, std::vector<std::string>{});
    EXPECT_TRUE(FilesOf(dir.path(), ".tst").empty());
    EXPECT_TRUE(edited.empty());

    const Seen second =
        Protocol(Qt::RightButton, {Number("Верхний предел измерения", "60"),
                                   Number("Эталонное давление 1", "10"), Press("CancelBtn")});
    EXPECT_EQ(second.shown.size(), 3u);
    EXPECT_EQ(second.messages, std::vector<std::string>{});
    const std::vector<fs::path> files = FilesOf(dir.path(), ".tst");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testsupport::ReadFileBytes(files[0]),
              Dos(std::string(kGaugeHeading) + GaugeLine("10.000", "0.500") +
                  "Максимальная относительная погрешность измерения 0.500%\n"));
    EXPECT_EQ(edited, files);
}

// Marks but no pair: nothing is asked or written, and the user is told;
// pairs that each enclose no element: the limit is asked, nothing written,
// the user told why; a work folder that cannot take the file is reported.
TEST_F(ViewerProtocols, GaugeTestWithoutPoints) {
    Open("КЕБ", {{"PАЦП", [](int) { return 12.0f; }}});
    Marks("PАЦП", {30});
    const Seen single = Protocol(Qt::RightButton);
    ASSERT_EQ(single.messages.size(), 1u);
    EXPECT_NE(single.messages[0].find("нет пары отметок"), std::string::npos);

    Marks("PАЦП", {30.5f});
    const Seen flat = Protocol(Qt::RightButton, {Number("Верхний предел измерения", "60")});
    ASSERT_EQ(flat.messages.size(), 1u);
    EXPECT_NE(flat.messages[0].find("ни одна точка не измерена"), std::string::npos);
    EXPECT_TRUE(FilesOf(dir.path(), ".tst").empty());
    EXPECT_TRUE(edited.empty());

    Marks("PАЦП", {40, 45});
    testsupport::Restore<fs::path> gone(DataFolder, dir.path() / "no such folder");
    const Seen seen = Protocol(Qt::RightButton, {Number("Верхний предел измерения", "60"),
                                                 Number("Эталонное давление 2", "12")});
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_NE(seen.messages[0].find("no such folder"), std::string::npos);
    EXPECT_TRUE(edited.empty());
}

// Why a protocol cannot be made, said rather than writing a file of
// headings only: no pair of marks, a gauge model's record without the ADC
// code curves its table is made from, or ADC curves without a pair.
TEST(ProtocolRefusals, SayWhy) {
    const auto curve = [](const char* name, size_t marks) {
        ProtocolCurve c;
        c.name = name;
        c.marks = marks;
        for (size_t k = 1; k < marks; k += 2) c.pairs.push_back({1, 2, 2});
        return c;
    };
    const auto hidden = [](ProtocolCurve c) {
        c.shown = false;
        return c;
    };
    const struct {
        const char* model;
        std::vector<ProtocolCurve> curves;
        const char* calibration;  // a part of the refusal, "" when it is made
        const char* gauge;
    } cases[] = {
        {"ГОЗ", {curve("Время", 0), curve("P", 0)}, "нет пары отметок", "нет пары отметок"},
        {"ГОЗ", {curve("Время", 0), curve("P", 1)}, "нет пары отметок", "нет пары отметок"},
        {"ГОЗ", {curve("P", 2)}, "", ""},
        {"ДОНК-3", {curve("P", 2), curve("T", 2)}, "нет кривых кодов АЦП", ""},
        {"КЕБ", {curve("PАЦП", 1), curve("Время", 2)}, "на кривых кодов АЦП", ""},
        {"КЕБ", {curve("TPАЦП", 4)}, "", ""},
        {"ФЕЛ-А", {}, "нет кривых кодов АЦП", "нет пары отметок"},
        {"КЕБ",
         {curve("P", 1), hidden(curve("Время", 2)), hidden(curve("T", 2))},
         "нет кривых кодов АЦП",
         "которых нет на графике (Время, T)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model + std::to_string(&c - cases));
        const std::optional<std::string> calibration = CalibrationRefusal(c.model, c.curves);
        const std::optional<std::string> gauge = GaugeTestRefusal(c.curves);
        EXPECT_EQ(calibration.has_value(), *c.calibration != 0);
        if (calibration) {
            EXPECT_NE(calibration->find(c.calibration), std::string::npos) << *calibration;
        }
        EXPECT_EQ(gauge.has_value(), *c.gauge != 0);
        if (gauge) {
            EXPECT_NE(gauge->find(c.gauge), std::string::npos) << *gauge;
        }
    }
}

// A ГОЗ record without marks: both Shift presses tell why nothing was made
// and write nothing.
TEST_F(ViewerProtocols, WithoutMarksTheUserIsTold) {
    Open("ГОЗ", {});
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const Seen seen = Protocol(button);
        ASSERT_EQ(seen.messages.size(), 1u);
        EXPECT_NE(seen.messages[0].find(button == Qt::LeftButton ? "Протокол калибровки"
                                                                 : "Протокол поверки"),
                  std::string::npos)
            << seen.messages[0];
        EXPECT_EQ(seen.shown, std::vector<std::string>{});
    }
    EXPECT_TRUE(FilesOf(ModelFolder("ГОЗ"), "").empty());
    EXPECT_TRUE(FilesOf(dir.path(), ".tst").empty());
    EXPECT_TRUE(edited.empty());
}
