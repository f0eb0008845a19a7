#pragma once
// Calibration tables the instrument holds two bytes short of full, and the
// series they are written from, for the windows' writes that grow one of
// them past the 256 bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "grafon/datafloat.h"

namespace tablefill {

// n points of a series: codes first, first + 100, …; values 0, step, 2 × step, …
inline DeviceTableSource Evenly(std::string name, int n, float first, float step) {
    DeviceTableSource s{std::move(name), {}};
    for (int k = 0; k < n; ++k) s.points.push_back({first + 100.0f * float(k), step * float(k)});
    return s;
}

inline DeviceTableSource Pressure(int key, int n) {
    return Evenly("Давление" + std::to_string(key) + ".00&KOLIBR", n, float(1000 * key), 10);
}

// What the gauge and flowmeter windows write: 13 + 61 + 3 × 51 + 27 bytes,
// the last pressure table keyed at 40 degrees (codes 40000 … 40600).
inline std::vector<DeviceTableSource> GaugeSeries() {
    return {Evenly("ТемператураДавления&KOLIBR", 3, 500, 10),
            Evenly("Температура&KOLIBR", 15, 1000, 5),
            Pressure(10, 15),
            Pressure(20, 15),
            Pressure(30, 15),
            Pressure(40, 7)};
}

// What the gamma window writes: 13 + 61 + 51 + 51 + 48 + 30 bytes, the gamma
// record last (codes 100 … 700, values 0 … 6).
inline std::vector<DeviceTableSource> GammaSeries() {
    return {Evenly("ТемператураДавления&KOLIBR", 3, 500, 10),
            Evenly("Температура&KOLIBR", 15, 1000, 5),
            Pressure(10, 15),
            Pressure(20, 15),
            Pressure(30, 14),
            Evenly("ГК&KOLIBR", 7, 100, 1)};
}

// The instrument's table as a window of that order writes the series: two
// bytes short of full.
inline std::array<uint8_t, 256> TableOf(const std::vector<DeviceTableSource>& series,
                                        const DeviceTableOrder& order) {
    const DeviceTableBuild b = BuildDeviceTable(series, order, false);
    EXPECT_TRUE(b.ok()) << b.error;
    EXPECT_EQ(ParseDeviceTable(b.table, kKolibrSuffix).end, 254u);
    return b.table;
}

// The series as calibration series under the library's root, oldest first.
inline void MakeCalibrationSeries(const std::vector<DeviceTableSource>& series) {
    for (const DeviceTableSource& s : series) {
        DATAFLOAT* d = new_DATAFLOAT(s.name, 16, nullptr);
        for (const CalibrationPoint& p : s.points) d->SetData(&p.Value, p.Code);
    }
}

}  // namespace tablefill
