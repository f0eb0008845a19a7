#include "grafon/columnreduce.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grafon/recordsummary.h"

namespace grafon {

namespace {

// Extremes of points[from, to): abscissa and ordinate; nan is set when any
// coordinate is not a number (the extremes mean nothing then).
struct Extremes {
    float minX, maxX, minY, maxY;
    bool nan;
};

}  // namespace

bool ReduceByColumns(const POSITIONPHYS* points, int count, double begA, double kA, double begO,
                     double kO, std::vector<POSITIONPOINT>& out, const OrdinateWindow* window,
                     const SummarisedRecords* summary) {
    out.clear();
    // A column of fewer records is read faster whole than by the summary's
    // blocks and the records around them (up to a block's worth at each
    // end). Beyond it the summary wins, and more so in time than in
    // instructions: a million-record curve across a window puts some seven
    // hundred records in a column, and reading all of them whole streams the
    // entire curve through the cache at every redraw.
    constexpr int kSummaryColumn = 4 * int(RecordSummary::kBlockRecords);
    auto extremes = [&](int from, int to) {
        const RecordExtremes e =
            !summary || to - from < kSummaryColumn
                ? ScanRecords(points, size_t(from), size_t(to))
                : summary->summary->Extremes(summary->records, summary->first + size_t(from),
                                             summary->first + size_t(to));
        return Extremes{e.minX, e.maxX, e.minY, e.maxY, e.nanX || e.nanY};
    };
    auto column = [&](int i) { return TruncToPoint((double(points[i].x) - begA) * kA); };
    auto row = [&](float y) { return TruncToPoint((double(y) - begO) * kO); };
    auto fail = [&] {
        out.clear();
        return false;
    };
    // Outside the window, or not a number.
    auto outside = [&](float lo, float hi) {
        return window && !(lo >= window->lo && hi <= window->hi);
    };
    // Points i .. end - 1 share column cx, assuming column order (the scan
    // below proves it). Columns of a record at even steps hold about as many
    // points as the one before, so two or three probes around where that
    // count ends the column find it; else gallop, then halve.
    auto columnEnd = [&](int i, int cx, int hint) {
        int good = i, bad = -1;
        if (hint > i + 1 && hint <= count) {
            if (column(hint - 1) == cx) {
                if (hint == count || column(hint) != cx) return hint;
                good = hint;
            } else {
                if (column(hint - 2) == cx) return hint - 1;
                bad = hint - 1;
            }
        }
        if (bad < 0) {
            int step = 1;
            while (good + step < count && column(good + step) == cx) {
                good += step;
                step *= 2;
            }
            bad = std::min(good + step, count);
        }
        while (bad - good > 1) {
            const int mid = good + (bad - good) / 2;
            (column(mid) == cx ? good : bad) = mid;
        }
        return good + 1;
    };
    int previous = 0;  // points on the column before
    for (int i = 0; i < count;) {
        if (std::isnan(points[i].x) || std::isnan(points[i].y)) return fail();
        const int cx = column(i);
        const int end = columnEnd(i, cx, previous > 0 ? i + previous : 0);
        if (end < count && !std::isnan(points[end].x) && column(end) == cx) return fail();
        const int n = end - i;
        previous = n;
        if (n < 5) {
            for (int k = i; k < end; ++k) {
                if (std::isnan(points[k].x) || std::isnan(points[k].y) || column(k) != cx ||
                    outside(points[k].y, points[k].y))
                    return fail();
                out.push_back({cx, row(points[k].y)});
            }
            i = end;
            continue;
        }
        // Every abscissa between the first and the last lies on their column,
        // as the conversion never decreases.
        const Extremes e = extremes(i + 1, end);
        if (e.nan || std::isnan(points[end - 1].y) || !(e.minX >= points[i].x) ||
            !(e.maxX <= points[end - 1].x) ||
            outside(std::min(e.minY, points[i].y), std::max(e.maxY, points[i].y)))
            return fail();
        out.insert(out.end(), {{cx, row(points[i].y)},
                               {cx, row(e.maxY)},
                               {cx, row(e.minY)},
                               {cx, row(points[end - 1].y)}});
        i = end;
    }
    return true;
}

}  // namespace grafon
