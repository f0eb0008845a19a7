// Modbus reads against the simulator: paced at 460800 baud 8E1 they show how
// close the master comes to the line's limit and what it costs on top of
// the wire time; unpaced they show exchanges per second over the terminal.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <vector>

#include "devsim/simulator.h"
#include "link/comport.h"
#include "link/modbus.h"

namespace {

constexpr int kBaud = 460800;
constexpr int kBitsPerByte = 11;  // 8E1

// Line time of one read of q registers: request (8 bytes), answer (2q + 5)
// and the 3.5-character silences after each.
double WireSeconds(int q) {
    return (8 + 2.0 * q + 5 + 7) * kBitsPerByte / kBaud;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Bench {
    explicit Bench(int paceBaud) : sim(devsim::MakeModel("modbus")) {
        if (paceBaud) sim.SetPacing(paceBaud, kBitsPerByte);
        ok = sim.Start();
        PortName = sim.SlavePath();
        PortBaud = kBaud;
        ok = ok && PortOpenLazily(kLineFormat8E1, 0);
    }
    ~Bench() {
        PortClose();
        sim.Stop();
    }
    devsim::Simulator sim;
    bool ok = false;
};

void Read(benchmark::State& state, int paceBaud) {
    const int q = int(state.range(0));
    Bench bench(paceBaud);
    if (!bench.ok) {
        state.SkipWithError("no simulated port");
        return;
    }
    std::vector<uint8_t> data;
    data.reserve(256);
    int64_t failed = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        if (ModbusReadRegisters(1, 0x1100, uint16_t(q), data, 3) != 0) ++failed;
        benchmark::DoNotOptimize(data.data());
    }
    if (failed) state.SkipWithError("a read failed");
    state.SetBytesProcessed(state.iterations() * 2 * q);
    state.SetItemsProcessed(state.iterations());
    if (paceBaud) {
        const double wire = WireSeconds(q);
        const double perExchange =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            double(state.iterations());
        const double cpu = (ThreadCpuSeconds() - cpuStart) / double(state.iterations());
        state.counters["master_cpu_pct"] = cpu / wire * 100;
        const double simLate =
            std::chrono::duration<double>(bench.sim.AveragePacingLateness()).count();
        state.counters["line_limit_Bps"] = 2.0 * q / wire;
        state.counters["wire_us"] = wire * 1e6;
        state.counters["sim_late_us"] = simLate * 1e6;
        // What the exchange took beyond its line time and the simulator's
        // lateness, as a share of the line time: the master's own overhead.
        state.counters["master_overhead_pct"] = (perExchange - wire - simLate) / wire * 100;
    }
}

void BM_ModbusReadPaced(benchmark::State& state) {
    Read(state, kBaud);
}
void BM_ModbusReadUnpaced(benchmark::State& state) {
    Read(state, 0);
}

BENCHMARK(BM_ModbusReadPaced)
    ->Arg(64)
    ->Arg(125)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
BENCHMARK(BM_ModbusReadUnpaced)
    ->Arg(1)
    ->Arg(64)
    ->Arg(125)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
