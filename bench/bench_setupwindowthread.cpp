// The window's thread while a set-up window opens after a memory clear: the
// schedule window of the live tests' "Запуск прибора" (КЕБ4) and the
// ФЕЛ-НМ-АД scenario editor after "Память очищена", each from the call to
// its first finished paint, reading the instrument (simulated on a
// pseudo-terminal) as the program does. The counters are the longest gap of
// the window's thread (the longest stretch without serving its event loop)
// and its CPU inside that gap; the range is the number of busy threads per
// core beside it (0: idle, 4: loaded as the machine of a field engineer with
// a heavy job running may be). Every gap should stay under 100 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/globals.h"
#include "base/userio.h"
#include "devsim/guide.h"
#include "devsim/model.h"
#include "devsim/simulator.h"
#include "heartbeat.h"
#include "link/comport.h"
#include "offscreen_main.h"
#include "programming/scenarioeditor.h"
#include "programming/scheduledialog.h"
#include "programming/setupdevice.h"

namespace {

// Busy threads, perCore for every core, spinning until destroyed.
class Load {
  public:
    explicit Load(int perCore) {
        const unsigned n = unsigned(perCore) * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([](std::stop_token stop) {
                volatile unsigned long x = 0;
                while (!stop.stop_requested()) x = x + 1;
            });
    }

  private:
    std::vector<std::jthread> threads_;
};

// Closes the window that open() shows modally once it has painted whole;
// the heartbeat stops at that moment.
template <class Window>
void OpenUntilPainted(benchmark::State& state, const std::function<void()>& open) {
    GapCounters worst;
    Load load(int(state.range(0)));
    for (auto _ : state) {
        Heartbeat beat;
        bool painted = false;
        FirstPaint paint([&](QWidget* w) {
            auto* window = dynamic_cast<Window*>(w);
            if (!window) return false;
            // Queued behind the paint: the user's wait has ended.
            QTimer::singleShot(0, window, [&, window] {
                if (!painted) {
                    painted = true;
                    beat.Stop();
                    window->reject();
                }
            });
            return true;
        });
        beat.Start();
        open();
        if (!painted) {
            beat.Stop();
            state.SkipWithError("the window did not paint");
            break;
        }
        worst.Take(beat, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    worst.Report(state);
}

// The simulated instrument on the program's port for the benchmark's time.
class Instrument {
  public:
    Instrument(const char* profile, const char* model)
        : sim_(devsim::MakeModel(profile)), started_(sim_.Start()) {
        PortClose();
        PortName = sim_.SlavePath();
        DeviceModelName = model;
    }
    ~Instrument() {
        PortClose();
        PortName.clear();
        sim_.Stop();
    }
    bool Started() const { return started_; }

  private:
    devsim::Simulator sim_;
    bool started_;
};

void BM_ScheduleWindowOpens(benchmark::State& state) {
    devsim::RegisterEveryModel();
    Instrument keb4("keb4-memory", "КЕБ4");
    if (!keb4.Started()) {
        state.SkipWithError("no simulated port");
        return;
    }
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    OpenUntilPainted<TSETUPDEVICE>(state, [] { ShowScheduleDialog(); });
    ResetIo();
}
BENCHMARK(BM_ScheduleWindowOpens)
    ->Arg(0)
    ->Arg(4)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ScenarioEditorOpens(benchmark::State& state) {
    devsim::RegisterEveryModel();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "orvik-bench-setupwindow";
    std::filesystem::create_directories(folder);
    SetupIniFolder = folder;
    Instrument fel("fel-nm-ad-memory", "ФЕЛ-НМ-АД");
    if (!fel.Started()) {
        state.SkipWithError("no simulated port");
        return;
    }
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    OpenUntilPainted<TdlgwndScenar>(state, [] { ShowScenarioEditor(); });
    ResetIo();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ScenarioEditorOpens)
    ->Arg(0)
    ->Arg(4)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
