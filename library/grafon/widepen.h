#pragma once
// A wide round pen covers several device lines on each side of its path, so
// of a long polyline's points that lie within a line or two of each other
// along the abscissa only the first, the extremes and the last can show:
// the others lie inside the band the kept ones stroke. Stroking them all
// costs a round join each (and, on a vector device, a path element each).

#include "grafon/planshet.h"

namespace grafon {

// How many device lines along the abscissa share their points for a round
// pen of this width: 1 (none) for pens under 4 pixels, 2 up to 11, 3 from
// 12 on. The stroke's edge then moves by at most that less one line, and
// only where a dropped point's disc reached past the kept ones'.
int WidePenLines(int width);

// Polylines shorter than this are figures, not curves: stroked as they are.
inline constexpr int kWidePenReduceMinimum = 64;

// Reduces points (axis points, abscissa in x) in place: every maximal run
// of five or more consecutive points whose abscissas fall in one group of
// `lines` lines (x / lines rounded down) becomes its first point, its
// highest and lowest point in the order they came, and its last point
// (each once).
// Returns the new count; lines below 2 leave the points as they are.
int ReduceForWidePen(POSITIONPOINT* points, int count, int lines);

}  // namespace grafon
