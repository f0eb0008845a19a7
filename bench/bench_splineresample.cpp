// One call of each probe resampler (a full ФЕЛ-А memory holds about 234,000
// half-samples, so a call has to stay well under 2 µs).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "records/splineresample.h"

namespace {

template <void (*Resample)(float*, float*), size_t Inputs>
void BM_Resample(benchmark::State& state) {
    std::array<float, 16> source{};
    for (size_t i = 0; i < Inputs; ++i) source[i] = float(8000 * std::exp(-0.3 * double(i)) - 50);
    std::array<float, 16> in{};
    std::array<float, 100> out{};
    for (auto _ : state) {
        in = source;  // the resampler overwrites its inputs
        Resample(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Resample<SplineResample8To50, 8>)->Name("SplineResample8To50");
BENCHMARK(BM_Resample<SplineResample8To50Z, 8>)->Name("SplineResample8To50Z");
BENCHMARK(BM_Resample<SplineResample16To100, 16>)->Name("SplineResample16To100");
BENCHMARK(BM_Resample<SplineResample15To100, 15>)->Name("SplineResample15To100");

}  // namespace

BENCHMARK_MAIN();
