#pragma once
// Depth in a time-indexed viewer: "Добавить глубину" loads a depth curve
// (depth in metres against time in minutes) through the record dialog, and
// "Привязать к глубине" turns the view's time curves into depth-indexed
// copies, one set per marked pair, the ends of each pair set by the user on
// the depth curve (TTUNEINTERVAL). After a linking the view shows values
// against depth and holds no time curve.

#include <functional>
#include <vector>

class CurveView;
class DATA;
class DATAFLOAT;
class TTUNEINTERVAL;

// "Добавить глубину": an old depth curve is replaced only once a new one is
// loaded; the view is fitted to its curves again either way.
void LoadViewerDepth(CurveView& viewer);

// How a linking asks about one interval: shows the dialog (caption, curve
// and elements set) and returns its modal result. The default runs it.
using TuneIntervalRun = std::function<int(TTUNEINTERVAL&)>;

// "Привязать к глубине": needs the depth curve, the time curve "Время" and
// at least two marks on it, else only redraws. "Отменить" in any interval's
// dialog leaves the view as it was before the linking.
void LinkViewerToDepth(CurveView& viewer, const TuneIntervalRun& run = {});

// The elements of a time-indexed series that a linking interval from..to
// takes: the first whose time is not before from, the last whose time is
// not after to (first > last when none is). Two curves of one record keep
// one moment as floats a few units of the last place apart, so a time that
// close to an end counts as at it: an interval set on the depth curve's
// element takes the series' sample at that element's moment, never the one
// before it.
struct ElementSpan {
    unsigned long first = 1;
    unsigned long last = 0;
};
ElementSpan ElementsWithin(DATA& series, float from, float to);

// The copies of one interval, for the curves given: each point (the depth at
// its time, its value) of the elements ElementsWithin(timeFrom, timeTo); a
// point is skipped when its depth is the null value or equals the previous
// point's.
// Returns the copies made (named "(k)" + the curve's name, indexed by
// depth); lo and hi are widened by the depths taken.
std::vector<DATAFLOAT*> LinkIntervalCopies(CurveView& viewer, DATAFLOAT& depth,
                                           const std::vector<DATAFLOAT*>& curves, int k,
                                           float timeFrom, float timeTo, float& lo, float& hi);

// The view fitted after a linking, over series (the view's curves, its
// colour maps among them where it has any): each series with points of its
// own sorted; the view from the smallest first index at the scale that fits
// the widest span from there into the plot; every float curve on the view's
// surface fitted to its values over the plot's height, a colour map's
// abscissa following; the scroll bar, the scroll and the zoom at their
// starts.
void FitLinkedView(CurveView& viewer, const std::vector<DATA*>& series);

// The view drawn anew after a linking, inside one copy path of its surface:
// drawn twice, fitted over the series seriesOf gives (FitLinkedView), drawn
// again and shown. paintFirst: painting is allowed before the first drawing
// rather than only for the last one.
void RedrawLinkedView(CurveView& viewer, const std::function<std::vector<DATA*>()>& seriesOf,
                      bool paintFirst);
