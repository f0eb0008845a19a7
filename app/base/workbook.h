#pragma once
// The program's spreadsheet workbooks: an application object holding
// workbooks, each with worksheets of cells and charts, built in memory and
// written as an .xlsx file at SaveAs. The object model and the numeric codes
// follow the spreadsheet's automation interface that the exports were written
// against (Cells, Range, HorizontalAlignment 3, Borders(1..4) with LineStyle
// and Weight, Charts.Add with ChartType 65, ChartObjects(n).Top, ...), so an
// export states its layout with the same numbers.
//
// Everything is used from the window's thread. Every operation reports a
// failure (a cell outside the sheet, an unknown code, a file that cannot be
// written) by its result; nothing throws.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Numeric codes of the automation interface.
namespace xl {
// HorizontalAlignment: the codes of the old macro language (1..7) and the
// named constants both work.
inline constexpr int kGeneral = 1;
inline constexpr int kLeft = -4131;
inline constexpr int kCenter = -4108;
inline constexpr int kRight = -4152;
inline constexpr int kJustify = -4130;
inline constexpr int kDistributed = -4117;
// VerticalAlignment: 1 top, 2 centre, 3 bottom, 4 justify, or the constants.
inline constexpr int kTop = -4160;
inline constexpr int kBottom = -4107;
// Borders(i): 1..4 are the left, right, top and bottom edge of every cell of a
// range; 7..10 the outline of the range; 11 and 12 its inner lines.
inline constexpr int kEdgeLeft = 7;
inline constexpr int kEdgeTop = 8;
inline constexpr int kEdgeBottom = 9;
inline constexpr int kEdgeRight = 10;
inline constexpr int kInsideVertical = 11;
inline constexpr int kInsideHorizontal = 12;
// LineStyle.
inline constexpr int kContinuous = 1;
inline constexpr int kDash = -4115;
inline constexpr int kDot = -4118;
inline constexpr int kDashDot = 4;
inline constexpr int kDashDotDot = 5;
inline constexpr int kDouble = -4119;
inline constexpr int kSlantDashDot = 13;
inline constexpr int kLineStyleNone = -4142;
// Weight.
inline constexpr int kHairline = 1;
inline constexpr int kThin = 2;
inline constexpr int kMedium = -4138;
inline constexpr int kThick = 4;
// ChartType.
inline constexpr int kLine = 4;
inline constexpr int kLineMarkers = 65;
inline constexpr int kXYScatter = -4169;
inline constexpr int kXYScatterLines = 74;
inline constexpr int kXYScatterLinesNoMarkers = 75;
// SetSourceData's plot-by.
inline constexpr int kRows = 1;
inline constexpr int kColumns = 2;
// Location.
inline constexpr int kLocationAsNewSheet = 1;
inline constexpr int kLocationAsObject = 2;
}  // namespace xl

inline constexpr int kSheetRows = 1048576;
inline constexpr int kSheetColumns = 16384;
// Sheets a workbook makes on demand at most.
inline constexpr int kMaxSheets = 255;
// Cells one value, format or border operation may touch: cells are stored one
// by one, so a whole-sheet range would exhaust memory instead of failing.
inline constexpr int64_t kMaxRangeCells = int64_t(1) << 24;

// A cell text that reads fully as a number (spaces around it allowed, '.' or
// ',' as the decimal separator, an exponent) gives that number, as the
// spreadsheet takes typed text; anything else stays text.
std::optional<double> CellNumber(std::string_view text);

class ExcelApplication;
class ExcelWorkbook;
class ExcelWorksheet;
class ExcelChart;
class ExcelBorder;
class ExcelFont;

// Format of a cell; 0 in a code means "not set" (the spreadsheet's default).
struct CellStyle {
    struct Edge {
        int lineStyle = 0;
        int weight = 0;
        auto operator<=>(const Edge&) const = default;
    };
    int horizontal = 0;
    int vertical = 0;
    Edge edges[4];  // left, right, top, bottom
    std::string fontName;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    auto operator<=>(const CellStyle&) const = default;
};

struct Cell {
    enum class Kind : uint8_t { Empty, Number, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    std::string text;
    uint32_t style = 0;  // index into the workbook's styles; 0 is the default
};

// A rectangle of cells of one sheet, rows and columns counting from 1. A
// default-made or out-of-sheet range is invalid and every operation on it
// fails, as does writing values, formats or borders into more than
// kMaxRangeCells cells at once.
class ExcelRange {
  public:
    ExcelRange() = default;
    ExcelRange(ExcelWorksheet* sheet, int row1, int col1, int row2, int col2);

    bool Valid() const;
    ExcelWorksheet* Sheet() const { return sheet_; }
    int Row() const { return r1_; }
    int Column() const { return c1_; }
    int LastRow() const { return r2_; }
    int LastColumn() const { return c2_; }
    int Rows() const { return r2_ - r1_ + 1; }
    int Columns() const { return c2_ - c1_ + 1; }
    int64_t CellCount() const { return int64_t(Rows()) * Columns(); }

    // Every cell gets the text (a number when CellNumber reads one).
    bool SetValue(std::string_view text);
    bool SetValue(double number);
    // The table, row by row from the top left cell, over as much of the range as
    // it covers.
    bool SetValue(const std::vector<std::vector<std::string>>& table);
    // The top left cell.
    const Cell* Value() const;

    bool SetHorizontalAlignment(int code);
    bool SetVerticalAlignment(int code);
    // Width, in characters, of every column the range touches.
    bool SetColumnWidth(double characters);
    // Width of the range's columns in points.
    double Width() const;
    // Selection has no meaning in a written file; checks the range only.
    bool Select() const { return Valid(); }

    // Border i (xl::kEdgeLeft and the rest) and the font of every cell.
    ExcelBorder Borders(int index) const;
    ExcelFont Font() const;

  private:
    friend class ExcelBorder;
    friend class ExcelFont;
    template <class F>
    bool ChangeStyle(F&& change);

    ExcelWorksheet* sheet_ = nullptr;
    int r1_ = 0, c1_ = 0, r2_ = 0, c2_ = 0;
};

class ExcelBorder {
  public:
    ExcelBorder(const ExcelRange& range, int index) : range_(range), index_(index) {}
    bool SetLineStyle(int code);
    bool SetWeight(int code);

  private:
    bool Apply(int lineStyle, int weight);
    ExcelRange range_;
    int index_;
};

class ExcelFont {
  public:
    explicit ExcelFont(const ExcelRange& range) : range_(range) {}
    bool SetName(const std::string& name);
    bool SetSize(double points);
    bool SetBold(bool on);
    bool SetItalic(bool on);

  private:
    ExcelRange range_;
};

inline ExcelBorder ExcelRange::Borders(int index) const {
    return ExcelBorder(*this, index);
}
inline ExcelFont ExcelRange::Font() const {
    return ExcelFont(*this);
}

// A chart as placed on a sheet; sizes and places in points.
class ExcelChartObject {
  public:
    ExcelChartObject() = default;
    explicit ExcelChartObject(ExcelChart* chart) : chart_(chart) {}
    bool Valid() const { return chart_ != nullptr; }
    ExcelChart* Chart() const { return chart_; }
    bool SetTop(double points);
    bool SetLeft(double points);
    bool SetWidth(double points);
    bool SetHeight(double points);

  private:
    ExcelChart* chart_ = nullptr;
};

struct ChartSeries {
    ExcelRange values;
    ExcelRange categories;  // invalid: 1, 2, 3, ...
    std::string name;
};

class ExcelChart {
  public:
    explicit ExcelChart(ExcelWorkbook* book) : book_(book) {}

    bool SetChartType(int code);
    int ChartType() const { return type_; }
    // One series per row (xl::kRows) or per column (xl::kColumns) of source.
    bool SetSourceData(const ExcelRange& source, int plotBy);

    class SeriesRef {
      public:
        SeriesRef(ExcelChart* chart, int index) : chart_(chart), index_(index) {}
        bool Valid() const;
        bool SetXValues(const ExcelRange& range);
        bool SetValues(const ExcelRange& range);
        bool SetName(const std::string& name);

      private:
        ChartSeries* Get() const;
        ExcelChart* chart_;
        int index_;
    };
    // Series k, counting from 1.
    SeriesRef SeriesCollection(int k) { return SeriesRef(this, k); }
    const std::vector<ChartSeries>& Series() const { return series_; }

    // xl::kLocationAsObject puts the chart on the named sheet (its chart
    // objects count in the order charts are placed); xl::kLocationAsNewSheet
    // makes it a sheet of its own under that name. An invalid object when the
    // sheet is missing or the chart was placed already.
    ExcelChartObject Location(int where, const std::string& sheetName);

    // Where it is: on a sheet (host), as a sheet of its own, or nowhere yet
    // (written as a chart sheet, as the spreadsheet keeps an added chart).
    ExcelWorksheet* Host() const { return host_; }
    const std::string& SheetName() const { return sheetName_; }
    double top = 0, left = 0, width = 360, height = 216;

  private:
    friend class ExcelWorkbook;
    ExcelWorkbook* book_;
    int type_ = xl::kLineMarkers;
    std::vector<ChartSeries> series_;
    ExcelWorksheet* host_ = nullptr;
    std::string sheetName_;
};

class ExcelWorksheet {
  public:
    ExcelWorksheet(ExcelWorkbook* book, std::string name) : book_(book), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    ExcelWorkbook* Book() const { return book_; }
    ExcelRange Cells(int row, int column) { return ExcelRange(this, row, column, row, column); }
    // The rectangle spanned by two cells (or ranges), in any order.
    ExcelRange Range(const ExcelRange& a, const ExcelRange& b);
    // From the first to the last row and column that hold a value or a format;
    // invalid on an empty sheet.
    ExcelRange UsedRange();
    // Chart object n, counting from 1 in the order charts were placed here.
    ExcelChartObject ChartObjects(int n);

    // The stored cell, or null.
    const Cell* Find(int row, int column) const;
    Cell& At(int row, int column);
    // The cells of a row, made up to lastColumn.
    std::vector<Cell>& RowUpTo(int row, int lastColumn);
    const std::map<int, std::vector<Cell>>& RowsOfCells() const { return rows_; }
    double ColumnWidth(int column) const;
    const std::map<int, double>& ColumnWidths() const { return widths_; }
    const std::vector<ExcelChart*>& Charts() const { return charts_; }

  private:
    friend class ExcelRange;
    friend class ExcelChart;
    ExcelWorkbook* book_;
    std::string name_;
    std::map<int, std::vector<Cell>> rows_;  // row -> cells from column 1
    std::map<int, double> widths_;
    std::vector<ExcelChart*> charts_;
};

class ExcelWorkbook {
  public:
    explicit ExcelWorkbook(ExcelApplication* app);

    // Sheet n, counting from 1; a new workbook has one sheet ("Лист1") and a
    // sheet asked for beyond the last is made, with the ones before it, up to
    // kMaxSheets.
    ExcelWorksheet* WorkSheets(int n);
    ExcelWorksheet* SheetNamed(const std::string& name);
    int SheetCount() const { return int(sheets_.size()); }

    // A new chart, not placed yet.
    ExcelChart* ChartsAdd();
    const std::vector<std::unique_ptr<ExcelChart>>& Charts() const { return charts_; }

    // Writes the workbook as file (".xlsx" appended unless it ends so),
    // replacing an older file only once the new one is complete. False when
    // it cannot be written.
    bool SaveAs(const std::filesystem::path& file);
    // The file of the last successful SaveAs.
    const std::filesystem::path& FullName() const { return savedAs_; }

    uint32_t StyleId(const CellStyle& style);
    const CellStyle& Style(uint32_t id) const { return styles_[id]; }
    size_t StyleCount() const { return styles_.size(); }
    const std::vector<std::unique_ptr<ExcelWorksheet>>& Sheets() const { return sheets_; }

  private:
    friend class ExcelApplication;
    ExcelApplication* app_;
    std::vector<std::unique_ptr<ExcelWorksheet>> sheets_;
    std::vector<std::unique_ptr<ExcelChart>> charts_;
    std::vector<CellStyle> styles_;
    std::map<CellStyle, uint32_t> styleIds_;
    std::filesystem::path savedAs_;
    bool shown_ = false;
};

class ExcelApplication {
  public:
    // Null when no workbook could be written here: the writer keeps its parts
    // in the temporary folder, which must exist and take files.
    static std::shared_ptr<ExcelApplication> Create();

    ExcelWorkbook* WorkBooksAdd();
    // Reading workbooks is beyond the writer: null for every path.
    ExcelWorkbook* WorkBooksOpen(const std::filesystem::path& file);
    // Workbook n, counting from 1; null when there is none.
    ExcelWorkbook* WorkBooks(int n);
    // Sheet n and a new chart of the active (last added) workbook.
    ExcelWorksheet* WorkSheets(int n);
    ExcelChart* ChartsAdd();

    // Shows the workbooks to the user: each saved one is opened with the
    // desktop's handler, now or when it is saved.
    void SetVisible(bool on);
    bool Visible() const { return visible_; }

    const std::filesystem::path& TempFolder() const { return tmp_; }

  private:
    friend class ExcelWorkbook;
    void ShowSaved(ExcelWorkbook& book);
    std::filesystem::path tmp_;
    std::vector<std::unique_ptr<ExcelWorkbook>> books_;
    bool visible_ = false;
};

// Writes book to file with libxlsxwriter, keeping its parts in tmpFolder.
bool WriteXlsx(const ExcelWorkbook& book, const std::filesystem::path& file,
               const std::filesystem::path& tmpFolder);
