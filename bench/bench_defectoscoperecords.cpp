// The magnetic defectoscopes' records: a full 17,825,792-byte ФЕЛ-А memory
// (117,270 frames, 234,540 half-samples resampled) walked and its probe
// vectors put into multi-channel series, with the bytes those series keep
// against the bytes of their floats; a full 35,651,584-byte ФЕЛ-НМ-АД
// memory walked through its program; and the DAT export and load of the
// converted ФЕЛ-А view. Wanted: 60,000 frames a second or more for ФЕЛ-А,
// 30 MB/s for ФЕЛ-НМ-АД, 50 MB/s for the export and 100 MB/s for the load,
// the series no more than 10 % above their floats.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "devsim/record_images.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "offscreen_main.h"
#include "records/datexport.h"
#include "records/defectoscopeconvert.h"
#include "records/datload.h"
#include "records/defectoscoperecords.h"
#include "records/felnmadrecords.h"

namespace {

constexpr size_t kFelMemory = 17825792;
constexpr size_t kFelNmAdMemory = 35651584;

std::vector<uint8_t> FullFelA() {
    devsim::FelImage image;
    image.setup = {0, 0xFFFFFF, 7, 0, 0, 0};
    const size_t frames = (kFelMemory - 24 - 5 * 152) / 152;
    image.frames.reserve(frames);
    for (size_t k = 0; k < frames; ++k) image.frames.push_back(devsim::FelSignalFrame(k % 1000));
    std::vector<uint8_t> dump = devsim::FelDump(image);
    dump.resize(kFelMemory, 0);
    return dump;
}

std::vector<uint8_t> FullFelNmAd() {
    // 292 bytes a cycle: 51 and 42 points, the currents, H and the codes.
    devsim::FelNmAdImage image = devsim::FelNmAdSignalImage(1, (kFelNmAdMemory - 305) / 292);
    std::vector<uint8_t> dump = devsim::FelNmAdDump(image);
    dump.resize(std::min(dump.size(), kFelNmAdMemory));
    return dump;
}

// Series made as the defectoscope viewer makes them.
struct Vectors {
    DATAFLOATDIM* big = new_DATAFLOATDIM("БД&DATADEVVISbench", 100, 404, nullptr, 1, false, false,
                                         false, false);
    DATAFLOATDIM* small = new_DATAFLOATDIM("МД&DATADEVVISbench", 50, 204, nullptr, 1, false,
                                           false, false, false);
    DATAFLOAT* time = new_DATAFLOAT("Время&DATADEVVISbench", 1024, nullptr);
    ~Vectors() {
        delete_OBJ(big);
        delete_OBJ(small);
        delete_OBJ(time);
    }
    void Fill(const DefectoscopeSamples& s) {
        TakeVectors(*big, PrepareVectors(s.big, s.bigChannels), s.big, s.bigChannels);
        TakeVectors(*small, PrepareVectors(s.small, s.smallChannels), s.small, s.smallChannels);
        auto* r = static_cast<float*>(time->ReserveRecords(s.minutes.size()));
        for (size_t k = 0; k < s.minutes.size(); ++k) {
            r[2 * k] = s.minutes[k];
            r[2 * k + 1] = s.time[k];
        }
        time->SetRecordCount(s.minutes.size());
    }
};

void BM_FelAFullMemory(benchmark::State& state) {
    const std::vector<uint8_t> dump = FullFelA();
    Vectors v;
    size_t frames = 0;
    for (auto _ : state) {
        const DefectoscopeSamples s = WalkDefectoscopeDump(dump, DefectoscopeFrames::FelA, 0);
        v.Fill(s);
        frames = s.minutes.size() / 2;
    }
    const double floats = 4.0 * double((v.big->NumbElements() - 1) * 100 +
                                       (v.small->NumbElements() - 1) * 50);
    state.counters["frames"] = double(frames);
    state.counters["frames/s"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["vector bytes / float bytes"] =
        double(v.big->BytesInUse() + v.small->BytesInUse()) / floats;
}
BENCHMARK(BM_FelAFullMemory)->Unit(benchmark::kMillisecond);

// The window thread's share of the ФЕЛ-А conversion: the coils taking the
// rows made ready on the worker.
void BM_FelACoilsTaken(benchmark::State& state) {
    const DefectoscopeSamples s = WalkDefectoscopeDump(FullFelA(), DefectoscopeFrames::FelA, 0);
    Vectors v;
    for (auto _ : state) {
        state.PauseTiming();
        PreparedRecords big = PrepareVectors(s.big, s.bigChannels);
        PreparedRecords small = PrepareVectors(s.small, s.smallChannels);
        state.ResumeTiming();
        TakeVectors(*v.big, std::move(big), s.big, s.bigChannels);
        TakeVectors(*v.small, std::move(small), s.small, s.smallChannels);
    }
    state.counters["rows"] = double(s.BigCount() + s.SmallCount());
}
BENCHMARK(BM_FelACoilsTaken)->Unit(benchmark::kMillisecond);

void BM_FelNmAdFullMemory(benchmark::State& state) {
    const std::vector<uint8_t> dump = FullFelNmAd();
    size_t cycles = 0;
    for (auto _ : state) {
        const FelNmAdSamples s = WalkFelNmAdDump(dump);
        cycles = s.scenarios.empty() ? 0 : s.scenarios[0].minutes.size();
        benchmark::DoNotOptimize(s.scenarios.data());
    }
    state.counters["cycles"] = double(cycles);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dump.size()));
}
BENCHMARK(BM_FelNmAdFullMemory)->Unit(benchmark::kMillisecond);

void BM_FelADatExportAndLoad(benchmark::State& state) {
    const std::vector<uint8_t> dump = FullFelA();
    Vectors v;
    v.Fill(WalkDefectoscopeDump(dump, DefectoscopeFrames::FelA, 0));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "bench_defectoscope.dat";
    const uint32_t n = uint32_t(v.time->NumbElements());
    const bool load = state.range(0) == 1;
    DatExportPlan plan = PlanDatExport({"ФЕЛ-А", "DATADEVVISbench", "", 1, n});
    WriteDatExport(plan, file);
    std::vector<uint8_t> bytes(std::filesystem::file_size(file));
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()),
                                               std::streamsize(bytes.size()));
    for (auto _ : state) {
        if (load) {
            const DatFile f = ReadDatFile(bytes);
            benchmark::DoNotOptimize(f.big.data());
        } else {
            WriteDatExport(plan, file);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    std::filesystem::remove(file);
}
BENCHMARK(BM_FelADatExportAndLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
