#pragma once
// Filling a converted record's curve from the plain arrays of a walk in one
// go: records {time, value} in time order, entries without a value (NaN)
// left out. The records are made ready where the walk ran (a worker) and
// the curve takes them whole on its own thread, without a copy.

#include <cmath>
#include <cstddef>
#include <span>
#include <utility>

#include "grafon/datafloat.h"

// The records {minutes[k], value(k)} for every k whose value is a number,
// sorted by time and summarised (their extremes found), ready for
// DATA::TakeRecords; sized once for every entry and written in place. Safe
// off the curve's thread: it touches no curve.
template <typename ValueOf>
PreparedRecords PrepareCurve(std::span<const float> minutes, ValueOf value) {
    PreparedRecords prepared;
    auto* records = static_cast<float*>(prepared.Reserve(minutes.size()));
    size_t n = 0;
    for (size_t k = 0; k < minutes.size(); ++k) {
        const float v = float(value(k));
        if (std::isnan(v)) continue;
        records[2 * n] = minutes[k];
        records[2 * n + 1] = v;
        ++n;
    }
    prepared.SetCount(static_cast<unsigned long>(n));
    prepared.SortByIndex();
    prepared.SummariseFloats();
    return prepared;
}

// The same records put straight into the curve, on its own thread. Returns
// the records written.
template <typename ValueOf>
size_t FillCurve(DATAFLOAT& curve, std::span<const float> minutes, ValueOf value) {
    PreparedRecords prepared = PrepareCurve(minutes, value);
    const size_t n = prepared.Count();
    return curve.TakeRecords(std::move(prepared)) ? n : 0;
}
