#pragma once
// A long curve has hundreds of samples on every device column; drawing it
// needs only each column's first, highest, lowest and last point. When the
// samples come in index order, a column's samples lie together, so each
// column is found by a short search on the abscissa and its extremes by one
// pass over its samples, without converting every sample to device points.

#include <vector>

#include "grafon/planshet.h"
#include "grafon/recordsummary.h"

namespace grafon {

// The reduced polyline of points[0 .. count - 1] in axis points, with
// x = TruncToPoint((x - begA) * kA) and y likewise: every maximal run of
// points on one column becomes its first point, its highest and lowest
// point after the first, and its last point when it holds five or more
// points, else its points as they came. out receives the polyline. False
// (out cleared) when a point is not a number or the points are not in
// column order; the caller reduces them point by point then.
// With a window, also false as soon as a point's ordinate lies outside
// [lo, hi]: a curve wholly inside its window needs no clipping, and one that
// is not is reduced run by run after it is clipped.
// With the summary of the records the points are read from, a column's
// extremes come from it instead of a pass over the column's points: the
// same answer, in steps that do not grow with the points a column holds.
struct OrdinateWindow {
    float lo, hi;
};
bool ReduceByColumns(const POSITIONPHYS* points, int count, double begA, double kA, double begO,
                     double kO, std::vector<POSITIONPOINT>& out,
                     const OrdinateWindow* window = nullptr,
                     const SummarisedRecords* summary = nullptr);

}  // namespace grafon
