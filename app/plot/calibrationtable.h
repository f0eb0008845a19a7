#pragma once
// The pressure-gauge calibration table made from interval marks on the raw
// ADC curves, and what is written from it: the chapter of the calibration
// file (".klb") and the protocol sheet with its charts. Plain inputs only
// (curves as names, values and mark pairs), so every viewer with ADC curves
// uses the same rules; the viewer's glue collects them and runs the dialogs.
//
// The table, cells addressed (column, row) from 0, T temperature steps and P
// pressure steps: (0, 0) "Давление\Температура"; row 0 the temperatures and
// column 0 the pressures (typed by the operator); (c, r), r = 1 .. P, the
// pressure codes; row P + 1 empty; row P + 2 "Т" and the temperature codes;
// row P + 3 "ТР" and the codes of the pressure sensor's temperature. A code is
// a table mean truncated toward zero.

#include <optional>
#include <string>
#include <vector>

class SCENARIOS;
class ExcelWorkbook;
class ExcelWorksheet;

// One pair of interval marks as element numbers of its curve.
struct MarkPair {
    unsigned long first = 0;      // the element at the first mark's begin
    unsigned long second = 0;     // the element at the second mark's begin
    unsigned long secondEnd = 0;  // the element at the second mark's end
};

// A curve as the protocols see it.
struct ProtocolCurve {
    std::string name;           // up to its first '&'
    std::vector<float> values;  // by element number (element 0 the null element)
    std::vector<MarkPair> pairs;
    size_t marks = 0;  // its marks, an odd last one included
    // Drawn on the plot (not hidden, not the time or depth axis): a curve
    // the user sees and picks.
    bool shown = true;
};

// The table mean: elements first .. secondEnd, both included, summed as
// floats over their count. Nothing for a pair outside the values or reversed.
std::optional<float> TableMean(const ProtocolCurve& curve, const MarkPair& pair);
// The list mean: elements first + 1 .. second over their count. Nothing when
// the two marks lie on one element (no element between them).
std::optional<double> ListMean(const ProtocolCurve& curve, const MarkPair& pair);

class KlbGrid {
  public:
    KlbGrid() = default;
    KlbGrid(int columns, int rows);
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    bool Inside(int column, int row) const {
        return column >= 0 && row >= 0 && column < columns_ && row < rows_;
    }
    // An empty text outside the grid.
    const std::string& At(int column, int row) const;
    // Writes outside the grid are dropped (a pair beyond the last column)
    // and counted.
    void Set(int column, int row, std::string text);
    int Dropped() const { return dropped_; }

  private:
    int columns_ = 0, rows_ = 0;
    int dropped_ = 0;
    std::vector<std::string> cells_;  // row by row
};

struct CalibrationTableOptions {
    // The "TPАЦП" curve, whose name holds "PАЦП", is grouped as a pressure
    // curve as well; the "PАЦП" curve, visited after it, overwrites its cells.
    bool groupTpAsPressure = true;
};

// The empty table of T + 1 columns and P + 4 rows with its three titles.
KlbGrid EmptyCalibrationGrid(int pressureSteps, int temperatureSteps);

// Fills the pressure codes from the pair means of a pressure curve. A group
// (one temperature step, one column) starts at a mean followed by P - 1
// strict rises whose last is followed by a fall or by the end; column 1
// always starts at mean 0. The first P means of a group are the rising codes
// of rows 1 .. P; each later mean of the group falls back one row and is
// averaged with the rising mean of its row (the top row is measured once),
// and falling means beyond the P - 1 a group can hold are left out.
void FillPressureCodes(KlbGrid& grid, int pressureSteps, const std::vector<float>& means);

// The table of the curves taken in the order given (the newest curve first):
// "TАЦП" fills the temperature codes, "TPАЦП" those of the pressure sensor's
// temperature, and each curve holding "PАЦП" the pressure codes.
KlbGrid CalibrationGrid(int pressureSteps, int temperatureSteps,
                        const std::vector<ProtocolCurve>& curves,
                        const CalibrationTableOptions& options = {});

// Which paragraphs of the calibration file got a line.
struct KlbWritten {
    bool pressure = false;
    bool temperature = false;          // "Температура"
    bool temperaturePressure = false;  // "ТемператураДавления"
};

// Adds the chapter of the table to store: the chapter named model; per
// column with a "ТР" code a paragraph "Давление<code>ед" with the lines
// "<pressure> <code>"; then "Температура" lines of a column's temperature
// and its "Т" code, and "ТемператураДавления" lines of its temperature and
// "ТР" code, each paragraph before its first line. Cells as they stand.
KlbWritten AddCalibrationChapter(SCENARIOS& store, const std::string& model, const KlbGrid& grid,
                                 int pressureSteps, int temperatureSteps);

// A centred cell (alignment 3) with its four borders, continuous, thick
// where told and thin elsewhere.
void BoxCell(ExcelWorksheet& sheet, int row, int column, bool left, bool right, bool top,
             bool bottom);

// The protocol's cells on sheet ("ПРОТОКОЛ ...", the table from row 14, the
// signature lines), the table centred and boxed: thick lines on the outlines
// of the head, the pressure block and the code block and between the first
// two columns, thin ones elsewhere.
void FillCalibrationSheet(ExcelWorksheet& sheet, const std::string& model, int number,
                          const KlbGrid& grid, int pressureSteps, int temperatureSteps);

// The charts of the written paragraphs, placed on sheet beside its used
// range: pressure by code per temperature, then "Tp" and "Т" against the
// temperatures. The number of charts made.
int AddCalibrationCharts(ExcelWorkbook& book, ExcelWorksheet& sheet, const KlbGrid& grid,
                         int pressureSteps, int temperatureSteps, const KlbWritten& written);
