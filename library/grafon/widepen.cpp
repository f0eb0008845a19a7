/*
 * Thins a polyline for wide pens in one pass over its points. The pen width gives the size of a
 * group of abscissas, and each long run of points within one group shrinks to at most four. The
 * result overwrites the front of the same array, which works because the write index never passes
 * the start of the run being read.
 */
#include "grafon/widepen.h"

#include <algorithm>

namespace grafon {

int WidePenLines(int width) {
    if (width < 4) return 1;
    return width < 12 ? 2 : 3;
}

int ReduceForWidePen(POSITIONPOINT* points, int count, int lines) {
    if (!points || count <= 0 || lines < 2) return count;
    auto group = [lines](int x) { return x >= 0 ? x / lines : -((-x - 1) / lines) - 1; };
    int out = 0;
    for (int i = 0; i < count;) {
        const int g = group(points[i].x);
        int end = i + 1, hi = i, lo = i;
        for (; end < count && group(points[end].x) == g; ++end) {
            if (points[end].y > points[hi].y) hi = end;
            if (points[end].y < points[lo].y) lo = end;
        }
        if (end - i < 5) {
            for (int k = i; k < end; ++k) points[out++] = points[k];
        } else {
            // An extreme that is the first or the last point is kept once.
            const int keep[4] = {i, std::min(hi, lo), std::max(hi, lo), end - 1};
            const POSITIONPOINT kept[4] = {points[keep[0]], points[keep[1]], points[keep[2]],
                                           points[keep[3]]};
            // The indices are in ascending order, so equal ones are neighbours. A run from 10 to
            // 17 with its lowest point at 10 and highest at 14 gives 10, 10, 14, 17 and writes
            // three points.
            for (int k = 0; k < 4; ++k)
                if (k == 0 || keep[k] != keep[k - 1]) points[out++] = kept[k];
        }
        i = end;
    }
    return out;
}

}  // namespace grafon
