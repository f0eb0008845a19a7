// The memory reads of the infrared reader and the depth recorder against
// their simulated instruments at 460800 baud, 8N1: bytes per second against
// the line's 46,080 B/s. The reader streams a 2 MiB memory after 'r'; the
// recorder its whole 2,162,688-byte memory after the wake-ups and 0xAA, read
// in blocks of 400 bytes. Neither instrument pauses, so any shortfall is the
// program falling behind (the wake-up exchanges included).
#include <benchmark/benchmark.h>

#include <chrono>

#include "devsim/models_actions.h"
#include "devsim/models_bytememory.h"
#include "devsim/reader_images.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "link/progresschannel.h"
#include "records/bytememoryread.h"
#include "records/depthrecorderread.h"
#include "records/readerrecordings.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 460800;
constexpr int kBitsPerByte = 10;  // 8N1

template <class Read>
void Paced(benchmark::State& state, std::unique_ptr<devsim::Model> model, Read read) {
    devsim::Simulator sim(std::move(model));
    sim.SetPacing(kBaud, kBitsPerByte);
    if (!sim.Start()) {
        state.SkipWithError("no simulated port");
        return;
    }
    PortName = sim.SlavePath();
    PortBaud = kBaud;
    size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        ProgressChannel progress;
        const auto start = Clock::now();
        const size_t got = read(progress);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (!got) {
            state.SkipWithError("read incomplete");
            break;
        }
        bytes += got;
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

void BM_ReaderMemoryReadPaced(benchmark::State& state) {
    const size_t memoryBytes = 2u << 20;
    std::vector<devsim::ReaderCopy> copies;
    for (size_t p = 0; p + 600000 < memoryBytes; p += 512 * 1024)
        copies.push_back({.position = p, .tool = devsim::ReaderToolMemory(false, 7, 500000)});
    Paced(
        state,
        devsim::MakeByteMemoryModel("ir-reader-memory", devsim::ReaderMemory(memoryBytes, copies)),
        [&](ProgressChannel& progress) -> size_t {
            std::vector<uint8_t> memory(kReaderMemoryBytes, 0);
            const ByteReadResult r = ReadReaderMemory(memory, 0, progress);
            return r.stage == ByteReadStage::Complete ? r.received : 0;
        });
}

void BM_DepthRecorderReadPaced(benchmark::State& state) {
    std::vector<double> metres((kDepthRecorderMemoryBytes - 16) / 4);
    for (size_t k = 0; k < metres.size(); ++k) metres[k] = 0.01 * double(k % 100000);
    auto model = devsim::MakeActionModel("depth-recorder");
    model->memory = devsim::DepthRecorderMemory(metres, 10);
    Paced(state, std::move(model), [&](ProgressChannel& progress) -> size_t {
        std::vector<uint8_t> dump(kDepthRecorderMemoryBytes, 0);
        const DepthReadResult r = ReadDepthRecorderMemory(dump, 0, progress);
        return r.stage == DepthReadStage::Complete ? r.received : 0;
    });
}

BENCHMARK(BM_ReaderMemoryReadPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DepthRecorderReadPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
