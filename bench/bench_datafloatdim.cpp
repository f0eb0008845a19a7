// Memory of a multi-channel series: 100 000 rows of 27 channels, filled
// the way a coil-decay series is filled (10 MB reserved, 1 MB growth step,
// a pen attached, rows appended and sorted once). The raw data of a record
// is its index and 27 floats, 112 bytes.
//
// Counters per record:
//   held      - bytes the series needs: rows plus row looks
//   allocated - bytes the series has reserved (record buffer capacity,
//               look table capacity)
//   resident  - growth of the process's resident memory while filling,
//               freed memory handed back (pages of reserved but untouched
//               capacity do not count)

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/pencil.h"

namespace {

constexpr unsigned long kRecords = 100'000;
constexpr unsigned long kChannels = 27;

// Resident memory once the heap has handed its free pages back, so that
// what was freed (sorting's scratch copies, outgrown buffers) is not counted.
long ResidentBytes() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

DATAFLOATDIM* Fill() {
    auto* s =
        new_DATAFLOATDIM("bench&coil", kChannels, 0xA00000, nullptr, 1, false, false, false, false);
    s->GrowthStep(0x100000);
    auto* pen = new PENCIL("bench&coil&pen");
    pen->COLOR = 0xFF0000;
    s->PencilCurrent(pen);
    std::vector<float> row(kChannels);
    for (unsigned long i = 0; i < kRecords; ++i) {
        for (unsigned long c = 0; c < kChannels; ++c)
            row[c] = static_cast<float>((i * 7 + c * 13) % 1000) - 100.0f;
        s->SetData(row.data(), static_cast<float>(i) * 0.1f);
    }
    s->Sorting(nullptr);
    return s;
}

void BM_DimMemory100k(benchmark::State& state) {
    // The first series starts the interpreter; its memory is not the rows'.
    delete_DATAFLOATDIM(new_DATAFLOATDIM("bench&first", 1, 0, nullptr, 1, false, false, false,
                                         false));
    double held = 0, allocated = 0, resident = 0;
    for (auto _ : state) {
        const long before = ResidentBytes();
        DATAFLOATDIM* s = Fill();
        const long after = ResidentBytes();
        const unsigned long n = s->NumbElements() - 1;
        held = static_cast<double>(s->NumbElements() * s->SizeOfElement() +
                                   s->NumbElements() * sizeof(uint32_t)) /
               n;
        allocated = static_cast<double>(s->BytesInUse()) / n;
        resident = static_cast<double>(after - before) / n;
        state.PauseTiming();
        delete_DATAFLOATDIM(s);
        state.ResumeTiming();
    }
    state.counters["raw_bytes_per_record"] = 4.0 + 4.0 * kChannels;
    state.counters["held_bytes_per_record"] = held;
    state.counters["allocated_bytes_per_record"] = allocated;
    state.counters["resident_bytes_per_record"] = resident;
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DimMemory100k)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
