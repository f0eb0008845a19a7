// The key K after a long survey: the interval means of the label pairs on
// the series the pressure and temperature procedures read, as the key
// computes them on the window's thread before its first dialog. Reported:
// how long the window's thread went without serving its event loop (the
// longest gap between the ticks of a 1 ms timer) and the thread's own CPU
// time in it; the benchmark's time is the wall time of the means.
//
// A survey of 100 MB: the three raw series "Tp,ед.ацп", "P,ед.ацп" and
// "T,ед.ацп" of 8-byte records, each with 20 label pairs of 600 records
// spread over its length.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/link.h"
#include "heartbeat.h"
#include "offscreen_main.h"
#include "plot/intervalmarks.h"
#include "surveycalibration/calibrationsteps.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kSurveyBytes = size_t(100) << 20;
constexpr const char* kPlan = "КлючКСъёмка";
constexpr const char* kChannels[] = {"Tp,ед.ацп", "P,ед.ацп", "T,ед.ацп"};
constexpr unsigned long kPairs = 20;
constexpr unsigned long kPairRecords = 600;

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A series of n records one second apart holding a slow ramp, with its
// label pairs.
DATAFLOAT* SurveySeries(const std::string& channel, unsigned long n) {
    DATAFLOAT* s = new_DATAFLOAT(channel + "&" + kPlan, 0, nullptr);
    auto* records = static_cast<float*>(s->ReserveRecords(n));
    for (unsigned long i = 0; i < n; ++i) {
        records[2 * i] = float(i);
        records[2 * i + 1] = float(30000 + i % 5000);
    }
    s->SetRecordCount(n);
    s->LinkCurrent(new_LINK(channel + "&" + kPlan + "&labels", nullptr));
    uint32_t counter = 0;
    const unsigned long step = n / (kPairs + 1);
    for (unsigned long k = 1; k <= kPairs; ++k) {
        AddMark(*s, float(k * step), counter, {});
        AddMark(*s, float(k * step + kPairRecords - 1), counter, {});
    }
    return s;
}

void BM_KeyKLabelMeansHeartbeat(benchmark::State& state) {
    const unsigned long perSeries = kSurveyBytes / 8 / std::size(kChannels);
    std::vector<DATAFLOAT*> series;
    for (const char* channel : kChannels) series.push_back(SurveySeries(channel, perSeries));
    double worst = 0, cpu = 0;
    size_t pairs = 0;
    for (auto _ : state) {
        Heartbeat beat;
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        beat.Start();
        pairs = 0;
        for (const char* channel : kChannels)
            for (const PairMeans& means : MeansOfSeries(kPlan, channel)) pairs += means.size();
        worst = std::max(worst, beat.Stop());
        cpu = std::max(cpu, ThreadCpuMs() - cpuStart);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["longest_gap_ms"] = worst;
    state.counters["thread_cpu_ms"] = cpu;
    state.counters["survey_MiB"] = double(perSeries * 8 * std::size(kChannels)) / (1 << 20);
    state.counters["pairs"] = double(pairs);
    for (DATAFLOAT* s : series) delete_OBJ(s);
}
BENCHMARK(BM_KeyKLabelMeansHeartbeat)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
