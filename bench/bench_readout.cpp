// Memory read-outs against simulated instruments paced at their line rate
// (8E1): bytes per second against the line's limit, and where the time of an
// exchange goes, all on one clock.
//
// Each block costs the address write (13-byte request, 8-byte echo) and the
// window read (8-byte request, 2q + 5-byte answer), each exchange with the
// 3.5-character silences after the request and after the answer: that is
// the wire ("wire_us" per exchange). Beyond it an exchange takes
//   sim_us       the simulator sending its answer after its line time: its
//                own turnaround;
//   terminal_us  the answer's way through the pseudo-terminal to the program
//                (with the program's thread waking up), and the request's
//                way back to the simulator (the terminal's write, and the
//                simulator's waking up);
//   program_us   the program itself, from the answer's last bytes read to
//                the next request handed to the terminal.
// The silence after an answer hides a turnaround shorter than it. The rate
// is given against the wire ("of_wire_pct") and against the wire with the
// simulator's turnaround counted as line time ("of_line_pct").
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "devsim/models_memory.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "records/memoryreadout.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBitsPerByte = 11;  // 8E1

struct Case {
    const char* model;
    const char* profile;
    int baud;
    size_t kib;
};
constexpr Case kCases[] = {
    {"lof3t-memory", "ЛОФ3-Т", 460800, 256},
    {"keb6-memory", "КЕБ6", 1500000, 1024},
    {"keb7-memory", "КЕБ7", 1500000, 1024},
};

double Us(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Times the program's own stretch of each exchange, from the last bytes of
// an answer read to the next request handed to the terminal. It only
// watches: it never tells the port layer the line is quiet.
class Stopwatch final : public PortFarEnd {
  public:
    void Writing(int, size_t) override {
        const Clock::time_point now = Clock::now();
        if (answered_) {
            total += now - lastRead_;
            ++count;
        }
        answered_ = false;
    }
    void Written(int, size_t, Clock::time_point) override {}
    void Purging(int) override {}
    void Read(int, size_t) override {
        lastRead_ = Clock::now();
        answered_ = true;
    }
    bool Quiet(int) override { return false; }
    bool TellsQuiet() const override { return false; }

    Clock::duration total{};
    size_t count = 0;

  private:
    Clock::time_point lastRead_{};
    bool answered_ = false;
};

void BM_MemoryReadoutPaced(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    const size_t memoryBytes = c.kib * 1024;
    state.SetLabel(std::string(c.profile) + " " + std::to_string(c.baud));
    devsim::Simulator sim(devsim::MakeMemoryModel(c.model, devsim::SignalImage(memoryBytes)));
    sim.SetPacing(c.baud, kBitsPerByte);
    if (!sim.Start()) {
        state.SkipWithError("no simulated port");
        return;
    }
    PortName = sim.SlavePath();
    PortBaud = c.baud;
    const ReadoutProfile& profile = *FindReadoutProfile(c.profile);
    if (!OpenReadoutPort(profile)) {
        state.SkipWithError("port not opened");
        return;
    }
    Stopwatch program;
    SetPortFarEnd(&program);
    size_t bytes = 0;
    double seconds = 0;
    devsim::Simulator::PacingTally tally;
    for (auto _ : state) {
        sim.ResetTally();
        const auto start = Clock::now();
        MemoryReadout r = ReadInstrumentMemory(profile);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        if (r.status != ReadoutStatus::Complete || r.dump.size() != memoryBytes) {
            state.SkipWithError("read-out incomplete");
            break;
        }
        bytes += r.dump.size();
        const devsim::Simulator::PacingTally t = sim.Tally();
        tally.answers += t.answers;
        tally.wire += t.wire;
        tally.late += t.late;
        tally.masterTurnaround += t.masterTurnaround;
    }
    SetPortFarEnd(nullptr);
    ClosePortAfterReadout();
    sim.Stop();
    if (tally.answers == 0 || program.count == 0) return;

    const double exchanges = double(tally.answers);
    const double wireUs = Us(tally.wire) / exchanges;
    const double simUs = Us(tally.late) / exchanges;
    const double programUs = Us(program.total) / double(program.count);
    const double terminalUs = Us(tally.masterTurnaround) / exchanges - programUs;
    const double block = 2.0 * profile.blockRegisters;
    const double rate = double(bytes) / seconds;
    const double wireLimit = block / (2 * wireUs * 1e-6);
    const double lineLimit = block / (2 * (wireUs + simUs) * 1e-6);
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["Bps"] = rate;
    state.counters["wire_limit_Bps"] = wireLimit;
    state.counters["of_wire_pct"] = rate / wireLimit * 100;
    state.counters["of_line_pct"] = rate / lineLimit * 100;
    state.counters["wire_us"] = wireUs;
    state.counters["sim_us"] = simUs;
    state.counters["terminal_us"] = terminalUs;
    state.counters["program_us"] = programUs;
}

BENCHMARK(BM_MemoryReadoutPaced)
    ->DenseRange(0, std::size(kCases) - 1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
