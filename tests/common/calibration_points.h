#pragma once
// Calibration series made and read back as {code, value} pairs, for the
// tests of the calibration files and tables.

#include <string>
#include <utility>
#include <vector>

#include "base/calibration_series.h"
#include "grafon/datafloat.h"

namespace testsupport {

using CalibrationPairs = std::vector<std::pair<float, float>>;  // {code, value}

inline CalibrationPairs PairsOf(const CalibrationPoints& points) {
    CalibrationPairs out;
    for (const CalibrationPoint& p : points) out.emplace_back(p.Code, p.Value);
    return out;
}

// The points of the calibration series of that name, as the converters read them.
inline CalibrationPairs PairsOfSeries(const std::string& name) {
    return PairsOf(CalibrationPointsOf(name));
}

// A calibration series in the object tree holding points, sorted by code.
inline DATAFLOAT* MakeCalibrationSeries(const std::string& name, const CalibrationPairs& points) {
    DATAFLOAT* series = new_DATAFLOAT(name, 1600, nullptr);
    for (auto [code, value] : points) series->SetData(&value, code);
    series->Sorting(nullptr);
    return series;
}

}  // namespace testsupport
