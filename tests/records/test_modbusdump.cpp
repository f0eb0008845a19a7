// The dump walk of the pressure-temperature tools: runs, time axis, fields,
// record bounds and cut-off dumps.

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "dump_fixture.h"

using namespace dumptest;

namespace {

const char* Name(DumpFamily f) {
    switch (f) {
        case DumpFamily::Lof3S:
            return "Lof3S";
        case DumpFamily::Lof3T:
            return "Lof3T";
        case DumpFamily::Keb6:
            return "Keb6";
        default:
            return "Keb7";
    }
}

// Interval 0: three samples 10 s apart; interval 1: 60 s for a long time.
Header TenThenSixty(uint16_t device, uint32_t runTime = 0) {
    Header h;
    h.device = device;
    h.periods[0] = 10, h.counts[0] = 3;
    h.periods[1] = 60, h.counts[1] = 1000;
    h.runTime = runTime;
    h.bcd[0] = 0x05, h.bcd[1] = 0x30, h.bcd[2] = 0x12, h.bcd[3] = 0x15, h.bcd[4] = 0x06,
    h.bcd[5] = 0x23;
    return h;
}

void ExpectSample(DumpFamily f, const DumpSample& s, const Record& r, float x) {
    EXPECT_NEAR(s.x, x, 1e-5f);
    EXPECT_EQ(s.pressureCode, r.pressureCode);
    EXPECT_EQ(s.pressureTemperatureCode, r.pressureTemperatureCode);
    EXPECT_FLOAT_EQ(s.voltage, float(r.voltage) * 0.1f);
    EXPECT_FLOAT_EQ(s.pressure, r.pressure);
    if (f != DumpFamily::Lof3S) {
        EXPECT_EQ(s.temperatureCode, r.temperatureCode);
        EXPECT_FLOAT_EQ(s.temperature, r.temperature);
    }
    if (f == DumpFamily::Keb7) {
        EXPECT_EQ(s.locator, r.locator);
    }
}

// Two runs; the second run's last record ends exactly at the dump's end.
std::vector<uint8_t> TwoRuns(DumpFamily f) {
    std::vector<uint8_t> d;
    AppendHeader(d, f, TenThenSixty(17, 1500));
    for (int i = 0; i < 5; ++i) AppendRecord(d, f, Numbered(i));
    AppendHeader(d, f, TenThenSixty(23, 60));
    for (int i = 5; i < 9; ++i) AppendRecord(d, f, Numbered(i));
    return d;
}

const float kRunX[] = {0, 1.0f / 6, 2.0f / 6, 3.0f / 6, 3.0f / 6 + 1, 3.0f / 6 + 2};

}  // namespace

TEST(DumpWalk, RunsCarryEveryRecordOnTheScheduleTimeAxis) {
    for (DumpFamily f : kFamilies) {
        SCOPED_TRACE(Name(f));
        const std::vector<uint8_t> d = TwoRuns(f);
        const auto runs = ParseDump(f, d, {});
        ASSERT_EQ(runs.size(), 2u);
        ASSERT_EQ(runs[0].samples.size(), 5u);
        ASSERT_EQ(runs[1].samples.size(), 4u);  // the record ending at the dump's end too
        for (int i = 0; i < 5; ++i) ExpectSample(f, runs[0].samples[i], Numbered(i), kRunX[i]);
        // The second run starts its first interval afresh.
        for (int i = 0; i < 4; ++i) ExpectSample(f, runs[1].samples[i], Numbered(5 + i), kRunX[i]);
        // ЛОФ3-С keeps the first header's number for every window.
        EXPECT_EQ(runs[0].deviceNumber, 17);
        EXPECT_EQ(runs[1].deviceNumber, f == DumpFamily::Lof3S ? 17 : 23);
        if (f == DumpFamily::Lof3S) {
            EXPECT_FALSE(runs[0].hasRunTime);
        } else {
            // Header run time plus the minutes after the last sample.
            EXPECT_EQ(runs[0].headerRunTime, 1500u);
            EXPECT_EQ(runs[0].runTimeText, "1:01:02");  // 1500 + 2.5
            EXPECT_EQ(runs[1].runTimeText, "0:01:01");  // 60 + 1.5
        }
        if (f == DumpFamily::Lof3S || f == DumpFamily::Lof3T) {
            std::tm tm{};
            tm.tm_sec = 5, tm.tm_min = 30, tm.tm_hour = 12, tm.tm_mday = 15, tm.tm_mon = 5,
            tm.tm_year = 123, tm.tm_isdst = -1;
            EXPECT_EQ(runs[0].startSeconds, static_cast<long double>(std::mktime(&tm)));
        } else {
            EXPECT_EQ(runs[0].startSeconds, 0);
        }
    }
}

TEST(DumpWalk, WithoutDividingTheSecondRunContinuesTheAxis) {
    for (DumpFamily f : kFamilies) {
        SCOPED_TRACE(Name(f));
        const std::vector<uint8_t> d = TwoRuns(f);
        DumpOptions o;
        o.divide = false;
        const auto runs = ParseDump(f, d, o);
        ASSERT_EQ(runs.size(), 1u);
        ASSERT_EQ(runs[0].samples.size(), 9u);
        const float end = 3.0f / 6 + 2;  // after the first run's five samples
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(runs[0].samples[5 + i].x, end + kRunX[i], 1e-5f);
        // And one that does not begin with a start header opens nothing.
        std::vector<uint8_t> late;
        AppendRecord(late, f, Numbered(0));
        late.insert(late.end(), d.begin(), d.end());
        EXPECT_TRUE(ParseDump(f, late, o).empty());
    }
}

TEST(DumpWalk, CutDumpsNeverReadAPartialRecordOrHeader) {
    for (DumpFamily f : kFamilies) {
        SCOPED_TRACE(Name(f));
        const Shape& s = ShapeOf(f);
        const std::vector<uint8_t> d = TwoRuns(f);
        const size_t secondHeader = s.header + 5 * s.record;
        struct Cut {
            size_t length;
            size_t runs, first, second;
        };
        const Cut cuts[] = {
            {d.size() - 1, 2, 5, 3},                 // inside the last record
            {d.size() - s.record + 1, 2, 5, 3},      // one byte of the last record
            {secondHeader + s.header - 1, 1, 5, 0},  // inside the second header
            {secondHeader + s.marker, 1, 5, 0},      // just its marker
            {secondHeader + 3, 1, 5, 0},             // part of its marker
            {s.header - 1, 0, 0, 0},                 // inside the first header
        };
        for (const Cut& c : cuts) {
            SCOPED_TRACE(c.length);
            // A copy of exactly the cut length, so any read past it is caught.
            std::vector<uint8_t> part(d.begin(), d.begin() + long(c.length));
            const auto runs = ParseDump(f, part, {});
            ASSERT_EQ(runs.size(), c.runs);
            if (c.runs > 0) {
                EXPECT_EQ(runs[0].samples.size(), c.first);
            }
            if (c.runs > 1) {
                EXPECT_EQ(runs[1].samples.size(), c.second);
            }
        }
    }
}

TEST(DumpWalk, PeriodBytesAndPressureFloor) {
    struct Case {
        DumpFamily family;
        float secondX;  // minutes
    };
    // Period bytes 0x01 0x2C: the КЕБ tools read the low byte only.
    const Case cases[] = {{DumpFamily::Lof3S, 5.0f},
                          {DumpFamily::Lof3T, 5.0f},
                          {DumpFamily::Keb6, 44.0f / 60},
                          {DumpFamily::Keb7, 44.0f / 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.family));
        std::vector<uint8_t> d;
        Header h;
        h.periods[0] = 0x012C, h.counts[0] = 10;
        AppendHeader(d, c.family, h);
        Record r = Numbered(1);
        r.pressure = -0.5f;
        AppendRecord(d, c.family, r);
        AppendRecord(d, c.family, r);
        for (bool keep : {false, true}) {
            DumpOptions o;
            o.keepNegativePressure = keep;
            const auto runs = ParseDump(c.family, d, o);
            ASSERT_EQ(runs.size(), 1u);
            ASSERT_EQ(runs[0].samples.size(), 2u);
            EXPECT_NEAR(runs[0].samples[1].x, c.secondX, 1e-5f);
            EXPECT_EQ(runs[0].samples[0].pressure, keep ? -0.5f : 0.0f);
        }
    }
}

TEST(DumpWalk, LastIntervalGoesOnWithItsPeriod) {
    const DumpFamily f = DumpFamily::Keb7;
    std::vector<uint8_t> d;
    Header h;
    for (int i = 0; i < 8; ++i) h.periods[i] = uint16_t(6 * (i + 1)), h.counts[i] = 1;
    AppendHeader(d, f, h);
    for (int i = 0; i < 11; ++i) AppendRecord(d, f, Numbered(i));
    const auto runs = ParseDump(f, d, {});
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].samples.size(), 11u);
    // One sample per interval of 6, 12, ..., 48 s, then 48 s on.
    float x = 0;
    for (int i = 0; i < 11; ++i) {
        EXPECT_NEAR(runs[0].samples[i].x, x, 1e-4f) << i;
        x += float(6 * (std::min(i, 7) + 1)) / 60;
    }
}

TEST(DumpWalk, RunTimeText) {
    const std::pair<uint32_t, const char*> cases[] = {{0, "0:00:00"},
                                                      {59, "0:00:59"},
                                                      {60, "0:01:00"},
                                                      {1439, "0:23:59"},
                                                      {1440 * 3 + 65, "3:01:05"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(FormatRunTime(minutes), text);
}
