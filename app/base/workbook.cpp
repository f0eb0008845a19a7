#include "base/workbook.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "base/userio.h"
#include "grafon/filereplace.h"

// ---------------------------------------------------------------- numbers ---

std::optional<double> CellNumber(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    std::string s(text);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        s[i] = '.';
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++expDigits;
        if (expDigits == 0) return std::nullopt;
        i = j;
    }
    if (i != s.size()) return std::nullopt;
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// ----------------------------------------------------------------- codes ---

namespace {

bool KnownHorizontal(int c) {
    switch (c) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case xl::kLeft:
        case xl::kCenter:
        case xl::kRight:
        case xl::kJustify:
        case xl::kDistributed:
            return true;
    }
    return false;
}

bool KnownVertical(int c) {
    switch (c) {
        case 1:
        case 2:
        case 3:
        case 4:
        case xl::kTop:
        case xl::kCenter:
        case xl::kBottom:
        case xl::kJustify:
        case xl::kDistributed:
            return true;
    }
    return false;
}

bool KnownLineStyle(int c) {
    switch (c) {
        case xl::kContinuous:
        case xl::kDash:
        case xl::kDot:
        case xl::kDashDot:
        case xl::kDashDotDot:
        case xl::kDouble:
        case xl::kSlantDashDot:
        case xl::kLineStyleNone:
            return true;
    }
    return false;
}

bool KnownWeight(int c) {
    return c == xl::kHairline || c == xl::kThin || c == xl::kMedium || c == xl::kThick;
}

bool KnownChartType(int c) {
    return c == xl::kLine || c == xl::kLineMarkers || c == xl::kXYScatter ||
           c == xl::kXYScatterLines || c == xl::kXYScatterLinesNoMarkers;
}

enum Side { kLeftSide, kRightSide, kTopSide, kBottomSide };

// Column width in characters to points, as the spreadsheet lays it out with
// its default font (7-pixel digits, 5 pixels of padding, 96 pixels an inch).
double WidthPoints(double characters) {
    const double pixels =
        characters < 1 ? std::floor(characters * 12 + 0.5) : std::floor(characters * 7 + 0.5) + 5;
    return pixels * 0.75;
}

constexpr double kDefaultColumnWidth = 8.43;

}  // namespace

// ----------------------------------------------------------------- ranges ---

ExcelRange::ExcelRange(ExcelWorksheet* sheet, int row1, int col1, int row2, int col2)
    : sheet_(sheet), r1_(row1), c1_(col1), r2_(row2), c2_(col2) {}

bool ExcelRange::Valid() const {
    return sheet_ && r1_ >= 1 && c1_ >= 1 && r1_ <= r2_ && c1_ <= c2_ && r2_ <= kSheetRows &&
           c2_ <= kSheetColumns;
}

namespace {
void Put(Cell& cell, std::string_view text, const std::optional<double>& number) {
    if (number) {
        cell.kind = Cell::Kind::Number;
        cell.number = *number;
        cell.text.clear();
    } else {
        cell.kind = text.empty() ? Cell::Kind::Empty : Cell::Kind::Text;
        cell.text.assign(text);
    }
}
}  // namespace

bool ExcelRange::SetValue(std::string_view text) {
    if (!Valid() || CellCount() > kMaxRangeCells) return false;
    const std::optional<double> number = CellNumber(text);
    for (int r = r1_; r <= r2_; ++r) {
        std::vector<Cell>& row = sheet_->RowUpTo(r, c2_);
        for (int c = c1_; c <= c2_; ++c) Put(row[size_t(c - 1)], text, number);
    }
    return true;
}

bool ExcelRange::SetValue(double number) {
    if (!Valid() || CellCount() > kMaxRangeCells || !std::isfinite(number)) return false;
    for (int r = r1_; r <= r2_; ++r) {
        std::vector<Cell>& row = sheet_->RowUpTo(r, c2_);
        for (int c = c1_; c <= c2_; ++c) Put(row[size_t(c - 1)], {}, number);
    }
    return true;
}

bool ExcelRange::SetValue(const std::vector<std::vector<std::string>>& table) {
    if (!Valid()) return false;
    const int rows = std::min<int64_t>(Rows(), int64_t(table.size()));
    for (int i = 0; i < rows; ++i) {
        const int cols = std::min<int64_t>(Columns(), int64_t(table[i].size()));
        if (cols == 0) continue;
        std::vector<Cell>& row = sheet_->RowUpTo(r1_ + i, c1_ + cols - 1);
        for (int j = 0; j < cols; ++j)
            Put(row[size_t(c1_ + j - 1)], table[i][j], CellNumber(table[i][j]));
    }
    return true;
}

const Cell* ExcelRange::Value() const {
    return Valid() ? sheet_->Find(r1_, c1_) : nullptr;
}

template <class F>
bool ExcelRange::ChangeStyle(F&& change) {
    if (!Valid() || CellCount() > kMaxRangeCells) return false;
    ExcelWorkbook* book = sheet_->book_;
    // The change is the same for every cell, so each old style maps to one new
    // style: a large range costs one style lookup per distinct style.
    std::map<uint32_t, uint32_t> changed;
    for (int r = r1_; r <= r2_; ++r) {
        std::vector<Cell>& row = sheet_->RowUpTo(r, c2_);
        for (int c = c1_; c <= c2_; ++c) {
            Cell& cell = row[size_t(c - 1)];
            auto [it, added] = changed.try_emplace(cell.style, 0);
            if (added) {
                CellStyle style = book->Style(cell.style);
                change(style);
                it->second = book->StyleId(style);
            }
            cell.style = it->second;
        }
    }
    return true;
}

bool ExcelRange::SetHorizontalAlignment(int code) {
    if (!KnownHorizontal(code)) return false;
    return ChangeStyle([&](CellStyle& s) { s.horizontal = code; });
}

bool ExcelRange::SetVerticalAlignment(int code) {
    if (!KnownVertical(code)) return false;
    return ChangeStyle([&](CellStyle& s) { s.vertical = code; });
}

bool ExcelRange::SetColumnWidth(double characters) {
    if (!Valid() || !(characters >= 0 && characters <= 255)) return false;
    for (int c = c1_; c <= c2_; ++c) sheet_->widths_[c] = characters;
    return true;
}

double ExcelRange::Width() const {
    if (!Valid()) return 0;
    double points = 0;
    for (int c = c1_; c <= c2_; ++c) points += WidthPoints(sheet_->ColumnWidth(c));
    return points;
}

bool ExcelFont::SetName(const std::string& name) {
    return range_.ChangeStyle([&](CellStyle& s) { s.fontName = name; });
}

bool ExcelFont::SetSize(double points) {
    if (!(points >= 1 && points <= 409)) return false;
    return range_.ChangeStyle([&](CellStyle& s) { s.fontSize = points; });
}

bool ExcelFont::SetBold(bool on) {
    return range_.ChangeStyle([&](CellStyle& s) { s.bold = on; });
}

bool ExcelFont::SetItalic(bool on) {
    return range_.ChangeStyle([&](CellStyle& s) { s.italic = on; });
}

bool ExcelBorder::SetLineStyle(int code) {
    if (!KnownLineStyle(code)) return false;
    return Apply(code, 0);
}

bool ExcelBorder::SetWeight(int code) {
    if (!KnownWeight(code)) return false;
    return Apply(0, code);
}

// Two neighbouring cells share the line between them: the edge is stored on
// the cell it was set on, and a neighbour that has its own line on the facing
// edge gets the same line, so the one set last is the one drawn. A neighbour
// without such a line is left as it is (and outside the used range).
bool ExcelBorder::Apply(int lineStyle, int weight) {
    if (!range_.Valid() || range_.CellCount() > kMaxRangeCells) return false;
    const ExcelRange& g = range_;
    auto wants = [&](int r, int c, Side side) {
        switch (index_) {
            case 1:
            case xl::kLeft:
                return side == kLeftSide;
            case 2:
            case xl::kRight:
                return side == kRightSide;
            case 3:
            case xl::kTop:
                return side == kTopSide;
            case 4:
            case xl::kBottom:
                return side == kBottomSide;
            case xl::kEdgeLeft:
                return side == kLeftSide && c == g.c1_;
            case xl::kEdgeRight:
                return side == kRightSide && c == g.c2_;
            case xl::kEdgeTop:
                return side == kTopSide && r == g.r1_;
            case xl::kEdgeBottom:
                return side == kBottomSide && r == g.r2_;
            case xl::kInsideVertical:
                return side == kRightSide && c < g.c2_;
            case xl::kInsideHorizontal:
                return side == kBottomSide && r < g.r2_;
        }
        return false;
    };
    const bool known = (index_ >= 1 && index_ <= 4) || (index_ >= 7 && index_ <= 12) ||
                       index_ == xl::kLeft || index_ == xl::kRight || index_ == xl::kTop ||
                       index_ == xl::kBottom;
    if (!known) return false;

    ExcelWorksheet* sheet = g.sheet_;
    ExcelWorkbook* book = sheet->Book();
    auto set = [&](int r, int c, int side, bool facing) {
        if (r < 1 || c < 1 || r > kSheetRows || c > kSheetColumns) return;
        if (facing) {
            const Cell* found = sheet->Find(r, c);
            if (!found || book->Style(found->style).edges[side].lineStyle == 0) return;
        }
        Cell& cell = sheet->At(r, c);
        CellStyle style = book->Style(cell.style);
        CellStyle::Edge& e = style.edges[side];
        if (lineStyle) {
            e.lineStyle = lineStyle;
            if (lineStyle == xl::kLineStyleNone) e.weight = 0;
        }
        if (weight) {
            e.weight = weight;
            // A weight on a missing line draws a continuous one.
            if (e.lineStyle == 0 || e.lineStyle == xl::kLineStyleNone)
                e.lineStyle = xl::kContinuous;
        }
        cell.style = book->StyleId(style);
    };
    for (int r = g.r1_; r <= g.r2_; ++r)
        for (int c = g.c1_; c <= g.c2_; ++c)
            for (int side = 0; side < 4; ++side) {
                if (!wants(r, c, Side(side))) continue;
                set(r, c, side, false);
                switch (side) {
                    case kLeftSide:
                        set(r, c - 1, kRightSide, true);
                        break;
                    case kRightSide:
                        set(r, c + 1, kLeftSide, true);
                        break;
                    case kTopSide:
                        set(r - 1, c, kBottomSide, true);
                        break;
                    case kBottomSide:
                        set(r + 1, c, kTopSide, true);
                        break;
                }
            }
    return true;
}

// ----------------------------------------------------------------- charts ---

bool ExcelChartObject::SetTop(double points) {
    if (!chart_ || !(points >= 0 && points < 1e7)) return false;
    chart_->top = points;
    return true;
}

bool ExcelChartObject::SetLeft(double points) {
    if (!chart_ || !(points >= 0 && points < 1e7)) return false;
    chart_->left = points;
    return true;
}

bool ExcelChartObject::SetWidth(double points) {
    if (!chart_ || !(points >= 1 && points < 1e5)) return false;
    chart_->width = points;
    return true;
}

bool ExcelChartObject::SetHeight(double points) {
    if (!chart_ || !(points >= 1 && points < 1e5)) return false;
    chart_->height = points;
    return true;
}

bool ExcelChart::SetChartType(int code) {
    if (!KnownChartType(code)) return false;
    type_ = code;
    return true;
}

bool ExcelChart::SetSourceData(const ExcelRange& source, int plotBy) {
    if (!source.Valid() || source.Sheet()->Book() != book_) return false;
    if (plotBy != xl::kRows && plotBy != xl::kColumns) return false;
    series_.clear();
    ExcelWorksheet* s = source.Sheet();
    if (plotBy == xl::kColumns) {
        for (int c = source.Column(); c <= source.LastColumn(); ++c)
            series_.push_back({ExcelRange(s, source.Row(), c, source.LastRow(), c), {}, {}});
    } else {
        for (int r = source.Row(); r <= source.LastRow(); ++r)
            series_.push_back({ExcelRange(s, r, source.Column(), r, source.LastColumn()), {}, {}});
    }
    return true;
}

ChartSeries* ExcelChart::SeriesRef::Get() const {
    if (!chart_ || index_ < 1 || index_ > int(chart_->series_.size())) return nullptr;
    return &chart_->series_[size_t(index_ - 1)];
}

bool ExcelChart::SeriesRef::Valid() const {
    return Get() != nullptr;
}

bool ExcelChart::SeriesRef::SetXValues(const ExcelRange& range) {
    ChartSeries* s = Get();
    if (!s || !range.Valid() || range.Sheet()->Book() != chart_->book_) return false;
    s->categories = range;
    return true;
}

bool ExcelChart::SeriesRef::SetValues(const ExcelRange& range) {
    ChartSeries* s = Get();
    if (!s || !range.Valid() || range.Sheet()->Book() != chart_->book_) return false;
    s->values = range;
    return true;
}

bool ExcelChart::SeriesRef::SetName(const std::string& name) {
    ChartSeries* s = Get();
    if (!s) return false;
    s->name = name;
    return true;
}

ExcelChartObject ExcelChart::Location(int where, const std::string& sheetName) {
    if (host_ || !sheetName_.empty()) return {};
    if (where == xl::kLocationAsObject) {
        ExcelWorksheet* sheet = book_->SheetNamed(sheetName);
        if (!sheet) return {};
        host_ = sheet;
        sheet->charts_.push_back(this);
        return ExcelChartObject(this);
    }
    if (where == xl::kLocationAsNewSheet && !sheetName.empty() && !book_->SheetNamed(sheetName)) {
        sheetName_ = sheetName;
        return ExcelChartObject(this);
    }
    return {};
}

// ------------------------------------------------------------- worksheets ---

ExcelRange ExcelWorksheet::Range(const ExcelRange& a, const ExcelRange& b) {
    if (!a.Valid() || !b.Valid() || a.Sheet() != this || b.Sheet() != this) return {};
    return ExcelRange(this, std::min(a.Row(), b.Row()), std::min(a.Column(), b.Column()),
                      std::max(a.LastRow(), b.LastRow()), std::max(a.LastColumn(), b.LastColumn()));
}

ExcelRange ExcelWorksheet::UsedRange() {
    int r1 = kSheetRows + 1, c1 = kSheetColumns + 1, r2 = 0, c2 = 0;
    for (const auto& [row, cells] : rows_)
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            if (cell.kind == Cell::Kind::Empty && cell.style == 0) continue;
            const int col = int(i) + 1;
            r1 = std::min(r1, row);
            r2 = std::max(r2, row);
            c1 = std::min(c1, col);
            c2 = std::max(c2, col);
        }
    if (r2 == 0) return {};
    return ExcelRange(this, r1, c1, r2, c2);
}

ExcelChartObject ExcelWorksheet::ChartObjects(int n) {
    if (n < 1 || n > int(charts_.size())) return {};
    return ExcelChartObject(charts_[size_t(n - 1)]);
}

const Cell* ExcelWorksheet::Find(int row, int column) const {
    auto it = rows_.find(row);
    if (it == rows_.end() || column < 1 || column > int(it->second.size())) return nullptr;
    return &it->second[size_t(column - 1)];
}

std::vector<Cell>& ExcelWorksheet::RowUpTo(int row, int lastColumn) {
    std::vector<Cell>& cells = rows_[row];
    if (int(cells.size()) < lastColumn) cells.resize(size_t(lastColumn));
    return cells;
}

Cell& ExcelWorksheet::At(int row, int column) {
    return RowUpTo(row, column)[size_t(column - 1)];
}

double ExcelWorksheet::ColumnWidth(int column) const {
    auto it = widths_.find(column);
    return it == widths_.end() ? kDefaultColumnWidth : it->second;
}

// -------------------------------------------------------------- workbooks ---

ExcelWorkbook::ExcelWorkbook(ExcelApplication* app) : app_(app) {
    StyleId(CellStyle{});
    WorkSheets(1);
}

ExcelWorksheet* ExcelWorkbook::WorkSheets(int n) {
    if (n < 1 || n > kMaxSheets) return nullptr;
    while (int(sheets_.size()) < n) {
        // Names as a Russian spreadsheet gives them, skipping any taken by a
        // chart sheet.
        std::string name;
        for (int k = int(sheets_.size()) + 1;; ++k) {
            name = "Лист" + std::to_string(k);
            bool taken = SheetNamed(name) != nullptr;
            for (const auto& c : charts_) taken = taken || c->SheetName() == name;
            if (!taken) break;
        }
        sheets_.push_back(std::make_unique<ExcelWorksheet>(this, name));
    }
    return sheets_[size_t(n - 1)].get();
}

ExcelWorksheet* ExcelWorkbook::SheetNamed(const std::string& name) {
    for (const auto& s : sheets_)
        if (s->Name() == name) return s.get();
    return nullptr;
}

ExcelChart* ExcelWorkbook::ChartsAdd() {
    charts_.push_back(std::make_unique<ExcelChart>(this));
    return charts_.back().get();
}

uint32_t ExcelWorkbook::StyleId(const CellStyle& style) {
    auto [it, added] = styleIds_.try_emplace(style, uint32_t(styles_.size()));
    if (added) styles_.push_back(style);
    return it->second;
}

bool ExcelWorkbook::SaveAs(const std::filesystem::path& file) {
    if (file.empty() || file.filename().empty()) return false;
    std::filesystem::path target = file;
    std::string ext = target.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".xlsx") target += ".xlsx";

    // The library writes the workbook by name: into the temporary file that
    // then replaces the target.
    const bool saved =
        grafon::SaveWholeFile(target, [this](int, const std::filesystem::path& temporary) {
            return WriteXlsx(*this, temporary, app_->TempFolder());
        });
    if (!saved) return false;
    savedAs_ = target;
    shown_ = false;
    app_->ShowSaved(*this);
    return true;
}

// ------------------------------------------------------------ application ---

std::shared_ptr<ExcelApplication> ExcelApplication::Create() {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec || !std::filesystem::is_directory(tmp, ec)) return nullptr;
    std::string probe = (tmp / "orvik-xlsx-XXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return nullptr;
    close(fd);
    std::filesystem::remove(probe, ec);
    auto app = std::make_shared<ExcelApplication>();
    app->tmp_ = tmp;
    return app;
}

ExcelWorkbook* ExcelApplication::WorkBooksAdd() {
    books_.push_back(std::make_unique<ExcelWorkbook>(this));
    return books_.back().get();
}

ExcelWorkbook* ExcelApplication::WorkBooksOpen(const std::filesystem::path&) {
    return nullptr;
}

ExcelWorkbook* ExcelApplication::WorkBooks(int n) {
    if (n < 1 || n > int(books_.size())) return nullptr;
    return books_[size_t(n - 1)].get();
}

ExcelWorksheet* ExcelApplication::WorkSheets(int n) {
    return books_.empty() ? nullptr : books_.back()->WorkSheets(n);
}

ExcelChart* ExcelApplication::ChartsAdd() {
    return books_.empty() ? nullptr : books_.back()->ChartsAdd();
}

void ExcelApplication::SetVisible(bool on) {
    visible_ = on;
    if (on)
        for (auto& b : books_) ShowSaved(*b);
}

void ExcelApplication::ShowSaved(ExcelWorkbook& book) {
    if (!visible_ || book.shown_ || book.savedAs_.empty()) return;
    book.shown_ = true;
    if (!Io().openWithDesktop(book.savedAs_))
        ShowWarning(nullptr, "Книга записана в файл " + book.savedAs_.string() +
                                 ", но показать её не удалось: нет программы, открывающей "
                                 "файлы .xlsx");
}
