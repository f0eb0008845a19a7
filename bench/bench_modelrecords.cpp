// Full 2,162,688-byte memories of ТЕВО-42, ДОНК-5.2, the flowmeter and
// ПЕЛ-32 with "/all": the walk into plain arrays and the calibrated values
// through the instrument's table (and, for ТЕВО-42, the sixteen curves of
// "Данные" filled), each under 250 ms on one core. ДОНК-5.2 also with a
// memory full of stuffing bytes, which are dropped in one pass.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/devicetable.h"
#include "base/globals.h"
#include "devsim/record_images.h"
#include "records/curvefill.h"
#include "records/donk52records.h"
#include "records/flowrecords.h"
#include "records/gammarecords.h"
#include "records/tevorecords.h"

namespace {

// Every benchmark here sizes its input from this. It is exactly 98,304 records of 22 bytes, while
// the 6-byte and 5-byte records are counted after taking off a few bytes first.
constexpr size_t kMemory = 2162688;

const std::array<uint8_t, 8> kOneSecond = {1, 1, 1, 1, 1, 1, 1, 1};
// Only the first three bytes are given; aggregate initialization sets the other 22 to zero.
const std::array<uint8_t, 25> kEndless = {0xFF, 0xFF, 0xFF};

// The one calibration table behind all the conversions: MakeTables parses it into series, and the
// ДОНК-5.2 recording also carries it as its own calibration. The points of each point table lie on
// a straight line, 1000 with 100 and 3000 with 300 for instance.
std::array<uint8_t, 256> Table() {
    return devsim::DeviceTable({
        devsim::TablePoints(1, {{1000, 100}, {2000, 200}, {3000, 300}}),
        devsim::TablePoints(3, {{1000, 100}, {2000, 200}, {3000, 300}}),
        devsim::TablePressure(100, 0, 100, {200000, 240000, 280000, 320000}),
        devsim::TablePressure(200, 0, 99, {200000, 240000, 280000, 320000}),
        devsim::TablePoints(4, {{0, 0}, {1000, 1000}}),
        devsim::TablePoints(5, {{0, 0}, {10, 100}}),
        devsim::TablePoints(6, {{0, 0}, {1000, 500}}),
    });
}

// Rebuilds the calibration series from scratch. It runs inside the timed loops, so parsing and
// sorting count towards the result. The old series go first because the new ones are made under
// the same suffix. The returned count is what TevoTablesOf and GaugeTablesOf need to find the
// tables.
size_t MakeTables() {
    DeleteCalibrationSeries();
    // A global, so it is set on every call and does not depend on what ran before.
    KlbRawTemperatureFlag = 0;
    const size_t count = MakeDeviceTableSeries(ParseDeviceTable(Table(), kDevReadSuffix), 0);
    SortPressureTables(count);
    return count;
}

// The period is in radians, so a full cycle takes 2π times as many samples: 3600 gives about
// 22,619. The result stays within -1 to 1, and callers keep the offset larger than the amplitude
// wherever they cast to an unsigned type, as in 250000 ± 40000.
double Wave(size_t k, double period) {
    return std::sin(double(k) / period);
}

// Takes the records of one iteration, not a sum: the invariant rate multiplies by the iteration
// count itself. 98,303 records at 100 ms an iteration show as about 983,000 a second.
void Report(benchmark::State& state, size_t records) {
    state.counters["records"] = double(records);
    state.counters["records/s"] =
        benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TevoFullMemory(benchmark::State& state) {
    CommandLineOptions = "/all";
    devsim::TevoImage image;
    // One record fewer than would fill the memory: 98,304 - 1 = 98,303 samples.
    for (size_t k = 0; k < kMemory / 22 - 1; ++k)
        image.samples.push_back(
            {uint32_t(250000 + 40000 * Wave(k, 3600)), uint16_t(2000 + 600 * Wave(k, 7000)),
             uint16_t(2000 + 600 * Wave(k, 7100)), int16_t(100 * Wave(k, 30)),
             uint32_t(5000 + 100 * Wave(k, 90)), uint32_t(9000 + 100 * Wave(k, 80)),
             uint32_t(500 + 200 * Wave(k, 60)), uint16_t(700 + 50 * Wave(k, 50)), 120});
    const std::vector<uint8_t> dump = devsim::TevoDump(image);
    // Made once and refilled by every iteration, so creating the series is not timed. The pointers
    // are owned here and released after the loop.
    std::vector<DATAFLOAT*> curves;
    for (int k = 0; k < 16; ++k)
        curves.push_back(
            new_DATAFLOAT("C" + std::to_string(k) + "&DATADEVVISbench", 1024, nullptr));
    size_t records = 0;
    for (auto _ : state) {
        const size_t count = MakeTables();
        // A new clock for each pass, so that every iteration starts from the same state.
        RecordClock clock(kOneSecond, kEndless, 60);
        const TevoSamples s = WalkTevoDump(dump, clock, [](size_t) {});
        const TevoValues v = CalibrateTevo(s, TevoTablesOf(kDevReadSuffix, count));
        // The sixteen curves of "Данные" with "/all".
        const std::span<const float> m(s.gauge.minutes);
        const GaugeSamples& g = s.gauge;
        // The accessors borrow from s and v, which live for one iteration, and are called with
        // indices into the minutes, so every array read here must be as long as that one.
        FillCurve(*curves[0], m, [&](size_t k) { return g.minutes[k]; });
        FillCurve(*curves[1], m, [&](size_t k) { return s.locator[k]; });
        FillCurve(*curves[2], m, [&](size_t k) { return g.temperatureCode[k]; });
        FillCurve(*curves[3], m, [&](size_t k) { return g.pressureTemperatureCode[k]; });
        FillCurve(*curves[4], m, [&](size_t k) { return g.pressureCode[k]; });
        FillCurve(*curves[5], m, [&](size_t k) { return v.gauge.pressureTemperature[k]; });
        FillCurve(*curves[6], m, [&](size_t k) { return v.gauge.temperature[k]; });
        FillCurve(*curves[7], m, [&](size_t k) { return v.gauge.pressure[k]; });
        FillCurve(*curves[8], m, [&](size_t k) { return g.voltage[k]; });
        FillCurve(*curves[9], m, [&](size_t k) { return s.dielectric1[k]; });
        FillCurve(*curves[10], m, [&](size_t k) { return s.dielectric2[k]; });
        FillCurve(*curves[11], m, [&](size_t k) { return v.dielectric[k]; });
        FillCurve(*curves[12], m, [&](size_t k) { return s.gammaCode[k]; });
        FillCurve(*curves[13], m, [&](size_t k) { return v.gamma[k]; });
        FillCurve(*curves[14], m, [&](size_t k) { return s.resistivityCode[k]; });
        FillCurve(*curves[15], m, [&](size_t k) { return v.resistivity[k]; });
        benchmark::DoNotOptimize(curves.data());
        records = s.size();
    }
    Report(state, records);
    for (DATAFLOAT* c : curves) delete_DATAFLOAT(c);
    // MakeTables deletes only what an earlier call left, so the last iteration's series are
    // removed here.
    DeleteCalibrationSeries();
}

// Pressure and temperature every second, the locator every 2 s, the voltage
// every 10 s: 8.1 bytes a second, 3000 s intervals. state.range(0) 1: every
// second's pressure and temperature are seven 0xFF, so the memory holds a
// stuffing byte every 9 or 10 bytes.
void BM_Donk52FullMemory(benchmark::State& state) {
    CommandLineOptions = "/all";
    devsim::Donk52Recording r;
    // A second takes 3 + 2 + 2 bytes of pressure and temperatures, half of a 2-byte locator value
    // and a tenth of a voltage byte: 7 + 1 + 0.1 = 8.1.
    r.schedule.fill({3000, 1, 1, 2, 10});
    r.calibration = Table();
    const bool stuffed = state.range(0) != 0;
    r.signal = [stuffed](uint32_t k) {
        if (stuffed) return devsim::GaugeSample{0xFFFFFF, 0xFFFF, 0xFFFF, 120, 300};
        return devsim::GaugeSample{
            uint32_t(250000 + 40000 * Wave(k, 3600)), uint16_t(2000 + 600 * Wave(k, 7000)),
            uint16_t(2000 + 600 * Wave(k, 7100)), 120, uint16_t(300 + 100 * Wave(k, 30))};
    };
    std::vector<uint8_t> dump;
    // Whole copies of the recording are appended until the memory is full; the resize below then
    // cuts the last one, possibly in the middle of a record.
    while (dump.size() < kMemory) {
        const std::vector<uint8_t> one = devsim::Donk52Dump({r});
        dump.insert(dump.end(), one.begin(), one.end());
    }
    dump.resize(kMemory);
    const std::array<uint8_t, 56> schedule = devsim::Donk52ScheduleBytes(r.schedule);
    size_t seconds = 0, stuffing = 0;
    for (auto _ : state) {
        const size_t count = MakeTables();
        const Donk52Samples s = WalkDonk52Dump(dump, schedule, {});
        const GaugeValues v = CalibrateDonk52(s, GaugeTablesOf(kDevReadSuffix, count));
        benchmark::DoNotOptimize(v.pressure.data());
        // Pressure and temperature come every second, so the number of minutes values is the
        // number of seconds recorded.
        seconds = s.minutes.size();
        stuffing = s.stuffing;
    }
    Report(state, seconds);
    state.counters["stuffing"] = double(stuffing);
    DeleteCalibrationSeries();
}

void BM_FlowmeterFullMemory(benchmark::State& state) {
    devsim::FlowImage image;
    // (2,162,688 - 24) / 6 = 360,444 records. Nothing is calibrated in this benchmark, so it makes
    // no tables.
    for (size_t k = 0; k < (kMemory - 24) / 6; ++k)
        image.samples.push_back({uint16_t(1200 + 10 * Wave(k, 5000)),
                                 uint16_t(300 + 100 * Wave(k, 30)), int16_t(50 * Wave(k, 200))});
    const std::vector<uint8_t> dump = devsim::FlowDump(image);
    size_t records = 0;
    for (auto _ : state) {
        RecordClock clock(kOneSecond, kEndless, 60);
        const FlowSamples s = WalkFlowmeterDump(dump, kOneSecond, clock, 0, [](size_t) {});
        benchmark::DoNotOptimize(s.spinner.data());
        records = s.size();
    }
    Report(state, records);
}

void BM_GammaFullMemory(benchmark::State& state) {
    devsim::GammaImage image;
    // (2,162,688 - 10) / 5 rounds down to 432,535 records.
    for (size_t k = 0; k < (kMemory - 10) / 5; ++k)
        image.samples.push_back({uint32_t(500 + 200 * Wave(k, 60)), 120});
    const std::vector<uint8_t> dump = devsim::GammaDump(image);
    // Gamma in intervals 0, 2 and 4 of 100,000 records each.
    const GammaSchedule schedule = GammaScheduleOf(devsim::GammaCountBlock(
        {100000, 100000, 100000, 100000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0x15));
    size_t records = 0;
    for (auto _ : state) {
        MakeTables();
        // The schedule's mask 0x15 is 10101 in binary, which picks intervals 0, 2 and 4.
        const GammaSamples s = WalkGammaDump(dump, 5, false, schedule, [](size_t) {});
        // Looked up anew after each MakeTables, which has replaced the series. The table is found
        // by name, so the count is not needed.
        const CalibrationPoints table = CalibrationPointsOf("ГК" + std::string(kDevReadSuffix));
        std::vector<float> gamma(s.size());
        // A code that yields no value becomes 0, which keeps one gamma value for each record.
        for (size_t k = 0; k < s.size(); ++k)
            gamma[k] = ConvertByCalibration(table, float(s.code[k])).value_or(0);
        benchmark::DoNotOptimize(gamma.data());
        records = s.size();
    }
    Report(state, records);
    DeleteCalibrationSeries();
}

// No iteration count is fixed, so the library may call a benchmark function several times while it
// looks for one. Each function must therefore set up and clean up completely on its own.
BENCHMARK(BM_TevoFullMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Donk52FullMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowmeterFullMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaFullMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
