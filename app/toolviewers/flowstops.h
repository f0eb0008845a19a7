#pragma once
// The whole-view commands of the flowmeter and noise-meter viewers: "U"
// shows or hides the battery curve and fits the view to its data again,
// "Интервалы" puts a pair of marks inside every stop of the depth curve that
// lasted long enough, "Осреднение" replaces every curve by one mean point
// per pair of marks. The marks are those of the time curve's label list,
// the ones the mouse puts.

#include <optional>
#include <string>
#include <utility>
#include <vector>

class CurveView;
class DATAFLOAT;

// "U": the battery curve's title and draw type flip between hidden ('~', 1)
// and shown (' ', 7); without a zoom mode the view is fitted again: every
// curve over its own values, the abscissa over the reference curve's span
// (the time curve, else the depth curve); hiding then widens it over every
// curve that holds data (kept as it was when none does). Nothing without a
// battery curve.
void ToggleBatteryCurve(CurveView& viewer);

// Where "Интервалы" puts marks on a depth curve: for every run of exactly
// equal depths lasting at least minutes (a run that reaches the last element
// aside), the abscissas of its elements e0 + 2k and e0 + k (k a third of
// the run's elements), in that order.
std::vector<float> StopMarkPositions(DATAFLOAT& depth, float minutes);

// What "Интервалы" says when the view has no depth curve to find stops on
// (the marks are kept), and "Осреднение" when the time curve has no pair of
// marks to average between.
inline constexpr const char* kStopsNeedDepth =
    "Стоянки ищутся по кривой глубины, а её в окне нет: загрузите глубину кнопкой "
    "\"Добавить глубину\". Отметки оставлены как были.";
inline constexpr const char* kAveragingNeedsPairs =
    "Осреднять не между чем: нужна хотя бы одна пара отметок. Поставьте правой кнопкой мыши "
    "по две отметки вокруг каждого участка или найдите стоянки кнопкой \"Интервалы\".";

// "Интервалы" with the typed length: every mark of the time curve removed,
// then the marks of the stops of the depth curve added to it. False (nothing
// changed) without a time curve.
bool MarkStops(CurveView& viewer, float minutes);

// "Осреднение": for each pair of marks (1, 2), (3, 4) ... of the time curve
// one point per curve at the pair's middle, the mean of the curve's elements
// after the one at the first mark up to the one at the second (no point when
// both marks fall on one element); every curve of the view is replaced by
// its points and the marks go. False (nothing changed) without a time curve
// or without a pair.
bool AverageMarkedPairs(CurveView& viewer);

// What an averaging did, for the user.
struct AveragingReport {
    std::vector<std::pair<float, float>> pairs;  // the marks of each pair
    std::vector<std::string> curves;             // the curves replaced
    bool oddMarkLeft = false;                    // a last mark without a pair
    // "curve: from–to" of the pairs that gave a curve no point.
    std::vector<std::string> empty;
};
// The averaging, and what it did; nothing without a time curve or a pair.
std::optional<AveragingReport> AverageMarkedPairsReported(CurveView& viewer);
// The report as the window tells it.
std::string AveragingText(const AveragingReport& report);
