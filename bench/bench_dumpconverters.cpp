// Walking a full 2,162,688-byte memory dump of each pressure-temperature
// tool into runs of decoded samples: one start header every 4096 records.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/devlink/dump_fixture.h"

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
    size_t samples = 0;
    for (auto _ : state) {
        auto runs = ParseDump(f, d.data(), d.size(), {});
        samples = 0;
        for (const DumpRun& r : runs) samples += r.samples.size();
        benchmark::DoNotOptimize(runs);
    }
    state.counters["samples"] = double(samples);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.size()));
}

}  // namespace

// 0 ЛОФ3-С, 1 ЛОФ3-Т, 2 КЕБ6, 3 КЕБ7.
BENCHMARK(BM_ParseDump)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
