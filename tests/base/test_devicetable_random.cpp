// labels: memory
// Random 256-byte calibration tables: the parse stays inside the table and
// always ends, whatever the length and kind bytes say.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/devicetable.h"
#include "devsim/record_images.h"

namespace {

TEST(DeviceTableRandom, ParsesStayInsideTheTable) {
    std::mt19937 random(20261214);
    // Kind bytes the table knows, so the parse gets past the first record.
    const uint8_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 0x21, 0x23, 0x32, 0xF1, 0xF2, 0x12, 0x11};
    for (int round = 0; round < 20000; ++round) {
        // A fresh heap copy of exactly 256 bytes, so a read past it is a fault.
        auto table = std::make_unique<std::array<uint8_t, 256>>();
        for (uint8_t& b : *table) b = uint8_t(random());
        for (int k = 0; k < 40; ++k) (*table)[random() % 256] = kinds[random() % std::size(kinds)];
        if (round % 2) (*table)[0] = kinds[random() % std::size(kinds)];
        const DeviceTableContent c = ParseDeviceTable(*table, kDevReadSuffix);
        EXPECT_LE(c.end, 256u);
        EXPECT_LE(ParseDeviceTable(*table, kKolibrSuffix, kGaugeTableKinds).end, c.end);
        for (const DeviceTableSeries& s : c.series)
            for (const CalibrationPoint& p : s.points)
                EXPECT_TRUE(std::isfinite(p.Code) && std::isfinite(p.Value));
    }
    // Every cut of a good table: the records that fit are read, no more.
    const auto good = devsim::DeviceTable({
        devsim::TablePoints(1, {{1, 10}, {2, 20}, {3, 30}}),
        devsim::TablePressure(250, 0, 10, {100, 200, 300, 400}),
        devsim::TableCountedPressure(260, 0, 10, {100, 200, 300, 400}),
    });
    for (size_t keep = 0; keep <= 60; ++keep) {
        std::array<uint8_t, 256> cut{};
        std::copy_n(good.begin(), keep, cut.begin() + long(256 - keep));
        const DeviceTableContent c = ParseDeviceTable(cut, kDevReadSuffix);
        EXPECT_LE(c.end, 256u);
    }
}

}  // namespace
