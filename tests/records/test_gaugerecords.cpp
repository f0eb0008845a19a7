// The gauge record walk and its time axis on plain arrays: the codes of each
// layout, the schedule's intervals, skipped records and start dates,
// separators and the blocks after them, the ends of the dump, and the
// calibrated values through tables read from an instrument's table.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/devicetable.h"
#include "base/globals.h"
#include "common/support.h"
#include "devsim/record_images.h"
#include "records/gaugerecords.h"

namespace {

using devsim::GaugeImage;
using devsim::GaugeLayout;
using devsim::GaugeSample;

const Instrument& Model(const char* name) {
    return *FindInstrument(name);
}

GaugeLayout LayoutOf(const Instrument& m) {
    switch (m.gauge->layout) {
        case ::GaugeLayout::Keb:
            return GaugeLayout::Keb;
        case ::GaugeLayout::Donk:
            return GaugeLayout::Donk;
        case ::GaugeLayout::Goz:
            return GaugeLayout::Goz;
    }
    return GaugeLayout::Keb;
}

// Counts as the instrument stores them: eight u24 little-endian.
std::array<uint8_t, 25> Counts(std::initializer_list<uint32_t> counts) {
    std::array<uint8_t, 25> c{};
    size_t i = 0;
    for (uint32_t n : counts) {
        c[3 * i] = uint8_t(n), c[3 * i + 1] = uint8_t(n >> 8), c[3 * i + 2] = uint8_t(n >> 16);
        ++i;
    }
    return c;
}

struct Walk {
    GaugeSamples samples;
    uint8_t interval;
};

Walk WalkOf(const Instrument& model, const std::vector<uint8_t>& dump,
            std::array<uint8_t, 8> periods = {1, 1, 1, 1, 1, 1, 1, 1},
            std::array<uint8_t, 25> counts = Counts({0xFFFFFF})) {
    RecordClock clock(periods, counts, model.gauge->periodTenths ? 600 : 60);
    const uint32_t size = uint32_t(devsim::GaugeRecordBytes(LayoutOf(model)));
    GaugeSamples s = WalkGaugeDump(dump, size, model, clock);
    return {std::move(s), clock.Interval()};
}

GaugeImage ImageOf(const Instrument& model, std::vector<GaugeSample> samples) {
    GaugeImage image;
    image.layout = LayoutOf(model);
    image.number = 42;
    image.numberOffset = model.numberOffset;
    image.headerExtra = model.headerExtra;
    image.samples = std::move(samples);
    return image;
}

TEST(GaugeRecords, EachLayoutGivesItsCodes) {
    // The КЕБ4 record 01 02 03 0A 0B 0C 0D 64.
    const GaugeSample keb{66051, 2571, 3085, 100, 0};
    EXPECT_EQ(devsim::GaugeRecord(GaugeLayout::Keb, keb),
              (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x64}));
    EXPECT_EQ(devsim::GaugeRecord(GaugeLayout::Goz, {0, 0x1234, 0, 0x32, 0}),
              (std::vector<uint8_t>{0x32, 0x12, 0x34}));
    struct Case {
        const char* model;
        GaugeSample in;
        float volts;
    };
    const Case cases[] = {
        {"КЕБ4", keb, 10.0f},
        {"КЕБ3", keb, 4.0f},
        {"КЕБ", keb, 4.0f},
        {"КЕБ3-150", keb, 4.0f},
        {"ЛОФ-И2", keb, 10.0f},
        {"ДОНК", {66051, 2571, 3085, 100, 0x0102}, 4.0f},
        {"ДОНК-5", {66051, 2571, 3085, 100, 0x0102}, 10.0f},
        {"ДОНК-3", {66051, 2571, 3085, 100, 0x0102}, 10.0f},
        {"ГОЗ", {0, 4660, 0, 0x32, 0}, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const Instrument& model = Model(c.model);
        const Walk w = WalkOf(model, devsim::GaugeDump(ImageOf(model, {c.in, c.in})));
        ASSERT_EQ(w.samples.size(), 2u);
        EXPECT_FLOAT_EQ(w.samples.voltage[1], c.volts);
        EXPECT_EQ(w.samples.temperatureCode[1], c.in.temperatureCode);
        if (model.gauge->layout == ::GaugeLayout::Goz) {
            EXPECT_TRUE(w.samples.pressureCode.empty());
            continue;
        }
        EXPECT_EQ(w.samples.pressureCode[1], c.in.pressureCode);
        EXPECT_EQ(w.samples.pressureTemperatureCode[1], c.in.pressureTemperatureCode);
        if (model.gauge->layout == ::GaugeLayout::Donk)
            EXPECT_EQ(w.samples.locator[1], 0x0102);
        else
            EXPECT_TRUE(w.samples.locator.empty());
    }
}

// Every model of the gauge walk begins at its first record: after the
// header record and the bytes its memory keeps before the records.
TEST(GaugeRecords, EachModelsWalkBeginsAtItsFirstRecord) {
    const std::pair<const char*, uint32_t> firsts[] = {
        {"КЕБ", 8},    {"КЕБ3", 8},  {"КЕБ4", 8},    {"КЕБ3-150", 16}, {"ЛОФ", 8}, {"ЛОФ-И", 8},
        {"ЛОФ-И2", 8}, {"ДОНК", 10}, {"ДОНК-5", 10}, {"ДОНК-3", 20},   {"ГОЗ", 6},
    };
    std::set<std::string> walked, listed;
    for (const Instrument& m : Instruments())
        if (m.walk == RecordWalk::Gauge) walked.emplace(m.name);
    for (auto [name, first] : firsts) {
        SCOPED_TRACE(name);
        listed.emplace(name);
        const Instrument& model = Model(name);
        std::vector<GaugeSample> samples;
        for (uint16_t k = 0; k < 3; ++k)
            samples.push_back({70000u + k, uint16_t(1200 + k), 1300, 90, 5});
        const Walk w = WalkOf(model, devsim::GaugeDump(ImageOf(model, samples)));
        ASSERT_EQ(w.samples.size(), 3u);
        EXPECT_EQ(w.samples.offsets[0], first);
        EXPECT_EQ(w.samples.temperatureCode, (std::vector<uint16_t>{1200, 1201, 1202}));
        EXPECT_EQ(w.samples.separators, 0u);
    }
    EXPECT_EQ(listed, walked);
}

// ГОЗ's header is no measurement, whatever its first five bytes hold: a
// dump whose number differs from every record's bytes gives exactly its
// records, in their time. The dumps are written out byte by byte; the
// simulator's ГОЗ lays its memory out the same.
TEST(GaugeRecords, GozHeaderGivesNoPoint) {
    const Instrument& goz = Model("ГОЗ");
    // Three records (voltage, temperature code) and the last one, never converted.
    const std::vector<uint8_t> records = {0x78, 0x05, 0xDC, 0x6E, 0x05, 0xE6,
                                          0x64, 0x05, 0xF0, 0x00, 0x00, 0x00};
    const std::pair<const char*, std::vector<uint8_t>> headers[] = {
        {"the instrument's header", {0x11, 0x11, 0x11, 0x11, 0x11, 0xA7}},
        {"the identification text", {'G', 'O', 'Z', 'V', '1', 0xA7}},
        {"zeros", {0, 0, 0, 0, 0, 0xA7}},
    };
    for (const auto& [what, header] : headers) {
        SCOPED_TRACE(what);
        std::vector<uint8_t> dump = header;
        dump.insert(dump.end(), records.begin(), records.end());
        const Walk w = WalkOf(goz, dump, {5, 5, 5, 5, 5, 5, 5, 5});
        EXPECT_EQ(w.samples.separators, 0u);
        EXPECT_EQ(w.samples.temperatureCode, (std::vector<uint16_t>{0x05DC, 0x05E6, 0x05F0}));
        EXPECT_EQ(w.samples.voltage, (std::vector<float>{12.0f, 11.0f, 10.0f}));
        EXPECT_EQ(w.samples.minutes, (std::vector<float>{0, float(0.5 / 60), float(1.0 / 60)}));
    }
    GaugeImage image =
        ImageOf(goz, {{0, 0x05DC, 0, 120, 0}, {0, 0x05E6, 0, 110, 0}, {0, 0x05F0, 0, 100, 0}});
    image.head = devsim::GozHeader(0xA7);
    std::vector<uint8_t> simulated = headers[0].second;
    simulated.insert(simulated.end(), records.begin(), records.end());
    EXPECT_EQ(devsim::GaugeDump(image), simulated);
}

TEST(GaugeRecords, ScheduleGivesEachRecordItsTime) {
    const Instrument& keb = Model("КЕБ4");
    const std::vector<uint8_t> seven = devsim::GaugeDump(ImageOf(keb, std::vector<GaugeSample>(7)));
    // Counts 3 and 2, periods 10 and 20 s.
    const Walk w = WalkOf(keb, seven, {10, 20, 30}, Counts({3, 2}));
    const std::vector<float> seconds = {0, 10, 20, 30, 50, 70, 90};
    ASSERT_EQ(w.samples.size(), seconds.size());
    for (size_t k = 0; k < seconds.size(); ++k)
        EXPECT_EQ(w.samples.minutes[k], float(seconds[k] / 60.0)) << k;
    EXPECT_EQ(w.interval, 2);

    // Records past the last of the eight intervals stay in it.
    const Walk past = WalkOf(keb, devsim::GaugeDump(ImageOf(keb, std::vector<GaugeSample>(12))),
                             {1, 1, 1, 1, 1, 1, 1, 9}, Counts({0}));
    EXPECT_EQ(past.interval, 7);
    // Every record opens the next interval: records 0..5 at 0..5 s in
    // intervals 1..6, then 9 s apart in interval 7 from record 6 on.
    EXPECT_EQ(past.samples.minutes[11], float((6 + 9 * 5) / 60.0));

    // ГОЗ counts its periods in tenths of a second.
    const Instrument& goz = Model("ГОЗ");
    const Walk tenths =
        WalkOf(goz, devsim::GaugeDump(ImageOf(goz, std::vector<GaugeSample>(3))), {5});
    EXPECT_EQ(tenths.samples.minutes[2], float(1.0 / 60.0));
}

TEST(GaugeRecords, SkippedRecordsMoveTheScheduleAndTheStart) {
    const std::array<uint8_t, 8> periods = {10, 20};
    const std::array<uint8_t, 25> counts = Counts({3, 2});
    const long double S = 29000000.25L;
    for (long double start : {0.0L, S}) {
        RecordClock clock(periods, counts, 60);
        const long double first = clock.SkipRecords(4, start);
        if (start == 0)
            EXPECT_EQ(first, 0.0L);
        else
            EXPECT_EQ(first, S + 50.0L / 60);
        // The dump's first record is the second of interval 1, at 0; its third
        // opens interval 2.
        const Instrument& keb = Model("КЕБ4");
        const GaugeSamples s = WalkGaugeDump(
            devsim::GaugeDump(ImageOf(keb, std::vector<GaugeSample>(3))), 8, keb, clock);
        EXPECT_EQ(s.minutes, (std::vector<float>{0, float(20 / 60.0), float(40 / 60.0)}));
        EXPECT_EQ(clock.Interval(), 2);
    }
}

// A separator record and the model's block after it give no point and no
// time step, for every gauge.
TEST(GaugeRecords, SeparatorsAndTheBlocksAfterThemAreSkipped) {
    const std::pair<const char*, size_t> skips[] = {
        {"ЛОФ-И", 336}, {"ЛОФ-И2", 344}, {"КЕБ3-150", 8}, {"ДОНК", 10}, {"ДОНК-5", 10},
        {"ДОНК-3", 20}, {"КЕБ3", 0},     {"КЕБ4", 0},     {"ГОЗ", 0},
    };
    for (auto [name, skip] : skips) {
        SCOPED_TRACE(name);
        const Instrument& model = Model(name);
        std::vector<GaugeSample> samples;
        for (uint16_t k = 0; k < 5; ++k)
            samples.push_back({k * 1000u + 1, uint16_t(k + 1), 7, 50, 3});
        GaugeImage image = ImageOf(model, samples);
        image.separators = {{2, skip}};
        const Walk w = WalkOf(model, devsim::GaugeDump(image));
        ASSERT_EQ(w.samples.size(), 5u);
        EXPECT_EQ(w.samples.separators, 1u);
        for (size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(w.samples.temperatureCode[k], k + 1) << k;
            EXPECT_EQ(w.samples.minutes[k],
                      float(double(k) / (model.gauge->periodTenths ? 600 : 60)));
        }
    }
}

TEST(GaugeRecords, SeparatorTestsStopAtTheEndOfTheDump) {
    // r[0] = r[8] = 0x11 and r[7] = r[15]: a separator only while r[15] is
    // in the dump; r[0] = r[10] = 0x11 only while r[10] is.
    std::vector<uint8_t> d(16, 0);
    d[0] = d[8] = 0x11;
    EXPECT_TRUE(IsGaugeSeparator(d, 0, 8));
    EXPECT_FALSE(IsGaugeSeparator(std::span(d).first(15), 0, 8));
    std::vector<uint8_t> e(11, 0);
    e[0] = e[10] = 0x11;
    EXPECT_TRUE(IsGaugeSeparator(e, 0, 8));
    EXPECT_FALSE(IsGaugeSeparator(std::span(e).first(10), 0, 8));
    std::vector<uint8_t> run(7, 0x11);
    run.push_back(0);
    EXPECT_TRUE(IsGaugeSeparator(run, 0, 8));
}

TEST(GaugeRecords, ShortDumpsAndNoRecordSizeConvertNothing) {
    const Instrument& keb = Model("КЕБ4");
    RecordClock clock({}, {}, 60);
    const std::vector<uint8_t> two(16, 1);  // the header and one record
    EXPECT_EQ(WalkGaugeDump(two, 8, keb, clock).size(), 0u);
    EXPECT_EQ(WalkGaugeDump(std::vector<uint8_t>(5, 1), 8, keb, clock).size(), 0u);
    EXPECT_EQ(WalkGaugeDump(std::vector<uint8_t>(64, 1), 0, keb, clock).size(), 0u);
    EXPECT_EQ(WalkGaugeDump(std::vector<uint8_t>(24, 1), 8, keb, clock).size(), 1u);
}

// A full memory of КЕБ4 at one record a second: record k lies at k/60
// minutes, the last one included.
TEST(GaugeRecords, FullMemoryKeepsItsTime) {
    const Instrument& keb = Model("КЕБ4");
    std::vector<uint8_t> dump(2162688, 0x22);
    const Walk w = WalkOf(keb, dump);
    ASSERT_EQ(w.samples.size(), 2162688u / 8 - 2);
    size_t wrong = 0;
    for (size_t k = 0; k < w.samples.size(); ++k)
        wrong += w.samples.minutes[k] != float(double(k) / 60.0);
    EXPECT_EQ(wrong, 0u);
}

TEST(GaugeRecords, CalibratedValuesThroughTheInstrumentsTable) {
    // Temperature: code 1000 → 10 °C, 3000 → 30 °C; the pressure sensor's
    // temperature the same; pressure tables at 10 and 30 °C.
    auto tableWith = [](bool raw) {
        std::vector<std::vector<uint8_t>> records = {
            devsim::TablePoints(1, {{1000, 100}, {3000, 300}}),
            devsim::TablePoints(3, {{1000, 100}, {3000, 300}}),
        };
        if (raw) records.push_back(devsim::TableRawKeys());
        records.push_back(devsim::TablePressure(raw ? 3000 : 300, 0, 100, {200000, 300000}));
        records.push_back(devsim::TablePressure(raw ? 1000 : 100, 0, 50, {200000, 300000}));
        std::array<uint8_t, 256> t{};
        size_t at = 0;
        for (const auto& r : records)
            for (uint8_t b : r) t[at++] = b;
        return t;
    };
    const Instrument& keb = Model("КЕБ4");
    const std::vector<GaugeSample> in = {
        {300000, 2000, 2000, 100, 0},  // 20 °C: between the tables
        {300000, 2000, 3000, 100, 0},  // 30 °C: the upper table
        {100000, 2000, 2000, 100, 0},  // below both tables' codes: negative
    };
    const Walk w = WalkOf(keb, devsim::GaugeDump(ImageOf(keb, in)));
    testsupport::Restore<std::string> keepOptions(CommandLineOptions);
    for (bool raw : {false, true}) {
        for (const char* options : {"", "/all"}) {
            SCOPED_TRACE(std::string(raw ? "raw keys " : "degrees ") + options);
            CommandLineOptions = options;
            DeleteCalibrationSeries();
            KlbRawTemperatureFlag = 0;
            const size_t count =
                MakeDeviceTableSeries(ParseDeviceTable(tableWith(raw), kDevReadSuffix), 0);
            SortPressureTables(count);
            const GaugeValues v = CalibrateGauge(w.samples, GaugeTablesOf(kDevReadSuffix, count));
            EXPECT_EQ(v.temperature, (std::vector<float>{20, 20, 20}));
            EXPECT_EQ(v.pressureTemperature, (std::vector<float>{20, 30, 20}));
            ASSERT_EQ(v.pressure.size(), 3u);
            EXPECT_FLOAT_EQ(v.pressure[0], 75);
            EXPECT_FLOAT_EQ(v.pressure[1], 100);
            EXPECT_FLOAT_EQ(v.pressure[2], *options ? -75.0f : 0.0f);
        }
    }

    // No tables: the raw codes stay, nothing is calibrated.
    DeleteCalibrationSeries();
    const GaugeValues none = CalibrateGauge(w.samples, GaugeTablesOf(kDevReadSuffix, 0));
    EXPECT_TRUE(none.temperature.empty() && none.pressureTemperature.empty() &&
                none.pressure.empty());
}

}  // namespace
