// labels: memory
// The ТЕВО-42 walk on plain arrays: the fields of a record, the dielectric
// ratio and its calibrated value, further recordings, and dumps that end
// inside a record.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/devicetable.h"
#include "base/globals.h"
#include "devsim/record_images.h"
#include "records/tevorecords.h"

namespace {

const std::array<uint8_t, 8> kOneSecond = {1, 1, 1, 1, 1, 1, 1, 1};
const std::array<uint8_t, 25> kEndless = {0xFF, 0xFF, 0xFF};

TevoSamples WalkOf(const std::vector<uint8_t>& dump) {
    RecordClock clock(kOneSecond, kEndless, 60);
    return WalkTevoDump(dump, clock);
}

TEST(TevoRecords, RecordBytesGiveTheirFields) {
    const std::vector<uint8_t> bytes = {0x00, 0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x0D,
                                        0xFF, 0xFE, 0x00, 0x00, 0x64, 0x00, 0x00, 0xC8,
                                        0x00, 0x01, 0x00, 0x01, 0x00, 0x5A};
    const devsim::TevoSample stated{66051, 2571, 3085, -2, 100, 200, 256, 256, 90};
    EXPECT_EQ(devsim::TevoRecord(stated), bytes);
    struct Case {
        const char* what;
        devsim::TevoSample in;
        std::optional<float> ratio;
    };
    const Case cases[] = {
        {"the record of the example", stated, 2.0f},
        {"Д2 0: ratio 0", {1, 2, 3, 4, 100, 0, 5, 6, 7}, 0.0f},
        {"Д1 0 and Д2 0: ratio 0", {1, 2, 3, 4, 0, 0, 5, 6, 7}, 0.0f},
        {"Д1 0, Д2 not: no ratio", {1, 2, 3, 4, 0, 200, 5, 6, 7}, std::nullopt},
        {"largest codes",
         {0xFFFFFF, 0xFFFF, 0xFFFF, -32768, 0xFFFFFF, 1, 0xFFFFFF, 0xFFFF, 255},
         1.0f / 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devsim::TevoImage image;
        image.number = 42;
        image.samples = {c.in};
        const std::vector<uint8_t> dump = devsim::TevoDump(image);
        ASSERT_EQ(dump.size(), 44u);
        EXPECT_EQ(dump[21], 42);
        const TevoSamples s = WalkOf(dump);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s.gauge.pressureCode[0], c.in.pressureCode);
        EXPECT_EQ(s.gauge.temperatureCode[0], c.in.temperatureCode);
        EXPECT_EQ(s.gauge.pressureTemperatureCode[0], c.in.pressureTemperatureCode);
        EXPECT_EQ(s.locator[0], c.in.locator);
        EXPECT_EQ(s.dielectric1[0], c.in.dielectric1);
        EXPECT_EQ(s.dielectric2[0], c.in.dielectric2);
        EXPECT_EQ(s.gammaCode[0], c.in.gammaCode);
        EXPECT_EQ(s.resistivityCode[0], c.in.resistivityCode);
        EXPECT_FLOAT_EQ(s.gauge.voltage[0], c.in.voltage * 0.1f);
        const std::optional<float> r = DielectricRatio(c.in.dielectric1, c.in.dielectric2);
        ASSERT_EQ(r.has_value(), c.ratio.has_value());
        if (r) {
            EXPECT_FLOAT_EQ(*r, *c.ratio);
        }
    }
}

// The tables of the instrument: gamma, resistivity and the dielectric ratio
// each through its own; a record without a ratio gets no "Д" value.
TEST(TevoRecords, CalibratedThroughTheInstrumentsTable) {
    DeleteCalibrationSeries();
    KlbRawTemperatureFlag = 0;
    const std::array<uint8_t, 256> table = devsim::DeviceTable({
        devsim::TablePoints(4, {{0, 0}, {1000, 1000}}),  // gamma: code / 10
        devsim::TablePoints(6, {{0, 0}, {1000, 500}}),   // resistivity: code / 20
        devsim::TablePoints(5, {{0, 100}, {10, 200}}),   // dielectric: 10 + ratio
    });
    const size_t count = MakeDeviceTableSeries(ParseDeviceTable(table, kDevReadSuffix), 0);
    devsim::TevoImage image;
    image.samples = {{0, 0, 0, 0, 100, 200, 500, 400, 0},
                     {0, 0, 0, 0, 0, 200, 500, 400, 0},
                     {0, 0, 0, 0, 100, 0, 500, 400, 0}};
    const TevoSamples s = WalkOf(devsim::TevoDump(image));
    const TevoValues v = CalibrateTevo(s, TevoTablesOf(kDevReadSuffix, count));
    EXPECT_EQ(v.gamma, (std::vector<float>{50, 50, 50}));
    EXPECT_EQ(v.resistivity, (std::vector<float>{20, 20, 20}));
    ASSERT_EQ(v.dielectric.size(), 3u);
    EXPECT_FLOAT_EQ(v.dielectric[0], 12);
    EXPECT_TRUE(std::isnan(v.dielectric[1]));
    EXPECT_FLOAT_EQ(v.dielectric[2], 10);
    EXPECT_TRUE(v.gauge.temperature.empty() && v.gauge.pressure.empty());
    DeleteCalibrationSeries();
}

// A further recording's header record gives no point and no time step.
TEST(TevoRecords, FurtherRecordingsAreSkipped) {
    devsim::TevoImage image;
    for (uint16_t k = 0; k < 4; ++k) image.samples.push_back({0, k});
    image.starts = {{2, devsim::StartBytes({2021, 3, 5, 12, 15, 30}), 7}, {4, {}, 8}};
    const TevoSamples s = WalkOf(devsim::TevoDump(image));
    EXPECT_EQ(s.gauge.separators, 2u);
    EXPECT_EQ(s.gauge.temperatureCode, (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(s.gauge.minutes, (std::vector<float>{0, 1 / 60.f, 2 / 60.f, 3 / 60.f}));
}

// Whole records only; the separator test stops at the end (each cut is a
// buffer of its own size).
TEST(TevoRecords, CutDumpsConvertWholeRecordsOnly) {
    devsim::TevoImage image;
    // Records that begin with three 0x11 after their unused byte.
    image.samples.resize(4, {0x111111, 0x1111, 0x1111, 0x1111});
    const std::vector<uint8_t> dump = devsim::TevoDump(image);
    for (size_t cut = 0; cut <= dump.size(); ++cut) {
        const std::vector<uint8_t> d(dump.begin(), dump.begin() + std::ptrdiff_t(cut));
        EXPECT_EQ(WalkOf(d).size(), cut < 22 ? 0 : (cut - 22) / 22) << cut;
    }
}

}  // namespace
