/*
 * Averages the stretches between paired labels of a float series, and finds the float series of a
 * plan. Both label functions start from SortedMarks, so the count and the pairing rest on the same
 * order. Results are indexed by pair, with an empty optional where a pair can't be averaged.
 */
#include "surveycalibration/labelpairs.h"

#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/obj.h"
#include "plot/calibrationtable.h"
#include "plot/intervalmarks.h"

size_t SeriesLabelCount(DATAFLOAT& series) {
    return SortedMarks(series).size();
}

std::vector<std::optional<float>> LabelPairMeans(DATAFLOAT& series) {
    const std::vector<LABELINTERV*> marks = SortedMarks(series);
    std::vector<std::optional<float>> means(marks.size() / 2);
    const unsigned long n = series.NumbElements();
    // The index range below runs from element 1 to n - 1, so with fewer than two elements there is
    // nothing to average.
    if (n < 2) return means;
    const float lo = series.GetIndex(1ul, 1), hi = series.GetIndex(n - 1, 1);
    auto inside = [&](float x) { return x >= lo && x <= hi; };
    for (size_t k = 0; k < means.size(); ++k) {
        const LABELINTERV* a = marks[2 * k];
        const LABELINTERV* b = marks[2 * k + 1];
        if (!inside(a->First) || !inside(b->Second)) continue;
        // Only the elements of the pair are read: a survey of millions of
        // elements costs the key no more than its labelled stretches.
        const unsigned long first = series.GetIndex(a->First, 1);
        const unsigned long last = series.GetIndex(b->Second, 1);
        if (last < first || last >= n) continue;
        ProtocolCurve curve;
        curve.values.resize(last - first + 1);
        for (unsigned long e = first; e <= last; ++e)
            curve.values[e - first] = DATAFLOAT::ReadValue(series.GetData(e, 1));
        // The curve starts at element first, so the marks are relative to it: elements 40 to 44
        // become 0 to 4, five values.
        means[k] = TableMean(curve, MarkPair{0, 0, last - first});
    }
    return means;
}

std::vector<DATAFLOAT*> PlanSeries(const std::string& plan) {
    std::vector<DATAFLOAT*> out;
    OBJ* root = GetHeadObj();
    if (!root || plan.empty()) return out;
    for (OBJ* o : root->SearchAll(plan.c_str(), DATAFLOAT::kClassName, 2))
        if (auto* d = dynamic_cast<DATAFLOAT*>(o)) out.push_back(d);
    return out;
}
