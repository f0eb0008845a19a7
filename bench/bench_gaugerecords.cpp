// A full 2,162,688-byte КЕБ4 memory (270,336 records at one a second) with
// "/all": the instrument's table read into calibration series, the walk into
// plain arrays, the calibrated values, and the eight curves of the gauge
// viewer filled and sorted; then the whole conversion into a shown viewer.
// Under 250 ms on one core (the conversion into the viewer on two).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>
#include <vector>

#include "base/devicetable.h"
#include "base/globals.h"
#include "gaugememory.h"
#include "offscreen_main.h"
#include "records/convertdevicerecord.h"
#include "records/curvefill.h"
#include "records/gaugerecords.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

namespace {

void BM_Keb4FullMemory(benchmark::State& state) {
    CommandLineOptions = "/all";
    const std::vector<uint8_t> dump = FullKeb4Dump();
    const std::array<uint8_t, 256> table = Keb4Table();
    const Instrument& keb4 = *FindInstrument("КЕБ4");
    const std::array<uint8_t, 8> periods = {1, 1, 1, 1, 1, 1, 1, 1};
    const std::array<uint8_t, 24> counts = {0xFF, 0xFF, 0xFF};
    const char* names[] = {"Время", "TАЦП", "TPАЦП", "PАЦП", "TP", "T", "P", "U"};
    std::vector<DATAFLOAT*> curves;
    for (const char* n : names)
        curves.push_back(new_DATAFLOAT(std::string(n) + "&DATADEVVISbench", 1024, nullptr));
    size_t converted = 0;
    for (auto _ : state) {
        DeleteCalibrationSeries();
        KlbRawTemperatureFlag = 0;
        const size_t count = MakeDeviceTableSeries(ParseDeviceTable(table, kDevReadSuffix), 0);
        SortPressureTables(count);
        RecordClock clock(periods, counts, 60);
        clock.SkipRecords(0, 0);
        const GaugeSamples s = WalkGaugeDump(dump, 8, keb4, clock, [](size_t) {});
        const GaugeValues v = CalibrateGauge(s, GaugeTablesOf(kDevReadSuffix, count));
        const std::span<const float> m(s.minutes);
        FillCurve(*curves[0], m, [&](size_t k) { return s.minutes[k]; });
        FillCurve(*curves[1], m, [&](size_t k) { return s.temperatureCode[k]; });
        FillCurve(*curves[2], m, [&](size_t k) { return s.pressureTemperatureCode[k]; });
        FillCurve(*curves[3], m, [&](size_t k) { return s.pressureCode[k]; });
        FillCurve(*curves[4], m, [&](size_t k) { return v.pressureTemperature[k]; });
        FillCurve(*curves[5], m, [&](size_t k) { return v.temperature[k]; });
        FillCurve(*curves[6], m, [&](size_t k) { return v.pressure[k]; });
        FillCurve(*curves[7], m, [&](size_t k) { return s.voltage[k]; });
        converted = s.size();
        benchmark::DoNotOptimize(curves.data());
    }
    state.counters["records"] = double(converted);
    state.counters["records/s"] =
        benchmark::Counter(double(converted), benchmark::Counter::kIsIterationInvariantRate);
    for (DATAFLOAT* c : curves) delete_DATAFLOAT(c);
    DeleteCalibrationSeries();
}

BENCHMARK(BM_Keb4FullMemory)->Unit(benchmark::kMillisecond);

// The same memory converted as the program converts it: the table into
// calibration series, the walk, the curves of a new "Данные" filled and
// fitted, and the window shown and painted. state.range(0) 1: the walk's
// arrays kept from one conversion to the next, as a caller converting one
// record after another keeps them.
void BM_Keb4ConversionIntoTheViewer(benchmark::State& state) {
    RegisterDeviceDataViewer();
    DeviceModelName = "КЕБ4";
    CommandLineOptions = "/all";
    RecordInHand.RecordTitle = "bench";
    DeviceRecordSize = 8;
    RecordInHand.RecordDump = FullKeb4Dump();
    RecordInHand.RecordDumpLength = uint32_t(RecordInHand.RecordDump.size());
    RecordInHand.RecordPeriodBlock = {1, 1, 1, 1, 1, 1, 1, 1};
    RecordInHand.RecordCountBlock = {0xFF, 0xFF, 0xFF};
    RecordInHand.DeviceCalibrationBlock = Keb4Table();
    RecordInHand.RecordStartMinutes = 0;
    RecordInHand.ModelName = DeviceModelName;
    RecordInHand.RecordSize = DeviceRecordSize;
    ConversionBuffers buffers;
    ConversionOptions options;
    if (state.range(0) != 0) options.buffers = &buffers;
    size_t converted = 0;
    for (auto _ : state) {
        WindowChannel progress;
        RecordViewerWindow* v = ConvertDeviceRecord(RecordInHand, options, progress).viewer;
        state.PauseTiming();
        auto* window = dynamic_cast<TDATADEVVIS*>(v);
        if (!window) {
            state.SkipWithError("no viewer");
            break;
        }
        converted = window->Curve("P")->NumbElements() - 1;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["records"] = double(converted);
    state.counters["records/s"] =
        benchmark::Counter(double(converted), benchmark::Counter::kIsIterationInvariantRate);
    RecordInHand.RecordDump.clear();
}

BENCHMARK(BM_Keb4ConversionIntoTheViewer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
