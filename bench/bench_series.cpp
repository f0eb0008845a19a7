// Series throughput: appending records, and looking values up by index in a
// sorted series (a binary search per lookup).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "grafon/data.h"

namespace {

// A series of float values as the program builds it: 8-byte records and the
// no-value float as the null value.
DATA* NewSeries(const char* name) {
    auto* s = new_DATA(name, 0, nullptr);
    s->SizeOfElement(8);
    const float null = DATA::NoValue();
    s->NullValue(&null);
    return s;
}

void BM_Append10M(benchmark::State& state) {
    const int64_t n = 10'000'000;
    for (auto _ : state) {
        DATA* s = NewSeries("bench&append");
        for (int64_t i = 0; i < n; ++i) {
            const float v = static_cast<float>(i % 1000);
            s->SetData(&v, static_cast<float>(i));
        }
        benchmark::DoNotOptimize(s->NumbElements());
        state.PauseTiming();
        delete_DATA(s);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Append10M)->Unit(benchmark::kMillisecond);

void BM_GetData10MIn1M(benchmark::State& state) {
    const int64_t records = 1'000'000, lookups = 10'000'000;
    DATA* s = NewSeries("bench&lookup");
    for (int64_t i = 1; i <= records; ++i) {
        const float v = static_cast<float>(i);
        s->SetData(&v, static_cast<float>(i) * 0.5f);
    }
    s->Sorting(nullptr);
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(0.5f, records * 0.5f);
    std::vector<float> xs(1 << 16);
    for (float& x : xs) x = dist(gen);
    for (auto _ : state) {
        float sum = 0;
        for (int64_t k = 0; k < lookups; ++k)
            sum += *static_cast<float*>(s->GetData(xs[k & (xs.size() - 1)], 1));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * lookups);
    delete_DATA(s);
}
BENCHMARK(BM_GetData10MIn1M)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
