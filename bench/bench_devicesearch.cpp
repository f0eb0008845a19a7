// A sound device search with the program's own waits, as the user waits for
// it: one simulated instrument on its terminal, no far end telling the port
// when the instrument has said all (the program has none), each search from
// the start to the name. The instruments are one of each way the search
// names: at the first 'V', by '5', by 0x18 and 0x16, by the clock's 't', by
// the counters' ladder, by the depth instruments' wake-up, by 'U', and two
// Modbus tools, the first and the last of the frames.
// The same searches run on the virtual line too (BM_VirtualSoundSearch): its
// counter search_ms is the time the search takes on the line's own clock,
// with the program's waits, the same on any machine.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "base/globals.h"
#include "devsim/guide.h"
#include "devsim/simulator.h"
#include "devsim/virtualline.h"
#include "link/comport.h"
#include "records/devicesearch.h"

namespace {

void BM_SoundSearch(benchmark::State& state, const char* profile, const char* model) {
    devsim::RegisterEveryModel();
    PortClose();
    PortDcbText = "baud=460800 parity=N data=8 stop=1";
    DeviceSearchTimings = SearchTimings{};
    for (auto _ : state) {
        // An instrument fresh from power-up each time (the depth linker
        // sleeps through its first wake-up only once).
        state.PauseTiming();
        devsim::Simulator sim(devsim::MakeModel(profile));
        const bool started = sim.Start();
        PortName.clear();
        state.ResumeTiming();
        if (!started) {
            state.SkipWithError("the simulator did not start");
            break;
        }
        const DeviceSearchOutcome out = SearchDevice({sim.SlavePath()}, std::stop_token{}, {});
        state.PauseTiming();
        PortClose();
        PortName.clear();
        sim.Stop();
        state.ResumeTiming();
        if (!out.found || out.found->model != model) {
            state.SkipWithError("not found as it should be");
            break;
        }
    }
}

BENCHMARK_CAPTURE(BM_SoundSearch, first_v, "id-goz", "ГОЗ")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, stream_24, "id-fel-a", "ФЕЛ-А")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, table_18_16, "id-keb3-150", "КЕБ3-150")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, clock_reading, "id-lof-i2-t", "ЛОФ-И2")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, counters, "id-keb3", "КЕБ3")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, depth_recorder, "id-bih", "БИХ")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, depth_linker, "id-privyazchik", "ПРИВЯЗЧИК")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, reader_u, "id-ir-reader", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, modbus_first, "id-veron", "ВЕРОН")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSearch, modbus_last, "id-keb7", "КЕБ7")
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_VirtualSoundSearch(benchmark::State& state, const char* profile, const char* model) {
    devsim::RegisterEveryModel();
    PortClose();
    PortDcbText = "baud=460800 parity=N data=8 stop=1";
    DeviceSearchTimings = SearchTimings{};
    double ms = 0;
    for (auto _ : state) {
        std::unique_ptr<devsim::VirtualLine> line =
            devsim::OpenRow({.model = profile, .lineFormat = PortDcbText});
        if (!line) {
            state.SkipWithError("the virtual line did not open");
            break;
        }
        line->Close();
        PortName.clear();
        const auto start = line->Now();
        const DeviceSearchOutcome out = SearchDevice(*line, {"virtual"}, std::stop_token{}, {});
        ms = std::chrono::duration<double, std::milli>(line->Now() - start).count();
        if (!out.found || out.found->model != model) {
            state.SkipWithError("not found as it should be");
            break;
        }
    }
    state.counters["search_ms"] = ms;
}

BENCHMARK_CAPTURE(BM_VirtualSoundSearch, first_v, "id-goz", "ГОЗ");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, stream_24, "id-fel-a", "ФЕЛ-А");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, table_18_16, "id-keb3-150", "КЕБ3-150");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, clock_reading, "id-lof-i2-t", "ЛОФ-И2");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, counters, "id-keb3", "КЕБ3");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, depth_recorder, "id-bih", "БИХ");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, depth_linker, "id-privyazchik", "ПРИВЯЗЧИК");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, reader_u, "id-ir-reader", "ИНФРОКРАСНЫЙ СЧИТЫВАТЕЛЬ");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, modbus_first, "id-veron", "ВЕРОН");
BENCHMARK_CAPTURE(BM_VirtualSoundSearch, modbus_last, "id-keb7", "КЕБ7");

}  // namespace

BENCHMARK_MAIN();
