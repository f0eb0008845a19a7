/*
 * Drives the Excel-like workbook layer through its own calls, saves real .xlsx files and checks
 * them with a separate Python reader, so that an error made in writing is not hidden by the same
 * error in reading. The calls share the globals ExcelApp and ExcelSheet, which ExcelOpen sets, and
 * the Io() hooks. Each workbook test therefore creates a Messages first, which records message
 * boxes and desktop openings and clears the shared state when it goes out of scope. The usual path
 * is open, fill cells and charts, SaveAs, then ReadBack and comparison of the JSON. The other
 * tests check number parsing, refused input, failure messages and the border model, the last
 * directly on the cells in memory.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/excel.h"
#include "base/userio.h"
#include "common/support.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Reads a saved workbook with an independent reader (openpyxl for cells and
// formats, the zip's own chart and drawing XML for charts) and returns what it
// saw as JSON.
const char* kReader = R"(
import sys, json, zipfile, re, openpyxl
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
out = {"sheets": []}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            b = c.border
            cells[c.coordinate] = {
                "value": c.value, "type": c.data_type,
                "h": c.alignment.horizontal, "v": c.alignment.vertical,
                "border": [b.left.style, b.right.style, b.top.style, b.bottom.style],
                "font": [c.font.name, c.font.sz, bool(c.font.b), bool(c.font.i)]}
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    out["sheets"].append({"title": ws.title, "cells": cells, "widths": widths})
z = zipfile.ZipFile(path)
names = sorted(z.namelist())
out["chartsheets"] = [cs.title for cs in wb.chartsheets]
out["charts"] = [z.read(n).decode() for n in names if re.match(r"xl/charts/chart\d+\.xml$", n)]
out["drawings"] = [z.read(n).decode() for n in names if re.match(r"xl/drawings/drawing\d+\.xml$", n)]
print(json.dumps(out, ensure_ascii=False))
)";

// With -c, Python puts the file name in sys.argv[1], where the script looks for it. The checks
// here do not stop the test: if Python fails or prints no valid JSON, the result is an empty
// object, and the callers' ASSERT on the sheet count ends the test before anything is indexed.
QJsonObject ReadBack(const fs::path& file) {
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kReader, QString::fromStdString(file.string())});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Stands in for the user and the desktop during one test. The hooks hold this object's address, so
// it must stay in place and outlive every workbook call that may show a message or open a file.
struct Messages {
    struct Shown {
        std::string caption, text;
        MessageKind kind;
    };
    std::vector<Shown> shown;
    std::vector<fs::path> opened;
    Messages() {
        Io().message = [this](QWidget*, const std::string& c, const std::string& t, MessageKind k) {
            shown.push_back({c, t, k});
        };
        Io().openWithDesktop = [this](const fs::path& f) {
            opened.push_back(f);
            // True tells the workbook that the desktop showed the file; a hook returning false
            // leads to a warning message instead, as a later test checks.
            return true;
        };
    }
    // The hooks go first, while the vectors they write to still exist. Both globals are then
    // dropped, since the sheet alone is enough to keep the application alive and would carry this
    // workbook into the next test.
    ~Messages() {
        ResetIo();
        ExcelSheet.reset();
        ExcelApp.reset();
    }
};

// Boxes a cell the way the protocols do: centred, four edges, thick where the
// edge lies on the block's outline, thin inside.
void Box(int row, int col, int top, int bottom, int left, int right) {
    ExcelRange c = ExcelSheet->Cells(row, col);
    ASSERT_TRUE(c.SetHorizontalAlignment(3));
    // The order left, right, top, bottom matches border indexes 1 to 4; weight 4 is thick and 2 is
    // thin. For cell (14, 1) in the block of rows 14 to 17 and columns 1 to 3 this gives {4, 2, 4,
    // 2}. A failed ASSERT in this helper leaves only the helper, not the calling test.
    const int weights[4] = {col == left ? 4 : 2, col == right ? 4 : 2, row == top ? 4 : 2,
                            row == bottom ? 4 : 2};
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(c.Borders(i).SetLineStyle(xl::kContinuous));
        ASSERT_TRUE(c.Borders(i).SetWeight(weights[i - 1]));
    }
}

}  // namespace

TEST(WorkbookNumbers, TextThatReadsFullyAsANumber) {
    // An empty number means that the text must stay text. Surrounding spaces and one decimal comma
    // are accepted, but the whole text has to be used up: "12a" and "1 000" are refused, and so is
    // "1e999", which is beyond the range of a double.
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"12", 12},
        {" -3.5 ", -3.5},
        {"10,25", 10.25},
        {"1e3", 1000},
        {"+7", 7},
        {"007", 7},
        {".5", 0.5},
        {"5.", 5},
        {"-1.5E-2", -0.015},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12a", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {"0x10", std::nullopt},
        {"5%", std::nullopt},
        {"1 000", std::nullopt},
        {"Лист1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = CellNumber(c.text);
        // Stops at the first case where only one side has a number, so that both optionals are
        // known to be filled when they are dereferenced below.
        ASSERT_EQ(got.has_value(), c.number.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.number);
        }
    }
}

// A protocol-like workbook: boxed centred table, fonts, a wide column, a
// second sheet filled as a range, and a line chart with markers beside the
// table; read back by openpyxl and from the file's chart XML.
TEST(Workbook, WrittenWorkbookReadsBackWithCellsFormatsSheetsAndChart) {
    Messages io;
    TempDir dir;
    // An empty name asks for a new workbook and leaves its first sheet in ExcelSheet, which
    // ExcelSetCell then writes to.
    ASSERT_TRUE(ExcelOpen(""));
    ASSERT_TRUE(ExcelApp);
    ASSERT_TRUE(ExcelSheet);
    EXPECT_TRUE(io.shown.empty());
    EXPECT_EQ(ExcelSheet->Name(), "Лист1");

    ASSERT_TRUE(ExcelSetCell(1, 1, "Протокол калибровки"));
    ExcelFont title = ExcelSheet->Cells(1, 1).Font();
    EXPECT_TRUE(title.SetSize(14) && title.SetBold(true) && title.SetItalic(true) &&
                title.SetName("Times New Roman"));
    // The next cells cover the number rule as seen through the file: the padded "  7 " must arrive
    // as the number 7, while "12a" must remain a string.
    EXPECT_TRUE(ExcelSetCell(2, 1, "  7 "));
    EXPECT_TRUE(ExcelSetCell(3, 1, "12a"));
    EXPECT_TRUE(ExcelSetCell(3, 2, "x"));
    EXPECT_TRUE(ExcelSetCell(3, 2, nullptr));  // overwrites with an empty cell

    // Mixes a text heading with whole numbers, a decimal comma and a decimal point, so both
    // separators have to end up as numeric cells. The header goes to row 14 and the data to rows
    // 15 to 17.
    const char* table[4][3] = {{"P, МПа", "20", "40"},
                               {"0", "1021", "1033"},
                               {"10,5", "2040", "2071.5"},
                               {"21.0", "3055", "3110"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(ExcelSetCell(14 + r, 1 + c, table[r][c]));
            Box(14 + r, 1 + c, 14, 17, 1, 3);
        }
    EXPECT_TRUE(ExcelSheet->Cells(14, 1).SetColumnWidth(25));

    ExcelWorksheet* second = ExcelApp->WorkSheets(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name(), "Лист2");
    // The nested list is given row by row, so "25,5" lands in C2 and is read back as 25.5, while
    // "0:01" in A2 is not a number and stays text.
    ExcelRange block = second->Range(second->Cells(1, 1), second->Cells(2, 3));
    EXPECT_TRUE(block.SetHorizontalAlignment(3));
    EXPECT_TRUE(block.SetVerticalAlignment(2));
    EXPECT_TRUE(block.SetValue({{"Время", "Время, сек", "T,C"}, {"0:01", "60", "25,5"}}));

    ExcelChart* chart = ExcelApp->ChartsAdd();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->SetChartType(65));
    // The source leaves out the header row and the first column. The last argument, 2, takes each
    // column as one series: B15:B17 and C15:C17 make exactly two, which is why SeriesCollection(3)
    // is invalid below.
    EXPECT_TRUE(chart->SetSourceData(
        ExcelSheet->Range(ExcelSheet->Cells(15, 2), ExcelSheet->Cells(17, 3)), 2));
    // Column A supplies the X values. They are set apart from the source data, which would
    // otherwise turn that column into a series.
    EXPECT_TRUE(chart->SeriesCollection(1).SetXValues(
        ExcelSheet->Range(ExcelSheet->Cells(15, 1), ExcelSheet->Cells(17, 1))));
    EXPECT_TRUE(chart->SeriesCollection(1).SetName("Давление 20(C)"));
    EXPECT_TRUE(chart->SeriesCollection(2).SetName("Давление 40(C)"));
    EXPECT_FALSE(chart->SeriesCollection(3).Valid());
    // The chart has to be placed on the sheet before ChartObjects can find it; a chart that was
    // only added is not counted there.
    ASSERT_TRUE(chart->Location(2, ExcelSheet->Name()).Valid());
    ExcelChartObject placed = ExcelSheet->ChartObjects(1);
    ASSERT_TRUE(placed.Valid());
    // Columns A..C used: 25 characters (180 px) and two default ones (64 px).
    const double usedWidth = ExcelSheet->UsedRange().Width();
    // A pixel is 0.75 of a point, so 308 px make 231 points. The width of 25 characters comes to
    // 180 px as 25 * 7 + 5.
    EXPECT_DOUBLE_EQ(usedWidth, (180 + 64 + 64) * 0.75);
    EXPECT_TRUE(placed.SetTop(1) && placed.SetLeft(usedWidth + 100) && placed.SetWidth(500) &&
                placed.SetHeight(200));
    EXPECT_TRUE(ExcelSheet->Cells(14, 1).Select());

    // Nothing can be shown yet because the book has no file. The wish is remembered, and the
    // opening happens in SaveAs.
    ExcelApp->SetVisible(true);
    EXPECT_TRUE(io.opened.empty());
    // The sheet alone keeps its workbook, as a caller may release the
    // application first.
    ExcelWorkbook* book = ExcelBook();
    ASSERT_EQ(book, ExcelApp->WorkBooks(1));
    // A weak pointer watches the application without keeping it alive, so the test can see when
    // the last owner lets go.
    std::weak_ptr<ExcelApplication> app = ExcelApp;
    ExcelApp.reset();
    ASSERT_FALSE(app.expired());
    // The name has no extension, so ".xlsx" is added; FullName must report the path with it.
    ASSERT_TRUE(book->SaveAs(dir / "Прибор(12)_P"));
    const fs::path saved = dir / "Прибор(12)_P.xlsx";
    EXPECT_EQ(book->FullName(), saved);
    ASSERT_TRUE(fs::exists(saved));
    // Written through a temporary beside it that leaves nothing behind.
    EXPECT_EQ(testsupport::FolderEntries(dir.path()),
              std::vector<std::string>{"Прибор(12)_P.xlsx"});
    ASSERT_EQ(io.opened.size(), 1u);  // made visible: shown once saved
    EXPECT_EQ(io.opened[0], saved);
    // The sheet is the last owner. Once it is released the application and its books are gone, and
    // book must not be used after this point.
    ExcelSheet.reset();
    EXPECT_TRUE(app.expired());

    const QJsonObject got = ReadBack(saved);
    const QJsonArray sheets = got["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0]["title"].toString(), "Лист1");
    EXPECT_EQ(sheets[1]["title"].toString(), "Лист2");
    const QJsonObject s1 = sheets[0]["cells"].toObject();
    const QJsonObject s2 = sheets[1]["cells"].toObject();

    const QJsonObject a1 = s1["A1"].toObject();
    EXPECT_EQ(a1["value"].toString(), "Протокол калибровки");
    EXPECT_EQ(a1["font"].toArray(), (QJsonArray{"Times New Roman", 14, true, true}));
    EXPECT_EQ(s1["A2"]["type"].toString(), "n");
    EXPECT_EQ(s1["A2"]["value"].toDouble(), 7);
    EXPECT_EQ(s1["A3"]["type"].toString(), "s");
    // B3 was filled and then emptied. The reader skips cells with neither value nor style, so its
    // absence shows that no empty cell was left in the file.
    EXPECT_FALSE(s1.contains("B3"));
    // 25 characters, stored with the padding of the file format (180 px / 7).
    EXPECT_NEAR(sheets[0]["widths"]["A"].toDouble(), 25.71, 0.01);

    // Texts, numbers, centring and the boxed lines of the table.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            const QString ref = QString("%1%2").arg(QChar('A' + c)).arg(14 + r);
            SCOPED_TRACE(ref.toStdString());
            const QJsonObject cell = s1[ref].toObject();
            // CellNumber decides which kind of cell to expect, as its own test pins it down:
            // "10,5" at A16 must be the number 10.5, and "P, МПа" at A14 must come back unchanged.
            const std::optional<double> n = CellNumber(table[r][c]);
            if (n) {
                EXPECT_EQ(cell["type"].toString(), "n");
                EXPECT_DOUBLE_EQ(cell["value"].toDouble(), *n);
            } else {
                EXPECT_EQ(cell["value"].toString(), QString(table[r][c]));
            }
            EXPECT_EQ(cell["h"].toString(), "center");
            auto edge = [](bool thick) { return thick ? "thick" : "thin"; };
            // The order is the one in which the reader lists borders: left, right, top, bottom.
            // The corner A14 gives thick, thin, thick, thin; the middle cell B15 gives four thin
            // lines.
            const QJsonArray want{edge(c == 0), edge(c == 2), edge(r == 0), edge(r == 3)};
            EXPECT_EQ(cell["border"].toArray(), want);
        }
    EXPECT_EQ(s2["A1"]["value"].toString(), "Время");
    EXPECT_EQ(s2["B2"]["value"].toDouble(), 60);
    EXPECT_EQ(s2["C2"]["value"].toDouble(), 25.5);
    EXPECT_EQ(s2["A2"]["value"].toString(), "0:01");
    EXPECT_EQ(s2["C2"]["h"].toString(), "center");
    EXPECT_EQ(s2["C2"]["v"].toString(), "center");

    const QJsonArray charts = got["charts"].toArray();
    ASSERT_EQ(charts.size(), 1);
    const QString xml = charts[0].toString();
    EXPECT_TRUE(xml.contains("<c:lineChart>"));
    EXPECT_EQ(xml.count("<c:ser>"), 2);
    EXPECT_TRUE(xml.contains("<c:symbol val=\"diamond\"/>"));
    EXPECT_TRUE(xml.contains("<c:symbol val=\"square\"/>"));
    // The symbol "none" is what a plain line chart writes, so finding it here would mean that the
    // markers were lost.
    EXPECT_FALSE(xml.contains("<c:symbol val=\"none\"/>"));
    EXPECT_TRUE(xml.contains("$A$15:$A$17"));
    EXPECT_TRUE(xml.contains("$B$15:$B$17"));
    EXPECT_TRUE(xml.contains("$C$15:$C$17"));
    EXPECT_TRUE(xml.contains("Давление 20(C)"));
    EXPECT_TRUE(xml.contains("Давление 40(C)"));
    // Placed on sheet 1, 331 points (441 px) from the left: 5 px into column F
    // (A is 180 px, B..E 64 each); 1 point (1 px) from the top.
    const QJsonArray drawings = got["drawings"].toArray();
    ASSERT_EQ(drawings.size(), 1);
    const QString d = drawings[0].toString();
    // Columns and rows count from 0 in the drawing, and offsets are in EMU, 9525 to a pixel: 5 px
    // are 47625, 32 px are 304800 and 8 px are 76200. With default rows of 20 px, the lower edge
    // at 1 + 267 = 268 px lies 8 px past 13 full rows.
    EXPECT_TRUE(
        d.contains("<xdr:from><xdr:col>5</xdr:col><xdr:colOff>47625</xdr:colOff>"
                   "<xdr:row>0</xdr:row><xdr:rowOff>9525</xdr:rowOff></xdr:from>"))
        << d.toStdString();
    // 500 x 200 points (667 x 267 px) on: 32 px into column P, 8 px into row 14.
    EXPECT_TRUE(
        d.contains("<xdr:to><xdr:col>15</xdr:col><xdr:colOff>304800</xdr:colOff>"
                   "<xdr:row>13</xdr:row><xdr:rowOff>76200</xdr:rowOff></xdr:to>"));
}

// The spreadsheet keeps an added chart that was never placed on a sheet as a
// sheet of its own; so does the file, and a chart asked for as a new sheet
// gets its name. Every sheet asked for exists, empty or not.
TEST(Workbook, ChartsNotPlacedOnASheetBecomeChartSheets) {
    Messages io;
    TempDir dir;
    ASSERT_TRUE(ExcelOpen(""));
    ExcelWorksheet* third = ExcelApp->WorkSheets(3);
    ASSERT_NE(third, nullptr);
    // A single text given to a range fills every cell of it, which is checked below through A3,
    // the last one.
    ASSERT_TRUE(third->Range(third->Cells(1, 1), third->Cells(3, 1)).SetValue("5"));
    ExcelChart* own = ExcelApp->ChartsAdd();
    ASSERT_TRUE(own->SetChartType(xl::kLine));
    ASSERT_TRUE(own->SetSourceData(third->Range(third->Cells(1, 1), third->Cells(3, 1)), 2));
    ASSERT_TRUE(own->Location(xl::kLocationAsNewSheet, "Давление").Valid());
    EXPECT_FALSE(own->Location(xl::kLocationAsObject, "Лист1").Valid());  // placed already
    // This chart never gets a Location call, yet the file must still hold it, as the second of the
    // two chart sheets.
    ExcelChart* loose = ExcelApp->ChartsAdd();
    ASSERT_TRUE(loose->SetSourceData(third->Range(third->Cells(1, 1), third->Cells(1, 1)), 1));
    ASSERT_TRUE(ExcelBook()->SaveAs(dir / "book.xlsx"));
    EXPECT_TRUE(fs::exists(dir / "book.xlsx"));
    EXPECT_FALSE(fs::exists(dir / "book.xlsx.xlsx"));

    const QJsonObject got = ReadBack(dir / "book.xlsx");
    const QJsonArray sheets = got["sheets"].toArray();
    // Only the third sheet was filled; the first two must be in the file as well, or its position
    // would shift.
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[2]["cells"]["A3"]["value"].toDouble(), 5);
    const QJsonArray chartSheets = got["chartsheets"].toArray();
    ASSERT_EQ(chartSheets.size(), 2);
    EXPECT_EQ(chartSheets[0].toString(), "Давление");
    const QJsonArray charts = got["charts"].toArray();
    ASSERT_EQ(charts.size(), 2);
    EXPECT_TRUE(charts[0].toString().contains("<c:symbol val=\"none\"/>"));  // plain line
}

TEST(Workbook, FailuresAreToldAndReturned) {
    TempDir dir;
    {
        SCOPED_TRACE("no usable temporary folder: both messages, in order");
        Messages io;
        const char* old = std::getenv("TMPDIR");
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned. Afterwards old only tells whether the variable was set at all.
        const std::string saved = old ? old : "";
        setenv("TMPDIR", (dir / "missing").c_str(), 1);
        const bool opened = ExcelOpen("");
        // Put back before any check runs, so that a failed ASSERT cannot leave the missing folder
        // in place for later tests.
        old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
        EXPECT_FALSE(opened);
        ASSERT_EQ(io.shown.size(), 2u);
        EXPECT_EQ(io.shown[0].text, kExcelStartFailed);
        EXPECT_EQ(io.shown[1].text, kExcelBookFailed);
        for (const auto& m : io.shown) {
            EXPECT_EQ(m.caption, "Ошибка");
            EXPECT_EQ(m.kind, MessageKind::Error);
        }
        EXPECT_FALSE(ExcelApp);
        EXPECT_FALSE(ExcelSheet);
        EXPECT_FALSE(ExcelSetCell(1, 1, "x"));
    }
    // A missing file and an existing one that holds only "PK" must fail alike, with the single
    // message about the book, since the application itself has started.
    for (const char* name : {"missing.xls", "present.xlsx"}) {
        SCOPED_TRACE(std::string("opening a file from disk: ") + name);
        WriteFileBytes(dir / "present.xlsx", "PK");
        Messages io;
        ASSERT_TRUE(ExcelOpen(""));  // an older workbook is dropped by the next open
        EXPECT_FALSE(ExcelOpen((dir / name).string()));
        ASSERT_EQ(io.shown.size(), 1u);
        EXPECT_EQ(io.shown[0].text, kExcelBookFailed);
        EXPECT_FALSE(ExcelApp);
        EXPECT_FALSE(ExcelSheet);
    }
    {
        SCOPED_TRACE("saving where no file can be made");
        Messages io;
        ASSERT_TRUE(ExcelOpen(""));
        ExcelSetCell(1, 1, "1");
        ExcelApp->SetVisible(true);
        // SaveAs does not create missing folders. After a failed save the book has no name and is
        // not shown, although it was made visible.
        EXPECT_FALSE(ExcelBook()->SaveAs(dir / "нет" / "книга"));
        EXPECT_FALSE(ExcelBook()->SaveAs(""));
        EXPECT_FALSE(fs::exists(dir / "нет"));
        EXPECT_TRUE(io.opened.empty());
        EXPECT_TRUE(ExcelBook()->FullName().empty());
    }
    {
        SCOPED_TRACE("a saved workbook the desktop cannot show");
        Messages io;
        // Replaces the hook that Messages installed, still recording the file but reporting
        // failure. It refers to io, whose destructor removes it.
        Io().openWithDesktop = [&io](const fs::path& f) {
            io.opened.push_back(f);
            return false;
        };
        ASSERT_TRUE(ExcelOpen(""));
        ExcelSetCell(1, 1, "1");
        ExcelApp->SetVisible(true);
        // Saving still succeeds: the file is written, and failing to show it only earns a warning
        // that names its full path.
        ASSERT_TRUE(ExcelBook()->SaveAs(dir / "книга"));
        ASSERT_EQ(io.opened.size(), 1u);
        ASSERT_EQ(io.shown.size(), 1u);
        EXPECT_EQ(io.shown[0].caption, "Предупреждение");
        EXPECT_EQ(io.shown[0].text, "Книга записана в файл " + io.opened[0].string() +
                                        ", но показать её не удалось: нет программы, "
                                        "открывающей файлы .xlsx");
    }
}

TEST(Workbook, OutOfSheetCellsAndUnknownCodesFail) {
    Messages io;
    ASSERT_TRUE(ExcelOpen(""));
    // Rows and columns count from 1 and the limits are inclusive. The list steps just outside on
    // each side, and the far corner cell checked next must still be accepted.
    for (auto [r, c] :
         {std::pair{0, 1}, {1, 0}, {-1, 1}, {kSheetRows + 1, 1}, {1, kSheetColumns + 1}})
        EXPECT_FALSE(ExcelSetCell(r, c, "x")) << r << "," << c;
    EXPECT_TRUE(ExcelSetCell(kSheetRows, kSheetColumns, "x"));
    // A whole-sheet range fails instead of storing 17 billion cells.
    ExcelRange all =
        ExcelSheet->Range(ExcelSheet->Cells(1, 1), ExcelSheet->Cells(kSheetRows, kSheetColumns));
    // The range itself is valid; it is the operations on its cells that are refused.
    EXPECT_TRUE(all.Valid());
    EXPECT_FALSE(all.SetValue("0"));
    EXPECT_FALSE(all.SetHorizontalAlignment(3));
    EXPECT_FALSE(all.Borders(xl::kEdgeLeft).SetWeight(xl::kThin));

    // The cell is an ordinary one inside the sheet, so each refusal below is due to the code or
    // size passed in.
    ExcelRange cell = ExcelSheet->Cells(2, 2);
    EXPECT_FALSE(cell.SetHorizontalAlignment(99));
    EXPECT_FALSE(cell.SetVerticalAlignment(-4131));
    EXPECT_FALSE(cell.Borders(5).SetLineStyle(1));
    EXPECT_FALSE(cell.Borders(1).SetLineStyle(77));
    EXPECT_FALSE(cell.Borders(1).SetWeight(3));
    EXPECT_FALSE(cell.Font().SetSize(0));
    EXPECT_FALSE(cell.SetColumnWidth(-1));
    EXPECT_FALSE(ExcelApp->ChartsAdd()->SetChartType(-4100));
    // Placing a chart looks the sheet up by name and does not create it, and the failed attempt
    // leaves no chart object on the first sheet.
    EXPECT_FALSE(ExcelApp->ChartsAdd()->Location(2, "Лист9").Valid());
    EXPECT_FALSE(ExcelSheet->ChartObjects(1).Valid());
    EXPECT_EQ(ExcelApp->WorkSheets(kMaxSheets + 1), nullptr);
    EXPECT_EQ(ExcelApp->WorkBooks(2), nullptr);
    // A range from another workbook cannot feed a chart.
    auto other = ExcelApplication::Create();
    ExcelWorksheet* foreign = other->WorkBooksAdd()->WorkSheets(1);
    EXPECT_FALSE(ExcelApp->ChartsAdd()->SetSourceData(foreign->Cells(1, 1), 2));
}

// Borders set on a range: 1..4 on every cell, 7..10 on its outline, 11 and
// 12 inside; a neighbour's own line on the facing edge follows the last set.
TEST(Workbook, BorderIndexesAndSharedEdges) {
    Messages io;
    ASSERT_TRUE(ExcelOpen(""));
    ExcelWorksheet& s = *ExcelSheet;
    ExcelWorkbook& b = *ExcelBook();
    // Reads the weight stored on one side of a cell, with 0 both for a cell that does not exist
    // and for a side without a line. The sides count from 0, one less than the index given to
    // Borders, so Borders(2) is R.
    auto edge = [&](int r, int c, int side) {
        const Cell* cell = s.Find(r, c);
        return cell ? b.Style(cell->style).edges[side].weight : 0;
    };
    enum { L, R, T, B };
    // The right side of A2 faces the left side of B2, the corner of the box drawn next, so the two
    // lines compete for one edge.
    ASSERT_TRUE(s.Cells(2, 1).Borders(2).SetWeight(xl::kThin));  // a line of its own
    ExcelRange box = s.Range(s.Cells(2, 2), s.Cells(3, 3));
    for (int i : {xl::kEdgeLeft, xl::kEdgeRight, xl::kEdgeTop, xl::kEdgeBottom})
        ASSERT_TRUE(box.Borders(i).SetWeight(xl::kThick));
    ASSERT_TRUE(box.Borders(xl::kInsideVertical).SetWeight(xl::kThin));
    EXPECT_EQ(edge(2, 2, L), 4);
    EXPECT_EQ(edge(3, 2, L), 4);
    // A2 had its own thin line of weight 2. Drawing the thick left edge of the box raises it to 4,
    // so both cells describe the same line.
    EXPECT_EQ(edge(2, 1, R), 4);  // follows the line set last
    EXPECT_EQ(edge(2, 2, R), 2);
    EXPECT_EQ(edge(2, 3, L), 0);  // inner lines live on the left cell
    EXPECT_EQ(edge(2, 2, B), 0);  // no inner horizontal line was asked for
    EXPECT_EQ(edge(3, 3, B), 4);
    EXPECT_EQ(s.Find(4, 3), nullptr);  // an untouched neighbour stays untouched
    const ExcelRange used = s.UsedRange();
    // A2 counts as used because of its border alone, so the area starts at column 1, though the
    // box starts at column 2. C4, below the box, was never created, and the last row stays 3.
    EXPECT_EQ(std::tuple(used.Row(), used.Column(), used.LastRow(), used.LastColumn()),
              std::tuple(2, 1, 3, 3));

    // Taking a line away takes the neighbour's facing line too.
    ASSERT_TRUE(s.Cells(2, 2).Borders(1).SetLineStyle(xl::kLineStyleNone));
    EXPECT_EQ(edge(2, 1, R), 0);
    EXPECT_EQ(edge(2, 2, L), 0);
}
