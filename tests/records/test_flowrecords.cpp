// labels: memory
// The flowmeter and noise-meter walks on plain arrays: the values of a
// record's bytes, the running-time total, the headers of further recordings,
// a period of 0, and dumps that end inside a record.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devsim/record_images.h"
#include "records/flowrecords.h"

namespace {

const std::array<uint8_t, 25> kEndless = {0xFF, 0xFF, 0xFF};

RecordClock ClockOf(uint8_t period) {
    const std::array<uint8_t, 8> periods = {period, period, period, period,
                                            period, period, period, period};
    return RecordClock(periods, kEndless, 60);
}

std::vector<uint8_t> Header(size_t bytes) {
    return std::vector<uint8_t>(bytes, 0);
}

TEST(FlowRecords, RecordBytesGiveTheirValues) {
    EXPECT_EQ(devsim::FlowRecord({500, 42, -10}),
              (std::vector<uint8_t>{0x01, 0xF4, 0x00, 0x2A, 0xFF, 0xF6}));
    EXPECT_EQ(
        devsim::NoiseRecord({100, 42, {16, 32, 48, 64}}),
        (std::vector<uint8_t>{0x64, 0x2A, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00}));
    const float none = NAN;
    struct Case {
        const char* what;
        bool noise;
        std::vector<uint8_t> record;
        uint8_t period;
        std::vector<float> values;  // U, locator, then the spinner or the four bands
    };
    const Case cases[] = {
        {"flowmeter", false, {0x01, 0xF4, 0x00, 0x2A, 0xFF, 0xF6}, 10, {5.0f, 42, -60}},
        {"flowmeter, positive count",
         false,
         {0x00, 0x64, 0x01, 0x00, 0x00, 0x0F},
         30,
         {1, 256, 30}},
        {"flowmeter, period 0", false, {0x01, 0xF4, 0x00, 0x2A, 0xFF, 0xF6}, 0, {5.0f, 42, none}},
        {"noise meter",
         true,
         {0x64, 0x2A, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00},
         10,
         {4.0f, 42, 16, 32, 48, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> dump = Header(c.noise ? 40 : 24);
        dump.insert(dump.end(), c.record.begin(), c.record.end());
        RecordClock clock = ClockOf(c.period);
        std::vector<float> got;
        if (c.noise) {
            const NoiseSamples s = WalkNoiseDump(dump, clock);
            ASSERT_EQ(s.size(), 1u);
            got = {s.voltage[0], float(s.locator[0])};
            for (const auto& band : s.bands) got.push_back(band[0]);
        } else {
            const std::array<uint8_t, 8> periods = {c.period};
            const FlowSamples s = WalkFlowmeterDump(dump, periods, clock, 0);
            ASSERT_EQ(s.size(), 1u);
            got = {s.voltage[0], float(s.locator[0]), s.spinner[0]};
        }
        ASSERT_EQ(got.size(), c.values.size());
        for (size_t k = 0; k < got.size(); ++k) {
            if (std::isnan(c.values[k]))
                EXPECT_TRUE(std::isnan(got[k])) << k;
            else
                EXPECT_FLOAT_EQ(got[k], c.values[k]) << k;
        }
    }
}

// Records of 30 s: after records 1 to 4 the time is 0.5 to 2 minutes and
// the total 0, 1, 2, 4; the total goes on from the one given.
TEST(FlowRecords, RunningTimeTotal) {
    const std::array<uint8_t, 8> periods = {30};
    const std::pair<size_t, uint32_t> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 4}};
    for (auto [records, total] : cases) {
        devsim::FlowImage image;
        image.samples.resize(records);
        RecordClock clock(periods, kEndless, 60);
        const FlowSamples s = WalkFlowmeterDump(devsim::FlowDump(image), periods, clock, 0);
        EXPECT_EQ(s.timeTotal, total) << records;
        EXPECT_EQ(clock.Minutes(), 0.5 * double(records));
        EXPECT_EQ(s.minutes.back(), float(0.5 * double(records - 1)));
    }
    devsim::FlowImage one;
    one.samples.resize(1);
    RecordClock clock(periods, kEndless, 60);
    EXPECT_EQ(WalkFlowmeterDump(devsim::FlowDump(one), periods, clock, 10).timeTotal, 10u);
    // A total that would pass the 32-bit range stays at its top.
    RecordClock again(periods, kEndless, 60);
    EXPECT_EQ(WalkFlowmeterDump(devsim::FlowDump(one), periods, again, UINT32_MAX).timeTotal,
              UINT32_MAX);
}

// A further recording's header gives no point and no time step.
TEST(FlowRecords, FurtherRecordingsAreSkipped) {
    devsim::FlowImage flow;
    devsim::NoiseImage noise;
    for (uint16_t k = 0; k < 5; ++k) {
        flow.samples.push_back({uint16_t(100 * k), k, 0});
        noise.samples.push_back({uint8_t(k), k, {}});
    }
    flow.starts = {2};
    noise.starts = {2, 5};
    const std::array<uint8_t, 8> periods = {6};
    RecordClock c1 = ClockOf(6), c2 = ClockOf(6);
    const FlowSamples f = WalkFlowmeterDump(devsim::FlowDump(flow), periods, c1, 0);
    const NoiseSamples n = WalkNoiseDump(devsim::NoiseDump(noise), c2);
    EXPECT_EQ(f.separators, 1u);
    EXPECT_EQ(n.separators, 2u);
    EXPECT_EQ(f.locator, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(n.locator, (std::vector<uint16_t>{0, 1, 2, 3, 4}));
    const std::vector<float> minutes = {0, 0.1f, 0.2f, float(0.3), 0.4f};
    EXPECT_EQ(f.minutes, minutes);
    EXPECT_EQ(n.minutes, minutes);
}

// Whole records only: a dump cut anywhere converts the records before the
// cut, and a separator test never reads past the end (each cut is a buffer
// of its own size, so a read past it is a fault under the address sanitizer).
TEST(FlowRecords, CutDumpsConvertWholeRecordsOnly) {
    devsim::FlowImage flow;
    devsim::NoiseImage noise;
    // Three of every four flowmeter records begin with 0x11 and every noise
    // record with six 0x11: one byte short of a separator each, so the tests
    // at the end read as far as they can.
    for (int k = 0; k < 6; ++k)
        flow.samples.push_back({uint16_t(k % 4 == 3 ? 0x1200 : 0x1100), 0x1111, 0x1111});
    noise.samples.resize(6, {0x11, 0x1111, {0x1111, 0x1211, 0x1111, 0x1111}});
    const std::vector<uint8_t> fd = devsim::FlowDump(flow), nd = devsim::NoiseDump(noise);
    const std::array<uint8_t, 8> periods = {1};
    for (size_t cut = 0; cut <= fd.size(); ++cut) {
        const std::vector<uint8_t> d(fd.begin(), fd.begin() + std::ptrdiff_t(cut));
        RecordClock clock = ClockOf(1);
        EXPECT_EQ(WalkFlowmeterDump(d, periods, clock, 0).size(), cut < 24 ? 0 : (cut - 24) / 6)
            << cut;
    }
    for (size_t cut = 0; cut <= nd.size(); ++cut) {
        const std::vector<uint8_t> d(nd.begin(), nd.begin() + std::ptrdiff_t(cut));
        RecordClock clock = ClockOf(1);
        EXPECT_EQ(WalkNoiseDump(d, clock).size(), cut < 40 ? 0 : (cut - 40) / 11) << cut;
    }
}

}  // namespace
