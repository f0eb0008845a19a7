// Writing an in-memory workbook as an .xlsx file with libxlsxwriter.

#include <xlsxwriter.h>

#include <cmath>
#include <map>

#include "base/workbook.h"

namespace {

// The numeric codes and the named constants share a case, so 3 and xl::kCenter both give centre.
// Not set (0), general (1) and unknown codes fall through to LXW_ALIGN_NONE, which is zero and
// which MakeFormat takes as nothing to set.
uint8_t HorizontalCode(int c) {
    switch (c) {
        case 2:
        case xl::kLeft:
            return LXW_ALIGN_LEFT;
        case 3:
        case xl::kCenter:
            return LXW_ALIGN_CENTER;
        case 4:
        case xl::kRight:
            return LXW_ALIGN_RIGHT;
        case 5:
            return LXW_ALIGN_FILL;
        case 6:
        case xl::kJustify:
            return LXW_ALIGN_JUSTIFY;
        case 7:
            return LXW_ALIGN_CENTER_ACROSS;
        case xl::kDistributed:
            return LXW_ALIGN_DISTRIBUTED;
    }
    return LXW_ALIGN_NONE;
}

// The small numbers differ in meaning from the horizontal ones: 3 is bottom here but centre there,
// so the two switches can't be merged.
uint8_t VerticalCode(int c) {
    switch (c) {
        case 1:
        case xl::kTop:
            return LXW_ALIGN_VERTICAL_TOP;
        case 2:
        case xl::kCenter:
            return LXW_ALIGN_VERTICAL_CENTER;
        case 3:
        case xl::kBottom:
            return LXW_ALIGN_VERTICAL_BOTTOM;
        case 4:
        case xl::kJustify:
            return LXW_ALIGN_VERTICAL_JUSTIFY;
        case xl::kDistributed:
            return LXW_ALIGN_VERTICAL_DISTRIBUTED;
    }
    return LXW_ALIGN_NONE;
}

// The library has one code for style and weight together. Only a continuous line tells all four
// weights apart; dashed and dash-dot lines know just normal and heavy, so medium and thick come
// out alike, and dotted, double and slanted lines ignore the weight. A weight without a line style
// gives no border.
uint8_t BorderCode(const CellStyle::Edge& e) {
    const bool heavy = e.weight == xl::kMedium || e.weight == xl::kThick;
    switch (e.lineStyle) {
        case xl::kContinuous:
            if (e.weight == xl::kHairline) return LXW_BORDER_HAIR;
            if (e.weight == xl::kMedium) return LXW_BORDER_MEDIUM;
            if (e.weight == xl::kThick) return LXW_BORDER_THICK;
            return LXW_BORDER_THIN;
        case xl::kDash:
            return heavy ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
        case xl::kDot:
            return LXW_BORDER_DOTTED;
        case xl::kDashDot:
            return heavy ? LXW_BORDER_MEDIUM_DASH_DOT : LXW_BORDER_DASH_DOT;
        case xl::kDashDotDot:
            return heavy ? LXW_BORDER_MEDIUM_DASH_DOT_DOT : LXW_BORDER_DASH_DOT_DOT;
        case xl::kDouble:
            return LXW_BORDER_DOUBLE;
        case xl::kSlantDashDot:
            return LXW_BORDER_SLANT_DASH_DOT;
    }
    return LXW_BORDER_NONE;
}

// The format belongs to wb and is freed with it, so callers only keep the pointer until
// workbook_close. Null when the library can't make one.
lxw_format* MakeFormat(lxw_workbook* wb, const CellStyle& s) {
    lxw_format* f = workbook_add_format(wb);
    if (!f) return nullptr;
    // The library keeps horizontal and vertical alignment apart, so the second format_set_align
    // doesn't undo the first.
    if (uint8_t h = HorizontalCode(s.horizontal)) format_set_align(f, h);
    if (uint8_t v = VerticalCode(s.vertical)) format_set_align(f, v);
    format_set_left(f, BorderCode(s.edges[0]));
    format_set_right(f, BorderCode(s.edges[1]));
    format_set_top(f, BorderCode(s.edges[2]));
    format_set_bottom(f, BorderCode(s.edges[3]));
    if (!s.fontName.empty()) format_set_font_name(f, s.fontName.c_str());
    if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    return f;
}

// Line charts with and without markers share the library's line type, which also serves as the
// fallback; HasMarkers makes the difference later, series by series.
uint8_t ChartCode(int type) {
    switch (type) {
        case xl::kXYScatter:
            return LXW_CHART_SCATTER;
        case xl::kXYScatterLines:
            return LXW_CHART_SCATTER_STRAIGHT_WITH_MARKERS;
        case xl::kXYScatterLinesNoMarkers:
            return LXW_CHART_SCATTER_STRAIGHT;
    }
    return LXW_CHART_LINE;
}

bool HasMarkers(int type) {
    return type == xl::kLineMarkers || type == xl::kXYScatter || type == xl::kXYScatterLines;
}

// The marker shapes the spreadsheet gives series one after another.
constexpr uint8_t kMarkers[] = {LXW_CHART_MARKER_DIAMOND,  LXW_CHART_MARKER_SQUARE,
                                LXW_CHART_MARKER_TRIANGLE, LXW_CHART_MARKER_X,
                                LXW_CHART_MARKER_STAR,     LXW_CHART_MARKER_CIRCLE,
                                LXW_CHART_MARKER_PLUS};

// The size the library gives a chart before scaling, in pixels.
constexpr double kChartWidthPx = 480;
constexpr double kChartHeightPx = 288;

// 72 points and 96 pixels make an inch, so a chart's default 360 by 216 points becomes 480 by 288
// pixels, exactly the library's own size, and gives a scale of 1.
int32_t Pixels(double points) {
    return int32_t(std::lround(points * 96 / 72));
}

// Passing the library's setter in lets values and categories share one conversion from rows and
// columns counted from 1 to the library's, counted from 0: rows 2 to 10 of column 2 become 1 to 9
// of column 1. The range must have a sheet, as its name is read unchecked.
void SetRange(void (*set)(lxw_chart_series*, const char*, lxw_row_t, lxw_col_t, lxw_row_t,
                          lxw_col_t),
              lxw_chart_series* s, const ExcelRange& r) {
    set(s, r.Sheet()->Name().c_str(), lxw_row_t(r.Row() - 1), lxw_col_t(r.Column() - 1),
        lxw_row_t(r.LastRow() - 1), lxw_col_t(r.LastColumn() - 1));
}

}  // namespace

// Formats come first because cells point to them, then sheets, then the charts that sit on them. A
// failure after the workbook is made only clears ok and the work goes on to workbook_close, so a
// false result doesn't mean that no file was written.
bool WriteXlsx(const ExcelWorkbook& book, const std::filesystem::path& file,
               const std::filesystem::path& tmpFolder) {
    std::string tmpdir = tmpFolder.string();
    lxw_workbook_options options{};
    // Null leaves the choice of temporary folder to the library.
    options.tmpdir = tmpdir.empty() ? nullptr : tmpdir.data();
    const std::string name = file.string();
    lxw_workbook* wb = workbook_new_opt(name.c_str(), &options);
    if (!wb) return false;

    bool ok = true;
    // Indexed by style id. Slot 0, the default style, stays null, which the library takes as no
    // format.
    std::vector<lxw_format*> formats(book.StyleCount(), nullptr);
    for (size_t id = 1; id < formats.size(); ++id) {
        formats[id] = MakeFormat(wb, book.Style(uint32_t(id)));
        ok = ok && formats[id];
    }

    // Charts find their host's library sheet here; a sheet that couldn't be added has no entry.
    std::map<const ExcelWorksheet*, lxw_worksheet*> sheets;
    for (const auto& sheet : book.Sheets()) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet->Name().c_str());
        if (!ws) {
            ok = false;
            continue;
        }
        sheets[sheet.get()] = ws;
        // Once ok is false the remaining widths are skipped, while cells below are still written
        // because their error is tested afterwards.
        for (const auto& [col, width] : sheet->ColumnWidths())
            ok = ok && worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width,
                                            nullptr) == LXW_NO_ERROR;
        for (const auto& [row, cells] : sheet->RowsOfCells()) {
            for (size_t i = 0; i < cells.size(); ++i) {
                const Cell& c = cells[i];
                lxw_format* f = c.style ? formats[c.style] : nullptr;
                const lxw_row_t r = lxw_row_t(row - 1);
                // The row key counts from 1, but the position in the vector already counts from 0,
                // so only the row is shifted.
                const lxw_col_t k = lxw_col_t(i);
                lxw_error e = LXW_NO_ERROR;
                switch (c.kind) {
                    case Cell::Kind::Number:
                        e = worksheet_write_number(ws, r, k, c.number, f);
                        break;
                    case Cell::Kind::Text:
                        e = worksheet_write_string(ws, r, k, c.text.c_str(), f);
                        break;
                    case Cell::Kind::Empty:
                        // An empty cell matters only for its format, such as a border around blank
                        // space.
                        if (f) e = worksheet_write_blank(ws, r, k, f);
                        break;
                }
                ok = ok && e == LXW_NO_ERROR;
            }
        }
    }

    for (const auto& chart : book.Charts()) {
        // The library refuses a chart without data; the spreadsheet would show
        // an empty frame, which tells nobody anything.
        if (chart->Series().empty()) continue;
        lxw_chart* ch = workbook_add_chart(wb, ChartCode(chart->ChartType()));
        if (!ch) {
            ok = false;
            continue;
        }
        // Counts only series really added, so marker shapes follow without gaps; after seven
        // shapes the eighth series starts again with the diamond.
        size_t k = 0;
        for (const ChartSeries& series : chart->Series()) {
            lxw_chart_series* s = chart_add_series(ch, nullptr, nullptr);
            if (!s) {
                ok = false;
                continue;
            }
            SetRange(chart_series_set_values, s, series.values);
            if (series.categories.Valid())
                SetRange(chart_series_set_categories, s, series.categories);
            if (!series.name.empty()) chart_series_set_name(s, series.name.c_str());
            chart_series_set_marker_type(s, HasMarkers(chart->ChartType())
                                                ? kMarkers[k % std::size(kMarkers)]
                                                : uint8_t(LXW_CHART_MARKER_NONE));
            ++k;
        }
        // Checked before sheets[host] is used, since operator[] would insert a null sheet for a
        // missing host.
        if (chart->Host() && !sheets.count(chart->Host())) {
            ok = false;
        } else if (ExcelWorksheet* host = chart->Host()) {
            lxw_chart_options o{};
            o.x_offset = Pixels(chart->left);
            o.y_offset = Pixels(chart->top);
            o.x_scale = Pixels(chart->width) / kChartWidthPx;
            o.y_scale = Pixels(chart->height) / kChartHeightPx;
            // Offsets are measured from the top left cell, which makes left and top positions on
            // the whole sheet.
            ok = ok && worksheet_insert_chart_opt(sheets[host], 0, 0, ch, &o) == LXW_NO_ERROR;
        } else {
            const std::string& own = chart->SheetName();
            // An unplaced chart has no sheet name; null makes the library pick one.
            lxw_chartsheet* cs = workbook_add_chartsheet(wb, own.empty() ? nullptr : own.c_str());
            ok = ok && cs && chartsheet_set_chart(cs, ch) == LXW_NO_ERROR;
        }
    }

    // The file is written only here, so this result counts as much as ok. The call also frees wb
    // with its formats, sheets and charts, and none of them may be used afterwards.
    const lxw_error closed = workbook_close(wb);
    return ok && closed == LXW_NO_ERROR;
}
