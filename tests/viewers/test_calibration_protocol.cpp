// The calibration table of the pressure gauges and what is written from it:
// the grouping of the pressure means into cells, the calibration file's
// chapter against a Windows-1251 fixture, and the protocol workbook read back
// by an independent reader.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "base/workbook.h"
#include "common/support.h"
#include "grafon/scenarios.h"
#include "plot/calibrationtable.h"
#include "viewers/viewerprotocols.h"

namespace fs = std::filesystem;

namespace {

// The cells (c, 1 .. p) of each column c = 1, 2, ... of the grid.
std::vector<std::vector<std::string>> PressureColumns(const KlbGrid& g, int p) {
    std::vector<std::vector<std::string>> out;
    for (int c = 1; c < g.Columns(); ++c) {
        std::vector<std::string> column;
        for (int r = 1; r <= p; ++r) column.push_back(g.At(c, r));
        out.push_back(column);
    }
    return out;
}

// A curve whose element e (from 1) holds values[e - 1], with pairs as given.
ProtocolCurve Curve(const std::string& name, std::vector<float> values,
                    std::vector<MarkPair> pairs) {
    ProtocolCurve c;
    c.name = name;
    c.values = {0};
    c.values.insert(c.values.end(), values.begin(), values.end());
    c.pairs = std::move(pairs);
    c.marks = c.pairs.size() * 2;
    return c;
}

// One element per mean, each pair on its own element.
ProtocolCurve MeansCurve(const std::string& name, const std::vector<float>& means) {
    std::vector<MarkPair> pairs;
    for (unsigned long e = 1; e <= means.size(); ++e) pairs.push_back({e, e, e});
    return Curve(name, means, pairs);
}

// The grid of the calibration file fixture: three temperatures, three
// pressures, the second pressure's value left out, column 2 holding only its
// first code and column 3's "ТР" code emptied by the operator.
KlbGrid FixtureGrid() {
    KlbGrid g = EmptyCalibrationGrid(3, 3);
    const std::vector<std::vector<std::string>> rows = {
        {"Давление\\Температура", "20", "80", "120"},
        {"0,1", "1203", "1188", "1170"},
        {"", "3100", "", "3050"},
        {"40", "5217", "", "5100"},
        {"", "", "", ""},
        {"Т", "3010", "3995", "4630"},
        {"ТР", "1480", "1920", ""},
    };
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 4; ++c) g.Set(c, r, rows[size_t(r)][size_t(c)]);
    return g;
}

const char* kReader = R"(
import sys, json, zipfile, re, openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        b = c.border
        cells[c.coordinate] = {"value": c.value, "h": c.alignment.horizontal,
            "border": [b.left.style, b.right.style, b.top.style, b.bottom.style]}
z = zipfile.ZipFile(path)
names = sorted(z.namelist())
out = {"cells": cells, "chartsheets": len(wb.chartsheets),
       "charts": [z.read(n).decode() for n in names if re.match(r"xl/charts/chart\d+\.xml$", n)],
       "drawings": [z.read(n).decode() for n in names if re.match(r"xl/drawings/drawing\d+\.xml$", n)]}
print(json.dumps(out, ensure_ascii=False))
)";

QJsonObject ReadBack(const fs::path& file) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kReader, QString::fromStdString(file.string())});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The protocol workbook of the fixture grid with the paragraphs written as
// told, saved and read back.
QJsonObject ProtocolWorkbook(const KlbWritten& written, const fs::path& file) {
    std::shared_ptr<ExcelApplication> app = ExcelApplication::Create();
    EXPECT_TRUE(app);
    if (!app) return {};
    ExcelWorkbook* book = app->WorkBooksAdd();
    ExcelWorksheet* sheet = book->WorkSheets(1);
    const KlbGrid g = FixtureGrid();
    FillCalibrationSheet(*sheet, "ДОНК-3", 12, g, 3, 3);
    EXPECT_EQ(AddCalibrationCharts(*book, *sheet, g, 3, 3, written),
              int(written.pressure) + int(written.temperature) + int(written.temperaturePressure));
    EXPECT_TRUE(book->SaveAs(file));
    return ReadBack(fs::path(file.string() + ".xlsx"));
}

}  // namespace

// The pressure means of each case go into the columns as the groups say:
// each group's falling means averaged with the rising mean of their row and
// truncated, the top measured once; column 1 from mean 0 on.
TEST(CalibrationTable, PressureGroupsIntoColumns) {
    using Columns = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        int p, t;
        std::vector<float> means;
        Columns columns;
    };
    const Case cases[] = {
        {"two groups, falling averaged",
         3,
         2,
         {10, 20, 30, 25, 15, 11, 21, 31, 26, 16},
         {{"12", "22", "30"}, {"13", "23", "31"}}},
        {"first means start no group: column 1 from mean 0",
         3,
         2,
         {7, 10, 20, 30, 25, 15, 11, 21, 31, 26, 16},
         {{"16", "20", "20"}, {"13", "23", "31"}}},
        {"surplus falling means left out, the title row untouched",
         2,
         1,
         {10, 20, 15, 12, 11},
         {{"12", "20"}}},
        {"one pressure step: every fall starts the next column",
         1,
         3,
         {5.9f, 4.2f, 3.7f},
         {{"5"}, {"4"}, {"3"}}},
        {"rising only, no falling means",
         2,
         2,
         {100.5f, 200.75f, 110, 210},
         {{"100", "200"}, {"110", "210"}}},
        {"a group beyond the last column is not kept", 1, 1, {3, 2, 1}, {{"3"}}},
        {"negative means truncate toward zero", 2, 1, {-20.5f, -10.5f}, {{"-20", "-10"}}},
        {"a mean just below zero is 0", 1, 1, {-0.5f}, {{"0"}}},
        {"no means", 2, 1, {}, {{"", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KlbGrid g = EmptyCalibrationGrid(c.p, c.t);
        FillPressureCodes(g, c.p, c.means);
        EXPECT_EQ(PressureColumns(g, c.p), c.columns);
        for (int col = 1; col <= c.t; ++col) EXPECT_EQ(g.At(col, 0), "") << col;
        EXPECT_EQ(g.At(0, 0), "Давление\\Температура");
    }
}

// More pairs than a byte counts: every group its column, up to the last.
TEST(CalibrationTable, ManyPairs) {
    constexpr int kColumns = 300;
    std::vector<float> falling;
    for (int c = 0; c < kColumns; ++c) falling.push_back(float(1000 - c));
    KlbGrid g = EmptyCalibrationGrid(1, kColumns);
    FillPressureCodes(g, 1, falling);
    for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(g.At(c, 1), std::to_string(1001 - c)) << c;
    EXPECT_EQ(g.At(0, 1), "");
}

// Table means take both marks' elements as floats; list means leave out the
// first mark's element, and two marks on one element give no list mean.
TEST(CalibrationTable, TableAndListMeans) {
    const ProtocolCurve c = Curve("PАЦП", {1, 2, 3, 4, 100}, {});
    struct Case {
        MarkPair pair;
        std::optional<float> table;
        std::optional<double> list;
    };
    const Case cases[] = {
        {{1, 3, 3}, 2.0f, 2.5},           // 1 2 3 | 2 3
        {{2, 4, 5}, 27.25f, 3.5},         // 2 3 4 100 | 3 4
        {{3, 3, 3}, 3.0f, std::nullopt},  // one element
        {{4, 2, 2}, std::nullopt, std::nullopt},
        {{1, 9, 9}, std::nullopt, std::nullopt},  // past the values
    };
    // A stretch longer than a 16-bit count is divided by its whole count.
    const ProtocolCurve wide = Curve("PАЦП", std::vector<float>(70000, 1.0f), {});
    EXPECT_EQ(TableMean(wide, {1, 70000, 70000}), 1.0f);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pair.first * 100 + k.pair.second);
        EXPECT_EQ(TableMean(c, k.pair), k.table);
        EXPECT_EQ(ListMean(c, k.pair), k.list);
    }
}

// The table of the ADC curves taken newest first: "TPАЦП" is grouped as a
// pressure curve too, and "PАЦП", visited after it, overwrites those cells;
// pairs beyond the last column are dropped.
TEST(CalibrationTable, CurvesFillTheirRows) {
    const std::vector<ProtocolCurve> newestFirst = {
        MeansCurve("TPАЦП", {700, 800, 900}),
        MeansCurve("PАЦП", {100, 200, 150, 110, 210}),
        MeansCurve("TАЦП", {500.9f, 600}),
        MeansCurve("Время", {1, 2}),
    };
    const KlbGrid g = CalibrationGrid(2, 2, newestFirst);
    ASSERT_EQ(g.Columns(), 3);
    ASSERT_EQ(g.Rows(), 6);
    EXPECT_EQ(PressureColumns(g, 2),
              (std::vector<std::vector<std::string>>{{"125", "200"}, {"110", "210"}}));
    EXPECT_EQ(g.At(0, 4), "Т");
    EXPECT_EQ(g.At(1, 4), "500");
    EXPECT_EQ(g.At(2, 4), "600");
    EXPECT_EQ(g.At(0, 5), "ТР");
    EXPECT_EQ(g.At(1, 5), "700");
    EXPECT_EQ(g.At(2, 5), "800");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.At(c, 3), "");

    // Without "TPАЦП" among the pressure curves the "PАЦП" cells alone.
    const KlbGrid only =
        CalibrationGrid(2, 2, {MeansCurve("TPАЦП", {700, 800, 900})}, {.groupTpAsPressure = false});
    EXPECT_EQ(PressureColumns(only, 2),
              (std::vector<std::vector<std::string>>{{"", ""}, {"", ""}}));
    const KlbGrid with = CalibrationGrid(2, 2, {MeansCurve("TPАЦП", {700, 800, 900})});
    EXPECT_EQ(PressureColumns(with, 2),
              (std::vector<std::vector<std::string>>{{"800", "800"}, {"", ""}}));
}

// The chapter of the fixture grid, byte for byte: a column whose "ТР" cell
// was emptied gets no pressure paragraph but keeps its "Температура" line;
// a pressure row without its pressure is left out.
TEST(CalibrationTable, CalibrationFileChapter) {
    const StoreOwner<> store = OwnStore("klb");
    const KlbWritten w = AddCalibrationChapter(*store, "ДОНК-3", FixtureGrid(), 3, 3);
    EXPECT_EQ(StoreContent(*store),
              testsupport::ReadFileBytes(fs::path(ORVIK_FIXTURES) / "calibration_table.klb"));
    EXPECT_TRUE(w.pressure && w.temperature && w.temperaturePressure);

    // No codes of the sensor's temperature and no temperatures: only the
    // chapter line, and nothing flagged.
    KlbGrid bare = EmptyCalibrationGrid(1, 2);
    bare.Set(0, 1, "10");
    bare.Set(1, 1, "1000");
    bare.Set(1, 3, "3000");
    const StoreOwner<> other = OwnStore("klb");
    const KlbWritten none = AddCalibrationChapter(*other, "КЕБ", bare, 1, 2);
    EXPECT_EQ(StoreContent(*other), "################\xCA\xC5\xC1################\r\n");
    EXPECT_FALSE(none.pressure || none.temperature || none.temperaturePressure);
}

// The protocol sheet read back: the texts and numbers in their cells, the
// table centred, thick lines on the blocks' outlines and between the first
// two columns, thin ones inside; one chart per written paragraph, each
// placed on the sheet.
TEST(CalibrationTable, ProtocolWorkbook) {
    testsupport::TempDir dir;
    const QJsonObject all = ProtocolWorkbook({true, true, true}, dir / "all");
    const QJsonObject cells = all["cells"].toObject();
    auto value = [&](const char* cell) { return cells[cell].toObject()["value"].toVariant(); };
    const struct {
        const char* cell;
        QVariant value;
    } texts[] = {
        {"C1", "ПРОТОКОЛ ДОНК-3  №12"},
        {"B2", "калибровки каналов давления и температуры"},
        {"B4", "Организация"},
        {"B6", "Дата проведения калибровки"},
        {"B8", "Тип и номер прибора"},
        {"E8", "ДОНК-3 №12"},
        {"B10", "Используемое оборудование:"},
        {"B12", "Результаты калибровки"},
        {"A14", "Температура (C)"},
        {"B14", 20},
        {"D14", 120},
        {"A15", "Давление (МПа)"},
        {"C15", "Единицы АЦП"},
        {"A16", 0.1},
        {"B16", 1203},
        {"D18", 5100},
        {"A19", "T"},
        {"B19", 3010},
        {"A20", "Tp"},
        {"C20", 1920},
        {"C22", "Заключение"},
        {"B24", "Аппаратура (тип,№) ДОНК-3 №12"},
        {"B28", "исполнитель"},
        {"B30", "метролог"},
    };
    for (const auto& t : texts) EXPECT_EQ(value(t.cell), t.value) << t.cell;
    EXPECT_TRUE(value("D20").isNull());
    EXPECT_TRUE(value("A17").isNull());

    auto border = [&](const char* cell) {
        std::vector<std::string> out;
        for (const QJsonValue& b : cells[cell].toObject()["border"].toArray())
            out.push_back(b.toString().toStdString());
        return out;
    };
    using B = std::vector<std::string>;
    const std::string k = "thick", n = "thin";
    const struct {
        const char* cell;
        B edges;  // left, right, top, bottom
    } borders[] = {
        {"A14", {k, k, k, n}}, {"B15", {k, n, n, k}}, {"D14", {n, k, k, n}}, {"A16", {k, k, k, n}},
        {"C17", {n, n, n, n}}, {"D16", {n, k, k, n}}, {"B18", {k, n, n, k}}, {"A19", {k, k, k, n}},
        {"D20", {n, k, n, k}}, {"C19", {n, n, k, n}},
    };
    for (const auto& b : borders) {
        EXPECT_EQ(border(b.cell), b.edges) << b.cell;
        EXPECT_EQ(cells[b.cell].toObject()["h"].toString(), "center") << b.cell;
    }
    EXPECT_EQ(cells["B8"].toObject()["h"].toString(), "");

    ASSERT_EQ(all["charts"].toArray().size(), 3);
    EXPECT_EQ(all["chartsheets"].toInt(), 0);
    const QString charts = all["charts"].toArray()[0].toString() +
                           all["charts"].toArray()[1].toString() +
                           all["charts"].toArray()[2].toString();
    for (const char* name : {"Давление 20(C)", "Давление 80(C)", "Давление 120(C)", ">Tp<", ">Т<"})
        EXPECT_TRUE(charts.contains(QString::fromUtf8(name))) << name;

    // Only the "Температура" paragraph written: one chart, "Т", on the sheet.
    const QJsonObject one = ProtocolWorkbook({false, true, false}, dir / "one");
    ASSERT_EQ(one["charts"].toArray().size(), 1);
    EXPECT_EQ(one["chartsheets"].toInt(), 0);
    EXPECT_EQ(one["drawings"].toArray().size(), 1);
    const QString chart = one["charts"].toArray()[0].toString();
    EXPECT_TRUE(chart.contains(QString::fromUtf8(">Т<")));
    EXPECT_FALSE(chart.contains("Tp"));
    EXPECT_TRUE(chart.contains("$B$19:$D$19")) << chart.toStdString();

    const QJsonObject none = ProtocolWorkbook({}, dir / "none");
    EXPECT_EQ(none["charts"].toArray().size(), 0);
}

// The table or the plain list, by the model's row; a Latin spelling and an
// unknown name get the list.
TEST(CalibrationTable, WhichModelsAreCalibratedByTable) {
    const struct {
        const char* model;
        bool table;
    } cases[] = {
        {"КЕБ3", true},  {"ЛОФ-И2", true},   {"ДОНК-5.2", true}, {"ЛОФ3-Т", true},
        {"ФЕЛ-А", true}, {"FEL-A", false},    {"ГОЗ", false},     {"ВЕРОН", false},
        {"ГК", false},   {"РАСХОДОМЕР", false}, {"", false},     {"КЕБ-9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CalibratedByTable(c.model), c.table) << c.model;
}
