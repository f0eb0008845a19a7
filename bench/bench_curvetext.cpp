// The curve text table of a curve of a million points: written element by
// element with the index column, and read back into the curve (parsed,
// stored and sorted), as the round trip does around the editor.
#include <benchmark/benchmark.h>

#include <cmath>

#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "offscreen_main.h"
#include "viewers/curvetextfile.h"

namespace {

constexpr int kPoints = 1000000;

DATAFLOAT* FilledCurve() {
    static DATAFLOAT* c = [] {
        auto* curve = new_DATAFLOAT("P&bench", kPoints * 8UL + 64, GetHeadObj());
        for (int i = 0; i < kPoints; ++i) {
            const float value = float(100 * std::sin(i * 0.001) + i % 13);
            curve->SetData(&value, float(i / 60.0));
        }
        curve->Sorting(nullptr);
        return curve;
    }();
    return c;
}

TextTable WholeCurve(DATAFLOAT* c) {
    TextTable t;
    t.begin = *c->MinIndex();
    t.end = *c->MaxIndex() + 1;
    t.index = true;
    return t;
}

void BM_WriteCurveText(benchmark::State& state) {
    DATAFLOAT* c = FilledCurve();
    const TextTable t = WholeCurve(c);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = SingleCurveText(*c, "P", t, TextElementRows::BelowEndElement);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WriteCurveText)->Unit(benchmark::kMillisecond);

void BM_ReadCurveTextBack(benchmark::State& state) {
    DATAFLOAT* c = FilledCurve();
    const std::string text =
        SingleCurveText(*c, "P", WholeCurve(c), TextElementRows::BelowEndElement);
    auto* copy = new_DATAFLOAT("copy&bench", 64, GetHeadObj());
    for (auto _ : state) {
        const TextPoints points = ReadSingleCurveText(text);
        copy->SetDataPointer(points.data(), points.size());
    }
    state.counters["points"] = double(copy->NumbElements() - 1);
    delete_DATAFLOAT(copy);
}
BENCHMARK(BM_ReadCurveTextBack)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
