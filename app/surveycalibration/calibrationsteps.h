#pragma once
// Pieces the key-K procedures share beyond the entry: the interval means of
// the series a procedure reads, the count and table dialogs, and the texts
// of numbers as they go into the table and into the calibration file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot/calibrationtable.h"
#include "surveycalibration/keycalibration.h"

class QWidget;

// The pair means of one series, pair by pair (nothing for a pair that lies
// outside the series).
using PairMeans = std::vector<std::optional<float>>;

// The means of every series of the plan whose name holds text, in the order
// the library's search gives the series.
std::vector<PairMeans> MeansOfSeries(const std::string& plan, std::string_view text);

// The number of measurements typed into TInputNumber under caption, asked
// again (told why) while it is not a count from 1 to kMaxCalibrationSteps;
// nothing when the dialog is closed other than with "Применить".
std::optional<int> AskMeasurementCount(QWidget* parent, const std::string& caption);

// What the cells the engineer types take, by (column, row): the hints the
// table shows in them while they are empty.
using CellHints = std::map<std::pair<int, int>, std::string>;

// Shows grid in the table dialog "Данные калибровки", its empty cells with
// their hints; on "Продолжить" grid takes the texts as the engineer left them
// and the result is true.
bool EditCalibrationTable(QWidget* parent, KlbGrid& grid, const CellHints& hints = {});

// A mean as general text: the float widened to double, up to 15 significant
// digits, '.' as the decimal point (1000.1f gives "1000.09997558594").
std::string GeneralText(float value);
// A mean truncated toward zero, as a decimal integer ("-3" from -3.7).
std::string TruncatedText(float value);

// The text of a number for the calibration file: trimmed, with '.' for a
// decimal ','; nothing when the text is not a number (CellNumber of
// the workbook: '.' or ',' as the decimal mark, blanks around it).
std::optional<std::string> FileNumberText(const std::string& text);

bool BeginsWithDigit(const std::string& text);

// Reads the texts of an accepted table that go into the file; the first one
// that is not a number is told in fault (NotANumberMessage) and makes
// Failed true.
class CellReader {
  public:
    CellReader(const KlbGrid& table, std::string* fault) : table_(table), fault_(fault) {}
    bool Filled(int column, int row) const { return !table_.At(column, row).empty(); }
    // FileNumberText of the cell.
    std::string Text(int column, int row);
    // The cell's number in single precision.
    float Number(int column, int row);
    bool Failed() const { return failed_; }
    // Takes the cell as not a number.
    void Refuse(int column, int row);

  private:
    const KlbGrid& table_;
    std::string* fault_;
    bool failed_ = false;
};

// "В таблице не число: "<text>" (столбец c, строка r). Файл калибровки не
// изменён."
std::string NotANumberMessage(const std::string& text, int column, int row);

// The calibration file beside the base path: "<base>.klb".
std::filesystem::path CalibrationFileOf(const std::filesystem::path& basePath);

// WriteCalibrationFile; a damaged file (CalibrationFileDamage) and a file
// that could not be written are told.
bool WriteCalibrationFileOrTell(QWidget* parent, const std::filesystem::path& file,
                                KlbWriteKind kind, const std::string& chapter,
                                const std::vector<KlbParagraphText>& paragraphs,
                                const std::vector<std::string>& dropHolding = {});
