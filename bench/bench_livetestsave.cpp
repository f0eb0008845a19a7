// The LAS recording of a week-long live test of the multi-sensor tool: nine
// columns (eight code series and TIME) of 604800 one-second points, written
// under the progress window; the longest stretch the window's thread went
// without serving its events is reported beside the time.
#include <benchmark/benchmark.h>

#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <memory>

#include "base/userio.h"
#include "grafon/canvaswidget.h"
#include "heartbeat.h"
#include "livetest/liveplot.h"
#include "livetest/livetestsave.h"
#include "offscreen_main.h"

namespace {

constexpr int kSamples = 7 * 24 * 3600;

void BM_LiveTestLasWeek(benchmark::State& state) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* box = new grafon::CanvasWidget;
    box->setFixedSize(800, 400);
    layout->addWidget(box);
    window->show();
    LivePlotSpec spec;
    spec.plan = "RTPTEST";
    for (const char* name : {"T", "P", "TP", "LOC", "D1", "D2", "GK", "REZ"})
        spec.series.push_back({name, 255, 32100, "~ ", name, 3, 5242880, 14});
    spec.series.push_back({"TIME", 0x00FF00, 0, "Время", "~", 2, 5242880, 14});
    LivePlot plot(spec, box, nullptr, nullptr, nullptr, nullptr);
    for (int t = 1; t <= kSamples; ++t) {
        const float x = float(t) / 60.0f;
        int c = 0;
        for (const LivePlotSeriesSpec& s : spec.series)
            plot.Append(s.name, x,
                        s.name == "TIME" ? x : float(1000 + 100 * std::sin(t * 0.01 + c++)));
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_live.las";
    Io().saveFile = [&](QWidget*, const std::string&, const std::filesystem::path&,
                        const std::string&) { return file; };
    Heartbeat beat;
    GapCounters worst;
    for (auto _ : state) {
        beat.Start();
        benchmark::DoNotOptimize(RecordLiveTestLas(window.get(), plot, LiveLasLayout{}));
        beat.Stop();
        worst.Take(beat, 0);
    }
    state.counters["rows"] = double(kSamples);
    worst.Report(state);
    ResetIo();
    std::filesystem::remove(file);
}
BENCHMARK(BM_LiveTestLasWeek)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
