// Reading a series record by record through its hooks beside reading the
// same records with the hooks passed over (mode 0), over 1 M and 16 M
// records, on one thread and on two at once (each reading the whole
// series): what entering and leaving a hook costs a read. The hooks give
// the stored records, as a hook that calls its own operation gets them, so
// both reads give the same values. The counter "read" is the time of one
// record's index and value (of both threads together on two), and
// "through_hook" the share of the value reads the hook answered.
//
// Then the column of a coil series (channel 7 of rows of 27 channels, as a
// ВЕРОН survey shows it), read record by record through its hooks and as a
// strip through its points reader where it has one, beside the channel
// read straight from the rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "grafon/data.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/obj.h"
#include "grafon/planshet.h"
#include "survey/coilcolumn.h"

namespace {

// Value hook calls of this thread.
thread_local unsigned long valueHookCalls = 0;

void* StoredValue(DATA* s, unsigned long i) {
    ++valueHookCalls;
    return s->GetData(i, 1);
}
float StoredIndex(DATA* s, unsigned long i) {
    return s->GetIndex(i, 1);
}

// A float series of n records (index k / 2, value k) whose GetData and
// GetIndex hooks give the stored records; made once for each size.
DATA* Series(unsigned long n) {
    static std::mutex made;
    static std::vector<std::pair<unsigned long, DATA*>> series;
    const std::lock_guard hold(made);
    for (const auto& [count, s] : series)
        if (count == n) return s;
    DATA* s = new_DATA("bench&hooked" + std::to_string(n), 0, nullptr);
    s->SizeOfElement(8);
    const float null = DATA::NoValue();
    s->NullValue(&null);
    std::vector<float> records(2 * n);
    for (unsigned long k = 0; k < n; ++k) {
        records[2 * k] = float(k + 1) * 0.5f;
        records[2 * k + 1] = float(k + 1);
    }
    s->AddDataBuf(records.data(), n);
    s->Sorting(nullptr);
    s->Hooks.GetData = StoredValue;
    s->Hooks.GetIndex = StoredIndex;
    series.emplace_back(n, s);
    return s;
}

void Reads(benchmark::State& state, unsigned long n) {
    state.counters["read"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: records in millions, whether through the hooks (1) or not (0).
void BM_SeriesRead(benchmark::State& state) {
    const unsigned long n = (unsigned long)state.range(0) << 20;
    const int mode = int(state.range(1));
    DATA* s = Series(n);
    valueHookCalls = 0;
    for (auto _ : state) {
        float sum = 0;
        for (unsigned long i = 1; i <= n; ++i) {
            float v;
            std::memcpy(&v, s->GetData(i, mode), 4);
            sum += s->GetIndex(i, mode) + v;
        }
        benchmark::DoNotOptimize(sum);
    }
    Reads(state, n);
    // The share of the value reads that went through the hook (the
    // threads' mean): 1 for every hooked read, unless a call on one thread
    // took the hook for running while another thread ran it.
    state.counters["through_hook"] =
        benchmark::Counter(double(valueHookCalls) / double(n) / double(state.iterations()),
                           benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_SeriesRead)
    ->ArgNames({"Mrecords", "hooked"})
    ->ArgsProduct({{1, 16}, {0, 1}})
    ->Threads(1)
    ->Threads(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr unsigned long kCoilChannels = 27;
constexpr int kChannel = 7;

struct Column {
    DATAFLOATDIM* source = nullptr;
    DATAFLOAT* view = nullptr;
    unsigned long n = 0;
};

// A coil series of n rows and a column view of its channel 7.
Column& TheColumn(unsigned long n) {
    static Column c;
    if (c.n == n) return c;
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    c.source =
        new_DATAFLOATDIM("bench&coil", kCoilChannels, 0, nullptr, 1, false, false, false, false);
    std::vector<float> rows((kCoilChannels + 1) * n);
    for (unsigned long r = 0; r < n; ++r) {
        float* row = rows.data() + r * (kCoilChannels + 1);
        row[0] = float(r + 1) / 60.0f;
        for (unsigned long k = 0; k < kCoilChannels; ++k) row[1 + k] = float((r * 7919 + k) % 1000);
    }
    c.source->AddDataBuf(rows.data(), n);
    c.source->Sorting(nullptr);
    c.view = new_DATAFLOAT("bench&column", 0, nullptr);
    InstallCoilColumn(c.view, c.source);
    SetCoilColumnChannel(c.view, kChannel);
    c.n = n;
    return c;
}

// Argument: how the column is read: 0 straight from the source's rows, 1
// record by record through the view's hooks, 2 as the drawing reads a strip
// (the points reader where the view has one, else record by record).
void BM_CoilColumnRead(benchmark::State& state) {
    const unsigned long n = 1UL << 20;
    Column& c = TheColumn(n);
    std::vector<POSITIONPHYS> strip(n);
    for (auto _ : state) {
        float sum = 0;
        if (state.range(0) == 0) {
            const auto* rows = static_cast<const unsigned char*>(c.source->GetDataPointer());
            const unsigned long size = c.source->SizeOfElement();
            for (unsigned long i = 1; i <= n; ++i) {
                float x, v;
                std::memcpy(&x, rows + i * size, 4);
                std::memcpy(&v, rows + i * size + 4 + 4 * kChannel, 4);
                sum += x + v;
            }
        } else if (state.range(0) == 1 || !c.view->Hooks.ReadPoints) {
            for (unsigned long i = 1; i <= n; ++i)
                sum += c.view->GetIndex(i, 1) + DATAFLOAT::ReadValue(c.view->GetData(i, 1));
        } else {
            c.view->Hooks.ReadPoints(c.view, 1, n, strip.data());
            for (const POSITIONPHYS& p : strip) sum += p.x + p.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    Reads(state, n);
}
BENCHMARK(BM_CoilColumnRead)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
