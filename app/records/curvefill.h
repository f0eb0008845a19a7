#pragma once
// Filling a converted record's curve from the plain arrays of a walk in one
// go: records {time, value} appended in time order, entries without a value
// (NaN) left out.

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "grafon/datafloat.h"

// Replaces the curve's records by {minutes[k], value(k)} for every k whose
// value is a number, and sorts it. Returns the records written.
template <typename ValueOf>
size_t FillCurve(DATAFLOAT& curve, std::span<const float> minutes, ValueOf value) {
    std::vector<float> records;
    records.reserve(2 * minutes.size());
    for (size_t k = 0; k < minutes.size(); ++k) {
        const float v = float(value(k));
        if (std::isnan(v)) continue;
        records.push_back(minutes[k]);
        records.push_back(v);
    }
    const size_t n = records.size() / 2;
    curve.SetDataPointer(records.data(), static_cast<unsigned long>(n));
    return n;
}
