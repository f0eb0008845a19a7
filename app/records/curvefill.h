#pragma once
// Filling a converted record's curve from the plain arrays of a walk in one
// go: records {time, value} written in time order straight into the curve's
// own storage, entries without a value (NaN) left out.

#include <cmath>
#include <cstddef>
#include <span>

#include "grafon/datafloat.h"

// Replaces the curve's records by {minutes[k], value(k)} for every k whose
// value is a number, and sorts it. The curve is sized once for every entry
// and written in place, so a full memory's curve is never built elsewhere
// and copied. Returns the records written.
template <typename ValueOf>
size_t FillCurve(DATAFLOAT& curve, std::span<const float> minutes, ValueOf value) {
    auto* records = static_cast<float*>(curve.ReserveRecords(minutes.size()));
    if (!records) return 0;
    size_t n = 0;
    for (size_t k = 0; k < minutes.size(); ++k) {
        const float v = float(value(k));
        if (std::isnan(v)) continue;
        records[2 * n] = minutes[k];
        records[2 * n + 1] = v;
        ++n;
    }
    curve.SetRecordCount(static_cast<unsigned long>(n));
    curve.Sorting(nullptr);
    return n;
}
