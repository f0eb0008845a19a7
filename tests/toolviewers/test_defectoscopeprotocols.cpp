// labels: memory
// The protocols of "Дефектоскоп ОРП" from a Shift press on an empty place:
// the calibration table of a gauge-family model (the ADC curves of "/all")
// into the calibration file and the protocol workbook, the list of pair means
// of a model named otherwise, and the pressure-gauge test; the dialogs
// answered by the test, the editor replaced, the files read back.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>

#include "../viewers/protocol_support.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "defectoscope_editing.h"

using namespace deftest;
using namespace protocoltest;
namespace fs = std::filesystem;

namespace {

// The pressure means 100, 200, 300, 210, 110 and 105, 205, 305, 215, 115:
// pair j marks minutes 5j + 1 .. 5j + 3 of a level held over 5j .. 5j + 4.
const float kPressureLevels[] = {100, 200, 300, 210, 110, 105, 205, 305, 215, 115};

class DefectoscopeProtocols : public ProtocolTest<TDATVIS_DEFORP> {
  protected:
    // A shown window of model with the ADC curves ("/all").
    void Open(const std::string& model, const Values& values) {
        v = MakeDefectoscope("ФЕЛ-ОРП", true);
        ShowAt(v);
        FillCurves(model, values);
    }
    void PressureMarks() {
        for (int j = 0; j < 10; ++j) Marks("PАЦП", {5.0f * j + 1, 5.0f * j + 3});
    }
};

const Values kCalibrationCurves = {
    {"TАЦП", [](int m) { return m < 15 ? 500.0f : 600.0f; }},
    {"TPАЦП", [](int m) { return m < 15 ? 700.0f : 800.0f; }},
    {"PАЦП", [](int m) { return m < 50 ? kPressureLevels[m / 5] : 0.0f; }},
};

const char* kBookReader = R"(
import sys, json, zipfile, re, openpyxl
path = sys.argv[1]
ws = openpyxl.load_workbook(path).worksheets[0]
def text(v):
    if v is None:
        return ""
    if isinstance(v, float) and v.is_integer():
        return str(int(v))
    return str(v)
rows = {}
for row in ws.iter_rows(min_row=14, max_row=23):
    rows[str(row[0].row)] = [text(c.value) for c in row[:3]]
z = zipfile.ZipFile(path)
charts = [z.read(n).decode() for n in sorted(z.namelist()) if re.match(r"xl/charts/chart\d+\.xml$", n)]
print(json.dumps({"rows": rows, "charts": charts}, ensure_ascii=False))
)";

QJsonObject ReadBook(const fs::path& file) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kBookReader, QString::fromStdString(file.string())});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace

// A ФЕЛ model gets the table: the temperature codes of two pairs (a fifth
// mark ignored), the sensor's temperature codes in their own row only (never
// grouped as pressure), the pressure means grouped into two columns; then
// the calibration file without the paragraph of an emptied "ТР" cell, the
// workbook with its three charts, the editor on the file.
TEST_F(DefectoscopeProtocols, CalibrationTable) {
    Open("ФЕЛ-ОРП", kCalibrationCurves);
    Marks("TАЦП", {0, 10, 20, 30, 40});
    Marks("TPАЦП", {0, 10, 20, 30});
    PressureMarks();
    const TableEntries typed = {{{1, 0}, "20"}, {{2, 0}, "80"}, {{0, 1}, "10"},
                                {{0, 2}, "20"}, {{0, 3}, "30"}, {{2, 6}, ""}};
    TableTexts proposed;
    const Seen seen = Protocol(Qt::LeftButton, {StepCounts("2", "3"), TableStep(&proposed, typed)});
    EXPECT_EQ(seen.shown,
              (std::vector<std::string>{"Параметры калибровки давления", "Данные калибровки"}));
    EXPECT_EQ(seen.messages, std::vector<std::string>{});
    EXPECT_EQ(proposed, (TableTexts{{"Давление\\Температура", "", ""},
                                    {"", "105", "110"},
                                    {"", "205", "210"},
                                    {"", "300", "305"},
                                    {"", "", ""},
                                    {"Т", "500", "600"},
                                    {"ТР", "700", "800"}}));

    const fs::path folder = dir.path() / "Колибровки" / "ФЕЛ-ОРП";
    const std::vector<fs::path> klb = FilesOf(folder, ".klb");
    ASSERT_EQ(klb.size(), 1u);
    EXPECT_TRUE(klb[0].filename().string().starts_with("ФЕЛ-ОРП(12)("));
    EXPECT_EQ(testsupport::ReadFileBytes(klb[0]), Dos("################ФЕЛ-ОРП################\n"
                                                      "[Давление700ед]\n10 105\n20 205\n30 300\n"
                                                      "[Температура]\n20 500\n80 600\n"
                                                      "[ТемператураДавления]\n20 700\n"));
    EXPECT_EQ(edited, klb);

    const std::vector<fs::path> books = FilesOf(folder, ".xlsx");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].stem(), klb[0].stem());
    const QJsonObject book = ReadBook(books[0]);
    const QJsonObject rows = book["rows"].toObject();
    auto row = [&](int r) {
        std::vector<std::string> out;
        for (const QJsonValue& c : rows[QString::number(r)].toArray())
            out.push_back(c.toString().toStdString());
        return out;
    };
    EXPECT_EQ(row(14), (std::vector<std::string>{"Температура (C)", "20", "80"}));
    EXPECT_EQ(row(16), (std::vector<std::string>{"10", "105", "110"}));
    EXPECT_EQ(row(18), (std::vector<std::string>{"30", "300", "305"}));
    EXPECT_EQ(row(19), (std::vector<std::string>{"T", "500", "600"}));
    EXPECT_EQ(row(20), (std::vector<std::string>{"Tp", "700", ""}));
    EXPECT_EQ(book["charts"].toArray().size(), 3);
}

// What falls outside the table is dropped and counted for the user; a
// sensor temperature curve alone leaves the pressure cells empty; a
// cancelled table writes nothing.
TEST_F(DefectoscopeProtocols, TableBoundsAndCancel) {
    Open("ФЕЛ-А", kCalibrationCurves);
    Marks("TАЦП", {0, 10, 20, 30});
    Marks("TPАЦП", {0, 10, 20, 30});
    PressureMarks();
    TableTexts proposed;
    Seen seen =
        Protocol(Qt::LeftButton, {StepCounts("1", "3"), TableStep(&proposed, {}, "CancelBtn")});
    ASSERT_EQ(seen.messages.size(), 1u);
    // One temperature, one sensor temperature, the second group's three
    // rising and two falling means.
    EXPECT_NE(seen.messages[0].find("отброшены средние: 7"), std::string::npos) << seen.messages[0];
    EXPECT_EQ(proposed, (TableTexts{{"Давление\\Температура", ""},
                                    {"", "105"},
                                    {"", "205"},
                                    {"", "300"},
                                    {"", ""},
                                    {"Т", "500"},
                                    {"ТР", "700"}}));
    EXPECT_TRUE(FilesOf(dir.path() / "Колибровки" / "ФЕЛ-А", "").empty());
    EXPECT_TRUE(edited.empty());

    CloseViewer(v);
    Open("ФЕЛ-А", kCalibrationCurves);
    Marks("TPАЦП", {0, 10, 20, 30, 40, 45});
    proposed.clear();
    seen = Protocol(Qt::LeftButton, {StepCounts("3", "2"), TableStep(&proposed, {}, "CancelBtn")});
    EXPECT_EQ(seen.messages, std::vector<std::string>{});
    EXPECT_EQ(proposed, (TableTexts{{"Давление\\Температура", "", "", ""},
                                    {"", "", "", ""},
                                    {"", "", "", ""},
                                    {"", "", "", ""},
                                    {"Т", "", "", ""},
                                    {"ТР", "700", "800", "800"}}));
}

// The same marks on elements 10 .. 12 holding 1, 2, 4: the table takes all
// three (7 / 3, written 2); a model named in Latin letters gets the list,
// which averages the elements after the first mark's ((2 + 4) / 2), with
// three decimals when Ctrl was held; its means 5, 7, 4 of one curve put a
// blank line before the 4; a pair on one element and an odd mark give no
// line.
TEST_F(DefectoscopeProtocols, TableAndListMeans) {
    const Values curves = {
        {"TАЦП", [](int m) { return m <= 9    ? 5.0f
                                    : m <= 19 ? 7.0f
                                              : 4.0f; }},
        {"PАЦП", [](int m) { return m == 9    ? 1.0f
                                    : m == 10 ? 2.0f
                                    : m == 11 ? 4.0f
                                              : 0.0f; }},
    };
    Open("ФЕЛ-ОРП", curves);
    Marks("PАЦП", {9, 11});
    TableTexts proposed;
    Protocol(Qt::LeftButton, {StepCounts("1", "1"), TableStep(&proposed, {}, "CancelBtn")});
    ASSERT_EQ(proposed.size(), 5u);
    EXPECT_EQ(proposed[1][1], "2");
    CloseViewer(v);

    const struct {
        Qt::KeyboardModifiers more;
        const char* body;
    } cases[] = {
        {Qt::NoModifier, "[Температура]\n5\n7\n\n4\n[Давление]\n3\n"},
        {Qt::ControlModifier, "[Температура]\n5.000\n7.000\n\n4.000\n[Давление]\n3.000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Open("FEL-ORP", curves);
        Marks("TАЦП", {0, 5, 10, 15, 20, 25, 40, 40, 60});
        Marks("PАЦП", {9, 11});
        edited.clear();
        const Seen seen = Protocol(Qt::LeftButton, {}, c.more);
        EXPECT_EQ(seen.shown, std::vector<std::string>{});
        const std::vector<fs::path> files = FilesOf(dir.path(), ".klb");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].filename().string().starts_with("FEL-ORP(12)("));
        EXPECT_EQ(testsupport::ReadFileBytes(files[0]),
                  Dos(std::string("################FEL-ORP(12)################\n") + c.body));
        EXPECT_EQ(edited, files);
        fs::remove(files[0]);
        CloseViewer(v);
    }

    // No pair of marks anywhere: the user is told why and how to mark;
    // nothing is written and no editor opens.
    Open("FEL-ORP", curves);
    Marks("TАЦП", {30});
    edited.clear();
    const Seen refused = Protocol(Qt::LeftButton);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_NE(refused.messages[0].find("нет пары отметок"), std::string::npos)
        << refused.messages[0];
    EXPECT_TRUE(FilesOf(dir.path(), ".klb").empty());
    EXPECT_TRUE(edited.empty());
}

// The gauge test over two marked curves: the marks at elements 10 and 20
// take elements 11 .. 20 (element 10 holds 0, which would be farthest);
// 9.7 is farther from 10 than 10.1, an error of 0.5 % of 60; the references
// are numbered from 1 per curve; a limit of 0 is refused and asked again;
// the second block closes with the larger error of both curves. Every bar
// of the file stands in one column.
TEST_F(DefectoscopeProtocols, GaugeTest) {
    Open("ФЕЛ-ОРП", {{"TАЦП",
                      [](int m) {
                          return m == 10 ? 9.7f : m == 19 ? 10.1f : m > 10 && m < 19 ? 10.0f : 0.0f;
                      }},
                     {"PАЦП", [](int m) { return m == 51   ? 9.9f
                                                 : m == 52 ? 10.1f
                                                           : 10.0f; }}});
    Marks("TАЦП", {9, 19, 30, 32});
    Marks("PАЦП", {50, 52});
    const Seen seen =
        Protocol(Qt::RightButton,
                 {Number("Верхний предел измерения", "60"), Number("Эталонное давление 1", "10"),
                  Number("Эталонное давление 2", "0.15"), Number("Верхний предел измерения", "0"),
                  Number("Верхний предел измерения", "60"), Number("Эталонное давление 1", "10")});
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_NE(seen.messages[0].find("больше нуля"), std::string::npos);
    const std::vector<fs::path> files = FilesOf(dir.path(), ".tst");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].filename().string().starts_with("ФЕЛ-ОРП(12)("));
    const std::string bytes = testsupport::ReadFileBytes(files[0]);
    EXPECT_EQ(bytes, Dos(std::string(kGaugeHeading) + GaugeLine("10.000", "0.500") +
                         GaugeLine("0.150", "0.250") +
                         "Максимальная относительная погрешность измерения 0.500%\n" +
                         kGaugeHeading + GaugeLine("10.000", "0.167") +
                         "Максимальная относительная погрешность измерения 0.500%\n"));
    EXPECT_EQ(BarColumns(bytes), std::vector<long>(5, 48)) << grafon::FromCp1251(bytes);
    EXPECT_EQ(edited, files);
}
