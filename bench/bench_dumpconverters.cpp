// Walking a full 2,162,688-byte memory dump of each pressure-temperature
// tool into runs of decoded samples: one start header every 4096 records.
// ВЕРОН: the same length of 128-byte items, every record converted through
// a calibration image; the dielectric meter: 540,671 records read through a
// three-point calibration.
//
// The walks themselves take 2-5 ms for every family. Most of what one
// iteration may cost beyond that is the kernel mapping fresh pages: the
// samples of a full dump (about 4 MB) are freed at the end of each
// iteration, and whether glibc gives that memory back to the system (and so
// has to fault it in again next time) depends on which small block happens
// to sit at the top of the heap. With trimming off
// (GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824:
// glibc.malloc.mmap_threshold=1073741824) all four families run in 2-5 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/records/dump_fixture.h"
#include "../tests/records/veron_fixture.h"
#include "records/dielectricdump.h"
#include "records/verondump.h"

using namespace dumptest;

namespace {

constexpr size_t kDumpBytes = 2162688;

std::vector<uint8_t> FullDump(DumpFamily f) {
    const Shape& s = ShapeOf(f);
    std::vector<uint8_t> d;
    d.reserve(kDumpBytes + s.header);
    Header h;
    h.periods[0] = 10, h.counts[0] = 100, h.periods[1] = 60, h.counts[1] = 100000;
    int n = 0;
    while (d.size() + s.record <= kDumpBytes) {
        if (n % 4096 == 0 && d.size() + s.header <= kDumpBytes) AppendHeader(d, f, h);
        if (d.size() + s.record > kDumpBytes) break;
        AppendRecord(d, f, Numbered(n++ % 1000));
    }
    d.resize(kDumpBytes, 0xFF);
    return d;
}

void BM_ParseDump(benchmark::State& state) {
    const DumpFamily f = kFamilies[state.range(0)];
    const std::vector<uint8_t> d = FullDump(f);
    size_t samples = 0, count = 0;
    for (auto _ : state) {
        auto runs = ParseDump(f, d, {});
        samples = 0;
        for (const DumpRun& r : runs) samples += r.samples.size();
        count = runs.size();
        benchmark::DoNotOptimize(runs);
    }
    state.counters["samples"] = double(samples);
    state.counters["runs"] = double(count);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}

std::vector<uint8_t> FullVeronDump() {
    std::vector<uint8_t> d;
    d.reserve(kDumpBytes);
    int n = 0;
    while (d.size() + kVeronItemBytes <= kDumpBytes) {
        if (n % 4096 == 0) {
            verontest::AppendHeader(d, 7);
        } else {
            verontest::Record r = verontest::Numbered(n % 1000);
            r.pressureTemperatureCode = uint16_t(80 + n % 300);
            verontest::AppendRecord(d, r);
        }
        ++n;
    }
    return d;
}

std::vector<uint8_t> FullImage() {
    verontest::Image i = verontest::PressureImage({100, 200, 300});
    i.Tag('A').Point16(0, 0).Point16(100, 1000).Tag('E');
    i.Tag('G').Point16(0, 0).Point16(50, 1000).Tag('E');
    i.Tag('D').PointRatio(10, 1).PointRatio(20, 2).PointRatio(40, 3).Tag('E');
    return i.Bytes();
}

void BM_ParseVeronDump(benchmark::State& state) {
    const std::vector<uint8_t> d = FullVeronDump();
    const std::vector<uint8_t> image = FullImage();
    size_t samples = 0;
    for (auto _ : state) {
        const VeronCalibration c = ParseCalibrationImage(image.data(), image.size());
        VeronDump v = ParseVeronDump(d, c, {});
        samples = 0;
        for (const VeronRun& r : v.runs) samples += r.samples.size();
        benchmark::DoNotOptimize(v);
    }
    state.counters["samples"] = double(samples);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}

void BM_ParseDielectricDump(benchmark::State& state) {
    std::vector<uint8_t> d(kDumpBytes);
    for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(i * 37 + 11);
    const CalibrationPoints calibration = {{1, 10}, {2, 20}, {3, 40}};
    size_t samples = 0;
    for (auto _ : state) {
        auto s = ParseDielectricDump(d, calibration);
        samples = s.size();
        benchmark::DoNotOptimize(s);
    }
    state.counters["samples"] = double(samples);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}

}  // namespace

// 0 ЛОФ3-С, 1 ЛОФ3-Т, 2 КЕБ6, 3 КЕБ7.
BENCHMARK(BM_ParseDump)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseVeronDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDielectricDump)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
