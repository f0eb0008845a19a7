/*
 * Turns interval marks on ADC curves into a calibration table of truncated means, then writes that
 * table to a scenario store and to an Excel protocol sheet with charts. CalibrationGrid averages
 * the marked pairs with TableMean and hands pressure curves to FillPressureCodes, which splits the
 * means into columns. The operator's temperatures and pressures must be in row 0 and column 0
 * before the grid is written out. AddCalibrationChapter's flags select the charts, whose ranges
 * lie in cells filled by FillCalibrationSheet, so both calls come before AddCalibrationCharts.
 */
#include "plot/calibrationtable.h"

#include <cmath>
#include <cstdio>

#include "base/recordnames.h"
#include "base/workbook.h"
#include "grafon/scenarios.h"

namespace {

// KlbGrid::At returns a reference, so its empty answer needs an object that outlives the call.
const std::string kEmpty;

// Truncates toward zero: 12.9 gives "12" and -3.7 gives "-3". The largest float has 39 digits, so
// 64 characters hold any finite mean.
std::string Code(double mean) {
    char text[64];
    // + 0.0: a mean just below zero is the code 0, not "-0".
    std::snprintf(text, sizeof text, "%.0f", std::trunc(mean) + 0.0);
    return text;
}

// Rows of the code block.
int TemperatureRow(int p) {
    return p + 2;
}
int SensorTemperatureRow(int p) {
    return p + 3;
}

// Sheet rows: the temperatures, the pressure head, the first pressure.
constexpr int kTemperatureSheetRow = 14;
constexpr int kPressureHeadSheetRow = 15;
constexpr int kFirstPressureSheetRow = 16;

constexpr int kThin = 2;
constexpr int kThick = 4;

}  // namespace

void BoxCell(ExcelWorksheet& sheet, int row, int column, bool left, bool right, bool top,
             bool bottom) {
    ExcelRange cell = sheet.Cells(row, column);
    cell.SetHorizontalAlignment(3);
    // The order must match Excel's border numbers 1 to 4, because entry i sets the weight of
    // Borders(i + 1).
    const bool thick[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i) {
        ExcelBorder border = cell.Borders(i + 1);
        border.SetLineStyle(1);
        border.SetWeight(thick[i] ? kThick : kThin);
    }
}

std::optional<float> TableMean(const ProtocolCurve& c, const MarkPair& pair) {
    // Past this check first <= secondEnd < size, so the unsigned subtraction below cannot wrap and
    // the divisor is at least 1. An empty curve is refused here too.
    if (pair.secondEnd < pair.first || pair.secondEnd >= c.values.size()) return std::nullopt;
    float sum = 0;
    for (unsigned long e = pair.first; e <= pair.secondEnd; ++e) sum += c.values[e];
    return sum / float(pair.secondEnd - pair.first + 1);
}

std::optional<double> ListMean(const ProtocolCurve& c, const MarkPair& pair) {
    // The element at the first mark is left out: marks at 2 and 4 average elements 3 and 4 and
    // divide by 2.
    if (pair.second <= pair.first || pair.second >= c.values.size()) return std::nullopt;
    double sum = 0;
    for (unsigned long e = pair.first + 1; e <= pair.second; ++e) sum += c.values[e];
    return sum / double(pair.second - pair.first);
}

KlbGrid::KlbGrid(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(size_t(columns) * size_t(rows)) {}

const std::string& KlbGrid::At(int column, int row) const {
    return Inside(column, row) ? cells_[size_t(row) * size_t(columns_) + size_t(column)] : kEmpty;
}

// Keeps the grid's size fixed: a column or row outside it only raises the dropped count, so
// callers may write without checking ranges.
void KlbGrid::Set(int column, int row, std::string text) {
    if (Inside(column, row))
        cells_[size_t(row) * size_t(columns_) + size_t(column)] = std::move(text);
    else
        ++dropped_;
}

// With p = 5 there are 9 rows: 0 for temperatures, 1 to 5 for pressures, 6 empty, 7 and 8 for the
// two temperature codes.
KlbGrid EmptyCalibrationGrid(int p, int t) {
    KlbGrid grid(t + 1, p + 4);
    grid.Set(0, 0, "Давление\\Температура");
    grid.Set(0, TemperatureRow(p), "Т");
    grid.Set(0, SensorTemperatureRow(p), "ТР");
    return grid;
}

// Finds the group starts first, then walks the means once. With p = 3 the means 10, 20, 30, 22,
// 12, 11, 21, 31 start groups at 0 and 5: column 1 gets 10, 20, 30, then 22 and 12 turn rows 2 and
// 1 into 21 and 11, and column 2 gets 11, 21, 31.
void FillPressureCodes(KlbGrid& grid, int p, const std::vector<float>& a) {
    if (p < 1) return;
    const size_t n = a.size(), steps = size_t(p);
    std::vector<size_t> starts;
    for (size_t b = 0; b + steps <= n; ++b) {
        bool rising = true;
        for (size_t i = b + 1; i < b + steps && rising; ++i) rising = a[i - 1] < a[i];
        // In a rise longer than p only its last p means qualify: with p = 3, the means 1, 2, 3, 4
        // start at index 1. An equal mean counts as neither a rise nor a fall.
        if (rising && (b + steps == n || a[b + steps - 1] > a[b + steps])) starts.push_back(b);
    }
    starts.push_back(n);
    // Column 1 begins at mean 0 whatever the first start is; the next column
    // at the second start.
    size_t nextEntry = 1;
    // Neither the closing n nor the n + 1 past the list can equal a b below n, so no column opens
    // after the last real start.
    auto next = [&] { return nextEntry < starts.size() ? starts[nextEntry] : n + 1; };
    int column = 1, row = 1;
    std::vector<float> rising(steps);
    size_t u = 0;
    for (size_t b = 0; b < n; ++b) {
        if (b == next()) {
            ++column;
            row = 1;
            u = 0;
            ++nextEntry;
        }
        if (u < steps) {
            grid.Set(column, row, Code(a[b]));
            rising[u++] = a[b];
            ++row;
        } else if (row > 2) {
            // After the rise row is p + 1, so the first falling mean goes to row p - 1. The row >
            // 2 test keeps both the written row at 1 or more and the index into rising at 0 or
            // more.
            --row;
            // The two single-precision codes are added without rounding.
            grid.Set(column, row - 1, Code((double(a[b]) + double(rising[size_t(row - 2)])) * 0.5));
        }
    }
}

KlbGrid CalibrationGrid(int p, int t, const std::vector<ProtocolCurve>& curves,
                        const CalibrationTableOptions& options) {
    KlbGrid grid = EmptyCalibrationGrid(p, t);
    // A later curve overwrites only the cells it writes, so the order of the curves decides which
    // code stays.
    for (const ProtocolCurve& c : curves) {
        const int row = Contains(c.name, "TАЦП")    ? TemperatureRow(p)
                        : Contains(c.name, "TPАЦП") ? SensorTemperatureRow(p)
                                                    : -1;
        // Pair k belongs to column k + 1, so a pair without a mean leaves its column empty and
        // does not shift the later ones.
        if (row >= 0)
            for (size_t k = 0; k < c.pairs.size(); ++k)
                if (std::optional<float> m = TableMean(c, c.pairs[k]))
                    grid.Set(int(k) + 1, row, Code(*m));
        const bool tp = Contains(c.name, "TPАЦП");
        if (Contains(c.name, "PАЦП") && (!tp || options.groupTpAsPressure)) {
            // Here a pair without a mean is skipped and the rest close up, since FillPressureCodes
            // finds columns by rises and falls, not by pair number.
            std::vector<float> means;
            for (const MarkPair& pair : c.pairs)
                if (std::optional<float> m = TableMean(c, pair)) means.push_back(*m);
            FillPressureCodes(grid, p, means);
        }
    }
    return grid;
}

KlbWritten AddCalibrationChapter(SCENARIOS& store, const std::string& model, const KlbGrid& g,
                                 int p, int t) {
    KlbWritten w;
    store.AddChapter(model.c_str());
    const int tp = SensorTemperatureRow(p);
    for (int c = 1; c <= t; ++c) {
        // The paragraph is named by this code, so a column without one writes no pressure lines,
        // even when it has pressure codes.
        if (g.At(c, tp).empty()) continue;
        store.AddParagraph(("Давление" + g.At(c, tp) + "ед").c_str());
        for (int r = 1; r <= p; ++r) {
            if (g.At(0, r).empty() || g.At(c, r).empty()) continue;
            store.AddSymbols((g.At(0, r) + " " + g.At(c, r) + "\r\n").c_str());
            w.pressure = true;
        }
    }
    // The flag doubles as the "heading already added" mark: the paragraph is added just before the
    // first line, and not at all if no column has both texts.
    auto lines = [&](const char* paragraph, int row, bool& wrote) {
        for (int c = 1; c <= t; ++c) {
            if (g.At(c, 0).empty() || g.At(c, row).empty()) continue;
            if (!wrote) store.AddParagraph(paragraph);
            store.AddSymbols((g.At(c, 0) + " " + g.At(c, row) + "\r\n").c_str());
            wrote = true;
        }
    };
    lines("Температура", TemperatureRow(p), w.temperature);
    lines("ТемператураДавления", tp, w.temperaturePressure);
    return w;
}

// Sheet cells count from 1 and grid cells from 0, so sheet column c shows grid column c - 1 and
// sheet row 16 shows grid row 1.
void FillCalibrationSheet(ExcelWorksheet& s, const std::string& model, int number, const KlbGrid& g,
                          int p, int t) {
    const int h = t / 2;
    const std::string no = " №" + std::to_string(number);
    auto put = [&](int row, int column, const std::string& text) {
        s.Cells(row, column).SetValue(text);
    };
    put(1, h + 2, "ПРОТОКОЛ " + model + " " + no);
    put(2, h + 1, "калибровки каналов давления и температуры");
    put(4, 2, "Организация");
    put(6, 2, "Дата проведения калибровки");
    put(8, 2, "Тип и номер прибора");
    put(8, 5, model + no);
    put(10, 2, "Используемое оборудование:");
    put(12, 2, "Результаты калибровки");
    put(kTemperatureSheetRow, 1, "Температура (C)");
    for (int c = 2; c <= t + 1; ++c) put(kTemperatureSheetRow, c, g.At(c - 1, 0));
    put(kPressureHeadSheetRow, 1, "Давление (МПа)");
    put(kPressureHeadSheetRow, h + 2, "Единицы АЦП");
    const int lastPressure = p + kFirstPressureSheetRow - 1;
    for (int r = kFirstPressureSheetRow; r <= lastPressure; ++r)
        for (int c = 1; c <= t + 1; ++c) put(r, c, g.At(c - 1, r - kFirstPressureSheetRow + 1));
    // These rows follow the last pressure row directly, skipping the grid's empty row: p = 5 puts
    // pressures in 16 to 20 and the codes in 21 and 22. AddCalibrationCharts computes the same
    // rows and must change with them.
    const int tRow = p + 16, tpRow = p + 17;
    put(tRow, 1, "T");
    put(tpRow, 1, "Tp");
    for (int c = 2; c <= t + 1; ++c) {
        put(tRow, c, g.At(c - 1, TemperatureRow(p)));
        put(tpRow, c, g.At(c - 1, SensorTemperatureRow(p)));
    }
    put(p + 19, 3, "Заключение");
    put(p + 21, 2, "Аппаратура (тип,№) " + model + no);
    put(p + 25, 2, "исполнитель");
    put(p + 27, 2, "метролог");

    // Three blocks, each outlined thick: the head (rows 14 and 15), the
    // pressures and the two code rows; the first column set off thick too.
    struct Block {
        int top, bottom;
    };
    // Neighbouring cells share an edge, so column 1's right and column 2's left are both thick;
    // otherwise the cell boxed later would thin the line.
    for (const Block b : {Block{kTemperatureSheetRow, kPressureHeadSheetRow},
                          Block{kFirstPressureSheetRow, lastPressure}, Block{tRow, tpRow}})
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = 1; c <= t + 1; ++c)
                BoxCell(s, r, c, c <= 2, c == 1 || c == t + 1, r == b.top, r == b.bottom);
}

int AddCalibrationCharts(ExcelWorkbook& book, ExcelWorksheet& s, const KlbGrid& g, int p, int t,
                         const KlbWritten& written) {
    const int lastPressure = p + kFirstPressureSheetRow - 1;
    const int tRow = p + 16, tpRow = p + 17;
    const ExcelRange temperatures =
        s.Range(s.Cells(kTemperatureSheetRow, 2), s.Cells(kTemperatureSheetRow, t + 1));
    struct Chart {
        bool made;
        ExcelRange source;
        int plotBy;
        ExcelRange x;
        double top;
    };
    // The order matters: the naming below goes by index, 0 for pressure and 1 for "Tp". A plotBy
    // of 2 makes each column a series, so series c belongs to temperature c; 1 makes the code row
    // a single series.
    const Chart charts[] = {
        {written.pressure,
         s.Range(s.Cells(kFirstPressureSheetRow, 2), s.Cells(lastPressure, t + 1)), 2,
         s.Range(s.Cells(kFirstPressureSheetRow, 1), s.Cells(lastPressure, 1)), 1},
        {written.temperaturePressure, s.Range(s.Cells(tpRow, 2), s.Cells(tpRow, t + 1)), 1,
         temperatures, 200},
        {written.temperature, s.Range(s.Cells(tRow, 2), s.Cells(tRow, t + 1)), 1, temperatures,
         400},
    };
    int made = 0;
    for (size_t i = 0; i < std::size(charts); ++i) {
        const Chart& ch = charts[i];
        if (!ch.made) continue;
        ExcelChart* chart = book.ChartsAdd();
        if (!chart) continue;
        chart->SetChartType(65);
        chart->SetSourceData(ch.source, ch.plotBy);
        chart->SeriesCollection(1).SetXValues(ch.x);
        if (i == 0) {
            for (int c = 1; c <= t; ++c)
                chart->SeriesCollection(c).SetName("Давление " + g.At(c, 0) + "(C)");
        } else {
            chart->SeriesCollection(1).SetName(i == 1 ? "Tp" : "Т");
        }
        // The chart object just placed, whichever charts were made before it.
        ExcelChartObject placed = chart->Location(2, s.Name());
        // A chart that could not be placed is not counted, so the result can be lower than the
        // number of flags set.
        if (!placed.Valid()) continue;
        placed.SetTop(ch.top);
        // Measured from the filled cells, so the charts stand to the right of the table however
        // many temperature columns it has.
        placed.SetLeft(s.UsedRange().Width() + 100);
        placed.SetWidth(500);
        placed.SetHeight(200);
        s.Cells(kTemperatureSheetRow, 1).Select();
        ++made;
    }
    return made;
}
