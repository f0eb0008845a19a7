// The pressure calibration of the key K: the pressure means grouped into
// temperature columns, the calibration file of each model group byte for
// byte, what a text that is not a number or an incomplete column does, and
// the protocol workbook read back cell by cell.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/workbook.h"
#include "survey_key_support.h"
#include "surveycalibration/pressurecalibration.h"
#include "surveycalibration/pressureprotocol.h"

using namespace keytest;

namespace {

// The codes (c, 1 .. np) of every column c = 1 .. nt.
std::vector<std::vector<std::string>> Columns(const KlbGrid& g, int nt, int np) {
    std::vector<std::vector<std::string>> out;
    for (int c = 1; c <= nt; ++c) {
        std::vector<std::string> column;
        for (int r = 1; r <= np; ++r) column.push_back(g.At(c, r));
        out.push_back(column);
    }
    return out;
}

PairMeans Means(const std::vector<float>& values) {
    return PairMeans(values.begin(), values.end());
}

// A run of two temperature steps and three pressure steps; temperature codes 9120 and 8760.
const std::vector<float> kTwoTemperatures = {1000, 2000, 3000, 2010, 1010,
                                             1100, 2100, 3100, 2110, 1110};

TableEntries References() {
    return {{{0, 1}, "0"}, {{0, 2}, "10"}, {{0, 3}, "20"}, {{1, 0}, "20"}, {{2, 0}, "80"}};
}

}  // namespace

// Column starts where NP strict rises are followed by a fall or the end;
// column 1 always at mean 0; falling means averaged with their rising step
// in double precision; nothing lost past 128 means.
TEST(SurveyPressureTable, GroupingOfTheMeans) {
    using Col = std::vector<std::string>;
    struct Case {
        const char* what;
        int nt, np;
        std::vector<float> means;
        std::vector<Col> columns;
    };
    const Case cases[] = {
        {"up and down twice",
         2,
         3,
         kTwoTemperatures,
         {{"1005", "2005", "3000"}, {"1105", "2105", "3100"}}},
        {"rising only",
         2,
         3,
         {1000, 2000, 3000, 1100, 2100, 3100},
         {{"1000", "2000", "3000"}, {"1100", "2100", "3100"}}},
        {"no strict rise: all in column 1",
         2,
         3,
         {1000, 1000, 3000, 2010, 1010},
         {{"1005", "1505", "3000"}, {"", "", ""}}},
        {"a third falling value is left out",
         1,
         3,
         {1000, 2000, 3000, 2010, 1010, 990},
         {{"1005", "2005", "3000"}}},
        {"truncated toward zero", 1, 2, {-3.7f, 1234.9f}, {{"-3", "1234"}}},
        {"average of 1000.6 and 1001.0", 1, 2, {1000.6f, 2000, 1001.0f}, {{"1000", "2000"}}},
        // 8388609 + 8388610 = 16777219 rounds to 16777220 in single precision.
        {"averaged without rounding", 1, 2, {8388609, 8388612, 8388610}, {{"8388609", "8388612"}}},
        // The first start found (mean 2) is column 1's: 3 is its falling value.
        {"column 1 begins at mean 0", 1, 2, {1, 2, 3, 4}, {{"2", "2"}}},
        {"columns beyond NT dropped", 1, 3, kTwoTemperatures, {{"1005", "2005", "3000"}}},
    };
    for (const Case& c : cases) {
        const KlbGrid g = PressureTable(c.nt, c.np, {}, {Means(c.means)});
        EXPECT_EQ(Columns(g, c.nt, c.np), c.columns) << c.what;
        EXPECT_EQ(g.At(0, 0), "Давление, МПа \\ Температура, °C");
        EXPECT_EQ(g.At(0, c.np + 2), "Tp");
        EXPECT_EQ(g.Rows(), c.np + 3);
        EXPECT_EQ(g.Columns(), c.nt + 1);
    }

    // 150 pairs: 50 temperatures of three steps; the last column filled.
    std::vector<float> many;
    for (int t = 0; t < 50; ++t)
        for (float v : {1000.0f, 2000.0f, 3000.0f}) many.push_back(v + float(t));
    const KlbGrid g = PressureTable(50, 3, {}, {Means(many)});
    EXPECT_EQ(Columns(g, 50, 3).back(), (Col{"1049", "2049", "3049"}));

    // Temperature codes: each series from column 1, the last one standing;
    // pairs beyond NT not shown; a pair outside its series leaves its cell.
    const KlbGrid tp =
        PressureTable(2, 1, {Means({1, 2}), PairMeans{std::nullopt, 8760.9f, 5555}}, {});
    EXPECT_EQ(tp.At(1, 3), "1");
    EXPECT_EQ(tp.At(2, 3), "8760");
    EXPECT_EQ(tp.At(3, 3), "");
}

// The whole key press per group, from the labelled series to the file.
TEST_F(KeyCalibrationTest, PressureFilesOfTheThreeGroups) {
    const std::string lof = Chapter("ЛОФ3-С") +
                            "[Давление9120ед]\r\n0 1005\r\n10 2005\r\n20 3000\r\n"
                            "[Давление8760ед]\r\n0 1105\r\n10 2105\r\n20 3100\r\n"
                            "[ТемператураДавления]\r\n20 9120\r\n80 8760\r\n";
    const std::string veronOld = Chapter("Другой") + "[Давление1ед]\r\n1 1\r\n" + Chapter("ВЕРОН") +
                                 "[Давление100ед]\r\n0 1\r\n[Температура]\r\n20 30000\r\n"
                                 "[Давление200ед]\r\n0 2\r\n[ТемператураДавления]\r\n20 100\r\n";
    const std::string veronNew = Chapter("Другой") + "[Давление1ед]\r\n1 1\r\n" + Chapter("ВЕРОН") +
                                 "[Температура]\r\n20 30000\r\n"
                                 "[Давление9120ед]\r\n0 1005\r\n10 2005\r\n20 3000\r\n"
                                 "[Давление8760ед]\r\n0 1105\r\n10 2105\r\n20 3100\r\n"
                                 "[ТемператураДавления]\r\n20 9120\r\n80 8760\r\n";
    const std::string keb = Chapter("КЕБ6") +
                            "[Давление8760ед]\r\n0.000 1105\r\n10.000 2105\r\n20.000 3100\r\n"
                            "[Давление9120ед]\r\n0.000 1005\r\n10.000 2005\r\n20.000 3000\r\n"
                            "[ТемператураДавления]\r\n80.000 8760\r\n20.000 9120\r\n";
    struct Case {
        const char* model;
        std::string old;  // the file before; empty: none
        std::string written;
        bool protocol;
    };
    const Case cases[] = {
        {"ЛОФ3-С", "", lof, false},
        {"ЛОФ3-С", Chapter("ЛОФ3-С") + "[Диэлькометр]\r\n1 1\r\n", lof, false},
        {"ВЕРОН", veronOld, veronNew, true},
        {"КЕБ6", "", keb, true},
    };
    unsigned number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        DeviceModelName = c.model;
        auto w = OpenWindow(c.model, ++number);
        Signal(*w, "P,ед.ацп", kTwoTemperatures);
        Signal(*w, "Tp,ед.ацп", {9120, 8760});
        const fs::path file = File(c.model, number);
        if (!c.old.empty()) WriteText(file, c.old);
        TableTexts shown;
        const KeyRun run = PressK(*w, {StepCounts("2", "3"), TableStep(&shown, References())},
                                  c.old.empty() ? std::deque<bool>{} : std::deque<bool>{true});
        EXPECT_EQ(run.shown,
                  (std::vector<std::string>{"Параметры калибровки давления", "Данные калибровки"}));
        EXPECT_EQ(shown, (TableTexts{{"Давление, МПа \\ Температура, °C", "", ""},
                                     {"", "1005", "1105"},
                                     {"", "2005", "2105"},
                                     {"", "3000", "3100"},
                                     {"", "", ""},
                                     {"Tp", "9120", "8760"}}));
        EXPECT_EQ(run.questions.size(), c.old.empty() ? 0u : 1u);
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        EXPECT_EQ(Text(file), c.written);
        EXPECT_EQ(run.edited, std::vector<fs::path>{file});
        const fs::path protocol = Base(c.model, number).string() + "_P.xlsx";
        EXPECT_EQ(fs::exists(protocol), c.protocol);
        EXPECT_EQ(run.opened,
                  c.protocol ? std::vector<fs::path>{protocol} : std::vector<fs::path>{});
    }
}

// What is refused keeps the file: a "Tp" text that is not a number, a count
// that is not one; "Отменить" and "No" write nothing; an incomplete column
// writes no spurious point; both decimal marks read.
TEST_F(KeyCalibrationTest, PressureRefusalsAndIncompleteColumns) {
    DeviceModelName = "КЕБ6";
    auto w = OpenWindow("КЕБ6", 4);
    Signal(*w, "P,ед.ацп", kTwoTemperatures);
    Signal(*w, "Tp,ед.ацп", {9120, 8760});
    const fs::path file = File("КЕБ6", 4);
    const std::string old =
        Chapter("КЕБ6") + "[Давление5ед]\r\n1.000 5\r\n[Температура]\r\n1 2\r\n";
    WriteText(file, old);

    TableEntries bad = References();
    bad[{1, 5}] = "91a0";
    KeyRun run = PressK(
        *w,
        {StepCounts("0", "3"), StepCounts("2", "x"), StepCounts("2", "3"), TableStep(nullptr, bad)},
        {true});
    ASSERT_EQ(run.messages.size(), 3u);
    EXPECT_EQ(run.messages[2],
              "В таблице не число: \"91a0\" (столбец 1, строка 5). Файл калибровки не изменён.");
    EXPECT_EQ(Text(file), old);
    EXPECT_TRUE(run.edited.empty());

    // The file there, "Калибровка уже существует" comes before the step
    // dialog: "Да" leads to it, "Нет" ends the press before anything is
    // typed.
    run = PressK(*w, {Press("CancelBtn")}, {true});
    run = PressK(*w, {StepCounts("2", "3"), TableStep(nullptr, {}, "CancelBtn")}, {true});
    run = PressK(*w, {}, {false});
    EXPECT_EQ(run.questions,
              std::vector<std::string>{"Предупреждение: Калибровка уже существует. Продолжить ?"});
    EXPECT_TRUE(run.shown.empty()) << run.shown.front();
    EXPECT_EQ(Text(file), old);

    // NT 3 with the third column empty, a pressure typed with a comma.
    TableEntries typed = References();
    typed[{0, 2}] = "10,5";
    run = PressK(*w, {StepCounts("3", "3"), TableStep(nullptr, typed)}, {true});
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(Text(file), Chapter("КЕБ6") + "[Температура]\r\n1 2\r\n" +
                              "[Давление8760ед]\r\n0.000 1105\r\n10.500 2105\r\n20.000 3100\r\n"
                              "[Давление9120ед]\r\n0.000 1005\r\n10.500 2005\r\n20.000 3000\r\n"
                              "[ТемператураДавления]\r\n80.000 8760\r\n20.000 9120\r\n");
}

// The table says what its reference cells take: the corner names the
// pressures down column 0 and the temperatures across row 0 with their
// units, each empty reference cell shows its hint in grey (and its editor
// as a placeholder), wide enough to be read; a hint is never a text of the
// cell, so nothing of it reaches the file.
TEST_F(KeyCalibrationTest, PressureTableSaysWhatItTakes) {
    DeviceModelName = "ЛОФ3-С";
    auto w = OpenWindow("ЛОФ3-С", 7);
    Signal(*w, "P,ед.ацп", kTwoTemperatures);
    Signal(*w, "Tp,ед.ацп", {9120, 8760});
    std::map<std::pair<int, int>, std::string> hints;
    std::string corner, placeholder;
    bool hintDrawn = false, blankDrawn = true, hintsWhole = true;
    auto look = [&](QDialog& d) {
        auto* t = dynamic_cast<TDlgKlbTabl*>(&d);
        if (!t) {
            ADD_FAILURE() << "not the table: " << d.windowTitle().toStdString();
            d.reject();
            return;
        }
        corner = t->Cell(0, 0).toStdString();
        for (int r = 0; r < t->RowCount(); ++r)
            for (int c = 0; c < t->ColCount(); ++c) {
                if (t->CellHint(c, r).isEmpty()) continue;
                hints[{c, r}] = t->CellHint(c, r).toStdString();
                EXPECT_EQ(t->Cell(c, r), "") << c << "," << r;
            }
        // What the grid draws: grey text in the empty cell (0, 1), nothing
        // in the empty cell of row NP + 1.
        QTableWidget* grid = t->KlbTabl;
        const QFontMetrics metrics(grid->font());
        hintsWhole = grid->columnWidth(0) >= metrics.horizontalAdvance(kReferencePressureHint) &&
                     grid->columnWidth(1) >= metrics.horizontalAdvance(kReferenceTemperatureHint);
        const QImage shot = grid->viewport()->grab().toImage();
        auto inked = [&](int c, int r) {
            const QRect cell = grid->visualRect(grid->model()->index(r, c)).adjusted(1, 1, -1, -1);
            const QRgb ground = shot.pixel(cell.topLeft());
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (shot.pixel(x, y) != ground) return true;
            return false;
        };
        hintDrawn = inked(0, 1) && inked(1, 0);
        blankDrawn = inked(1, 4);
        // The editor the engineer types into.
        grid->setCurrentCell(1, 0);
        grid->editItem(grid->item(1, 0));
        if (auto* editor = grid->viewport()->findChild<QLineEdit*>()) {
            placeholder = editor->placeholderText().toStdString();
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        EXPECT_TRUE(d.isVisible());
        TableStep(nullptr, References())(d);
    };
    const KeyRun run = PressK(*w, {StepCounts("2", "3"), look});
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    EXPECT_EQ(corner, "Давление, МПа \\ Температура, °C");
    EXPECT_EQ(hints, (std::map<std::pair<int, int>, std::string>{{{0, 1}, "давление, МПа"},
                                                                 {{0, 2}, "давление, МПа"},
                                                                 {{0, 3}, "давление, МПа"},
                                                                 {{1, 0}, "температура, °C"},
                                                                 {{2, 0}, "температура, °C"}}));
    EXPECT_TRUE(hintDrawn) << "an empty reference cell shows no hint";
    EXPECT_FALSE(blankDrawn) << "a cell without a hint shows something";
    EXPECT_TRUE(hintsWhole) << "a hint is cut";
    EXPECT_EQ(placeholder, "давление, МПа");
    const std::string file = Text(File("ЛОФ3-С", 7));
    EXPECT_EQ(file.find("МПа"), std::string::npos) << file;
    EXPECT_NE(file.find("[ТемператураДавления]\r\n20 9120\r\n80 8760\r\n"), std::string::npos)
        << file;
}

// On a second K "Калибровка уже существует. Продолжить ?" comes before the
// step dialog: Enter on it ("Нет") ends the press with nothing to type and
// the file as it was; "Да" leads to the dialogs and the file is written.
TEST_F(KeyCalibrationTest, SecondKAsksBeforeTheTyping) {
    DeviceModelName = "ЛОФ3-С";
    auto w = OpenWindow("ЛОФ3-С", 8);
    Signal(*w, "P,ед.ацп", kTwoTemperatures);
    Signal(*w, "Tp,ед.ацп", {9120, 8760});
    const fs::path file = File("ЛОФ3-С", 8);
    const KeyRun first = PressK(*w, {StepCounts("2", "3"), TableStep(nullptr, References())});
    EXPECT_TRUE(first.questions.empty());
    const std::string written = Text(file);
    ASSERT_NE(written.find("[Давление9120ед]"), std::string::npos);

    auto yes = [](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        if (!box || !box->text().startsWith("Калибровка уже существует")) {
            ADD_FAILURE() << "not the question: " << d.windowTitle().toStdString();
            d.reject();
            return;
        }
        box->button(QMessageBox::Yes)->click();
    };
    TableEntries other = References();
    other[{0, 1}] = "1";
    const struct {
        const char* what;
        std::vector<DialogScript::Step> steps;
        std::vector<std::string> dialogs;  // after the question
        bool changed;
    } cases[] = {
        {"Enter: Нет", {EnterOnQuestion("Калибровка уже существует")}, {}, false},
        {"Да",
         {yes, StepCounts("2", "3"), TableStep(nullptr, other)},
         {"Параметры калибровки давления", "Данные калибровки"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown;
        {
            DialogScript user(c.steps, kRealQuestions);
            Io().editText = [](QWidget*, const fs::path&, bool) { return true; };
            w->FormKeyUp('K');
            shown = user.shown;
            EXPECT_EQ(user.questions.size(), 1u);
        }
        ASSERT_EQ(shown.size(), c.dialogs.size() + 1);
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), c.dialogs);
        EXPECT_EQ(Text(file) != written, c.changed);
    }
    EXPECT_NE(Text(file).find("1 1005"), std::string::npos);
}

// The ВЕРОН and ЛОФ3-С groups write the texts with '.' for a decimal ','
// and refuse letters.
TEST(SurveyPressureParagraphs, TextsOfTheLof3SAndVeronGroups) {
    KlbGrid g = PressureTable(1, 2, {}, {});
    g.Set(1, 0, "20,5");
    g.Set(0, 1, " 0,8 ");
    g.Set(1, 1, "1005");
    g.Set(0, 2, "10");  // (1, 2) empty: no line
    g.Set(1, 4, "9120");
    std::string fault;
    const auto p = PressureParagraphs(PressureGroup::Veron, g, 1, 2, &fault);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 2u);
    EXPECT_EQ((*p)[0].name, "Давление9120ед");
    EXPECT_EQ((*p)[0].lines, "0.8 1005\r\n");
    EXPECT_EQ((*p)[1].name, "ТемператураДавления");
    EXPECT_EQ((*p)[1].lines, "20.5 9120\r\n");
    g.Set(1, 2, "2o05");
    EXPECT_FALSE(PressureParagraphs(PressureGroup::Lof3S, g, 1, 2, &fault));
    EXPECT_EQ(fault,
              "В таблице не число: \"2o05\" (столбец 1, строка 2). Файл калибровки не изменён.");
}

// NT 4, NP 5: every text where it belongs, the box edges thick and thin;
// NT 2: the cell that holds "Единицы АЦП" keeps its right edge.
TEST(SurveyPressureProtocol, CellsAndBoxes) {
    testsupport::TempDir dir;
    auto sheetOf = [&](int nt, int np, const std::string& name) {
        KlbGrid g = PressureTable(nt, np, {}, {});
        for (int c = 1; c <= nt; ++c) {
            g.Set(c, 0, std::to_string(20 * c));
            g.Set(c, np + 2, std::to_string(9000 + c));
            for (int r = 1; r <= np; ++r) g.Set(c, r, std::to_string(1000 * r + c));
        }
        for (int r = 1; r <= np; ++r) g.Set(0, r, std::to_string(10 * (r - 1)));
        std::shared_ptr<ExcelApplication> app = ExcelApplication::Create();
        EXPECT_TRUE(app);
        ExcelWorkbook* book = app->WorkBooksAdd();
        FillPressureProtocol(*book->WorkSheets(1), g, nt, np, "ВЕРОН", 12);
        EXPECT_TRUE(book->SaveAs(dir / name));
        return ReadSheet(dir / (name + ".xlsx"));
    };
    const QJsonObject s = sheetOf(4, 5, "p45");
    EXPECT_EQ(Value(s, "D1"), "ПРОТОКОЛ ВЕРОН  №12");
    EXPECT_EQ(Value(s, "C2"), "калибровки давления");
    EXPECT_EQ(Value(s, "B4"), "Организация");
    EXPECT_EQ(Value(s, "B6"), "Дата проведения калибровки");
    EXPECT_EQ(Value(s, "B8"), "Тип и номер прибора");
    EXPECT_EQ(Value(s, "E8"), "ВЕРОН №12");
    EXPECT_EQ(Value(s, "B10"), "Используемое оборудование:");
    EXPECT_EQ(Value(s, "B12"), "Результаты калибровки");
    EXPECT_EQ(Value(s, "A14"), "Температура (C)");
    EXPECT_EQ(Value(s, "A15"), "Давление (МПа)");
    EXPECT_EQ(Value(s, "D15"), "Единицы АЦП");
    const char* columns = "ABCDE";
    for (int c = 1; c <= 4; ++c) {
        const std::string col(1, columns[c]);
        EXPECT_EQ(Value(s, (col + "14").c_str()), std::to_string(20 * c));
        EXPECT_EQ(Value(s, (col + "21").c_str()), std::to_string(9000 + c));
        for (int r = 1; r <= 5; ++r)
            EXPECT_EQ(Value(s, (col + std::to_string(15 + r)).c_str()),
                      std::to_string(1000 * r + c));
    }
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(Value(s, ("A" + std::to_string(15 + r)).c_str()), std::to_string(10 * (r - 1)));
    EXPECT_EQ(Value(s, "A21"), "Tp");
    EXPECT_EQ(Value(s, "C24"), "Заключение");
    EXPECT_EQ(Value(s, "B26"), "Аппаратура (тип,№) ВЕРОН №12");
    EXPECT_EQ(Value(s, "B30"), "исполнитель");
    EXPECT_EQ(Value(s, "B32"), "метролог");

    using B = std::vector<std::string>;
    const B thick4{"thick", "thick", "thick", "thick"};
    EXPECT_EQ(Borders(s, "A14"), thick4);
    EXPECT_EQ(Borders(s, "A21"), thick4);
    EXPECT_EQ(Borders(s, "E15"), (B{"", "thick", "", ""}));
    EXPECT_EQ(Borders(s, "B14"), (B{"thick", "thin", "thick", "thick"}));
    EXPECT_EQ(Borders(s, "E21"), (B{"thin", "thick", "thick", "thick"}));
    // An edge is one line between two cells, as in the spreadsheet.
    EXPECT_EQ(Borders(s, "A16"), (B{"thick", "thick", "thick", "thin"}));
    EXPECT_EQ(Borders(s, "B16"), (B{"thick", "thin", "thick", "thin"}));
    EXPECT_EQ(Borders(s, "C18"), (B{"thin", "thin", "thin", "thin"}));
    EXPECT_EQ(Borders(s, "E20"), (B{"thin", "thick", "thin", "thick"}));
    EXPECT_EQ(s["cells"].toObject()["C18"].toObject()["h"].toString(), "center");

    const QJsonObject two = sheetOf(2, 1, "p21");
    EXPECT_EQ(Value(two, "C1"), "ПРОТОКОЛ ВЕРОН  №12");
    EXPECT_EQ(Value(two, "B2"), "калибровки давления");
    EXPECT_EQ(Value(two, "C15"), "Единицы АЦП");
    EXPECT_EQ(Borders(two, "C15"), (B{"", "thick", "", ""}));
}
