// A 2 MiB memory read-out against a simulated ЛОФ3-Т paced at 460800 baud
// 8E1: bytes per second against the line's limit. Each 128-byte block costs
// the address write (13-byte request, 8-byte echo) and the window read
// (8-byte request, 133-byte answer), each exchange with its two 3.5-character
// silences; "read_only_limit_Bps" counts the window read alone (36.2 kB/s),
// "line_limit_Bps" the whole block as it must go over the wire (30.5 kB/s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "devsim/models_memory.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "mainwindow/memoryreadout.h"

namespace {

constexpr int kBaud = 460800;
constexpr int kBitsPerByte = 11;  // 8E1
constexpr size_t kMemoryBytes = 2 * 1024 * 1024;
constexpr double kBlock = 128;

double CharsToSeconds(double chars) {
    return chars * kBitsPerByte / kBaud;
}

void BM_MemoryReadoutPaced(benchmark::State& state) {
    devsim::Simulator sim(
        devsim::MakeMemoryModel("lof3t-memory", devsim::SignalImage(kMemoryBytes)));
    sim.SetPacing(kBaud, kBitsPerByte);
    if (!sim.Start()) {
        state.SkipWithError("no simulated port");
        return;
    }
    PortName = sim.SlavePath();
    PortBaud = kBaud;
    const ReadoutProfile& profile = *FindReadoutProfile("ЛОФ3-Т");
    if (!OpenReadoutPort(profile)) {
        state.SkipWithError("port not opened");
        return;
    }
    size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MemoryReadout r = ReadInstrumentMemory(profile);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.status != ReadoutStatus::Complete || r.dump.size() != kMemoryBytes) {
            state.SkipWithError("read-out incomplete");
            break;
        }
        bytes += r.dump.size();
    }
    ClosePortAfterReadout();
    const double simLate = std::chrono::duration<double>(sim.AveragePacingLateness()).count();
    sim.Stop();
    const double rate = double(bytes) / seconds;
    const double readOnly = kBlock / CharsToSeconds(8 + 133 + 7);
    const double line = kBlock / CharsToSeconds(13 + 8 + 7 + 8 + 133 + 7);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["Bps"] = rate;
    state.counters["read_only_limit_Bps"] = readOnly;
    state.counters["of_read_only_limit_pct"] = rate / readOnly * 100;
    state.counters["line_limit_Bps"] = line;
    state.counters["of_line_limit_pct"] = rate / line * 100;
    // Per block: time beyond the wire, and how late the simulator's paced
    // answers went out on average (two answers a block), the rest being the
    // master's and the terminal's share.
    const double blocks = double(bytes) / kBlock;
    state.counters["beyond_wire_us_per_block"] = (seconds / blocks - kBlock / line) * 1e6;
    state.counters["sim_late_us_per_answer"] = simLate * 1e6;
}

BENCHMARK(BM_MemoryReadoutPaced)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
