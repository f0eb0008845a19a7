// The memory read of the single-byte instruments against a simulated gauge
// that streams its whole 2,162,688-byte memory at 460800 baud, 8N1: bytes
// per second against the line's 46,080 B/s. The instrument sends without
// pauses, so any shortfall is the program falling behind.
#include <benchmark/benchmark.h>

#include <chrono>

#include "devsim/models_bytememory.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "link/progresschannel.h"
#include "records/bytememoryread.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 460800;
constexpr int kBitsPerByte = 10;  // 8N1

void BM_ByteMemoryReadPaced(benchmark::State& state) {
    const size_t memoryBytes = kByteMemoryBufferA;
    std::vector<uint8_t> image(memoryBytes);
    for (size_t i = 0; i < memoryBytes; ++i) image[i] = uint8_t(0x20 + i % 0xD0);
    devsim::Simulator sim(devsim::MakeByteMemoryModel("keb4-memory", image));
    sim.SetPacing(kBaud, kBitsPerByte);
    if (!sim.Start()) {
        state.SkipWithError("no simulated port");
        return;
    }
    PortName = sim.SlavePath();
    PortBaud = kBaud;
    ByteReadStatusShowMs = 0;
    const Instrument& row = *FindByteMemoryRow("КЕБ4");
    std::vector<uint8_t> dump;
    size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        dump.assign(*row.memorySize, 0);
        ProgressChannel progress;
        const auto start = Clock::now();
        const ByteReadResult r = ReadByteMemory(row, dump, 0, progress);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (r.stage != ByteReadStage::Complete || r.received != memoryBytes) {
            state.SkipWithError("read incomplete");
            break;
        }
        bytes += r.received;
    }
    sim.Stop();
    if (seconds <= 0) return;
    const double line = double(kBaud) / kBitsPerByte;
    const double rate = double(bytes) / seconds;
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["Bps"] = rate;
    state.counters["line_Bps"] = line;
    state.counters["of_line_pct"] = rate / line * 100;
}

BENCHMARK(BM_ByteMemoryReadPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
