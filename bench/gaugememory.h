#pragma once
// A full 2,162,688-byte КЕБ4 memory as an instrument records it: 270,336
// records at one a second of slowly changing pressure and temperatures, and
// an instrument table that calibrates them.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/devicetable.h"
#include "devsim/record_images.h"

inline std::vector<uint8_t> FullKeb4Dump() {
    devsim::GaugeImage image;
    image.layout = devsim::GaugeLayout::Keb;
    image.number = 17;
    const size_t records = 2162688 / 8 - 2;
    image.samples.reserve(records);
    for (size_t k = 0; k < records; ++k) {
        const double t = double(k) / 3600;
        image.samples.push_back({uint32_t(250000 + 40000 * std::sin(t)),
                                 uint16_t(2000 + 600 * std::sin(t / 3)),
                                 uint16_t(2000 + 600 * std::sin(t / 3 + 0.1)), 120, 0});
    }
    return devsim::GaugeDump(image);
}

inline std::array<uint8_t, 256> Keb4Table() {
    return devsim::DeviceTable({
        devsim::TablePoints(1, {{1000, 100}, {2000, 200}, {3000, 300}}),
        devsim::TablePoints(3, {{1000, 100}, {2000, 200}, {3000, 300}}),
        devsim::TablePressure(100, 0, 100, {200000, 240000, 280000, 320000}),
        devsim::TablePressure(200, 0, 99, {200000, 240000, 280000, 320000}),
        devsim::TablePressure(300, 0, 98, {200000, 240000, 280000, 320000}),
    });
}
