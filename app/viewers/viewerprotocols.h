#pragma once
// The protocols a curve viewer writes from its interval marks: the
// calibration protocol (a left press with Shift on an empty place) and the
// pressure-gauge test (a right press with Shift there).
//
// The calibration protocol of a model whose row of the instrument table has
// calibrationTable asks the step counts, shows the calibration table for checking and
// writes the calibration file "<base>.klb" and the protocol workbook
// "<base>.xlsx", base being "<KlbBaseFolder>/Колибровки/<model>/<model>(<n>)(<date stamp>)";
// any other model gets the plain list of pair means "<base>.klb". The gauge
// test writes "<DataFolder>/<model>(<n>)(<date stamp>).tst". Text files are
// Windows-1251 with CR LF and replace a file only once complete; each is
// opened in the program's text editor, waiting, when it holds a value. The
// current folder is never changed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plot/calibrationtable.h"

class CurveView;

// ------------------------------------------------------------ plain inputs

// Whether a model is calibrated through the table (a pressure gauge).
bool CalibratedByTable(const std::string& model);

struct PlainListOptions {
    // Three decimals (Ctrl held at the press), else none.
    bool threeDecimals = false;
    // The section line of a curve; by default "[ГК]", "[Температура]",
    // "[ТемператураДавления]", "[Давление]" of the ADC curves, else "[name]".
    std::function<std::string(const std::string& name)> heading;
};

// The plain list (UTF-8, "\n" line ends): the line of the model and number,
// then for every curve with a mark its section line and the list mean of
// each pair, a blank line before a mean smaller than the one before it.
// *wrote tells whether a mean is in it.
std::string PlainListText(const std::string& model, int number,
                          const std::vector<ProtocolCurve>& curves, const PlainListOptions& options,
                          bool* wrote);

// The questions of the gauge test, each about the curve named (the
// dialogs name it above their edit). Each gives
// nothing when the user cancels.
struct GaugeTestQuestions {
    // The upper limit of measurement of the next curve: above 0.
    std::function<std::optional<double>(const std::string& curve)> upperLimit;
    // The reference pressure of pair k (from 1) of the curve.
    std::function<std::optional<double>(const std::string& curve, unsigned k)> reference;
};

// The heading line of a curve's block in the gauge test: two columns
// parted by a bar.
inline constexpr const char* kGaugeTestHeading =
    "Давление, задаваемое грузопоршневым манометром | Относительная погрешность измерения\n";

struct GaugeTestText {
    std::string text;  // UTF-8, "\n" line ends
    bool pointWritten = false;
    // The upper limit of the first curve was not given: nothing to write.
    bool cancelled = false;
    // A reference was not given: the test ended there.
    bool ended = false;
};

// For every shown curve with a mark (hidden curves and the axis curves are
// no gauge readings): its upper limit (a cancelled one keeps the
// previous curve's), the heading line, per pair the farther of the pair's
// smallest and largest value from its reference (the larger on a tie) and
// its error relative to the upper limit, and the closing line with the
// largest error so far over all curves. A pair that encloses no element is
// left out. A cancelled reference ends the test: the text holds the blocks
// before it and the points of its own block, closed.
GaugeTestText GaugeTest(const std::vector<ProtocolCurve>& curves,
                        const GaugeTestQuestions& questions);

// The line of one point: the reference right-aligned so that its bar
// stands under the heading's, then the error in per cent.
std::string GaugeTestLine(float reference, float error);

// ------------------------------------------------------------ viewer glue

// The viewer's curves (the time curve too) with their sorted marks as
// element numbers, oldest first.
std::vector<ProtocolCurve> ProtocolCurves(CurveView& viewer);

// The base name of the calibration files of the viewer's model and number.
std::string CalibrationBaseName(const CurveView& viewer, const std::string& dateStamp);
std::string GaugeTestFile(const CurveView& viewer, const std::string& dateStamp);

// What tells one viewer's calibration protocol from another's.
struct CalibrationProtocolOptions {
    CalibrationTableOptions table{};
    // The section line of a curve in the plain list (null: the default).
    std::function<std::string(const std::string& name)> listHeading;
    // The plain list is "<DataFolder>/<model>(<n>)(<date stamp>).klb", its
    // date stamp taken when it is written, rather than "<base>.klb".
    bool listInDataFolder = false;
    // Codes that fall outside the table (more pairs than steps) are counted
    // and the user is told how many before the table is shown.
    bool tellDropped = false;
};

// Why the calibration protocol of a model cannot be made from these curves
// (told to the user, nothing written): no curve with a pair of marks; for a
// model calibrated by the table, no ADC code curve in the record, or none
// with a pair. Nothing when it can be made.
std::optional<std::string> CalibrationRefusal(const std::string& model,
                                              const std::vector<ProtocolCurve>& curves);
// Why the gauge test cannot be made: no shown curve carries a pair of marks
// (those that are not shown and carry one are named).
std::optional<std::string> GaugeTestRefusal(const std::vector<ProtocolCurve>& curves);

// Shift + left press on an empty place; ctrl: Ctrl was held as well.
void CalibrationProtocol(CurveView& viewer, bool ctrl,
                         const CalibrationProtocolOptions& options = {});
// Shift + right press on an empty place. Writes the file only when a point
// was measured.
void GaugeTestProtocol(CurveView& viewer);
