// The live plot of the gauge window with a week of one-second samples in
// each of its five series (604800 points each), and of the multi-sensor
// window's nine: one tick appends a point to every series and repaints with
// autoscroll on.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "grafon/canvaswidget.h"
#include "livetest/liveplot.h"
#include "offscreen_main.h"

namespace {

constexpr int kSamples = 7 * 24 * 3600;

struct Bench {
    std::unique_ptr<QWidget> window;
    grafon::CanvasWidget* box = nullptr;
    QScrollBar* scroll = nullptr;
    QCheckBox* autoScroll = nullptr;
    std::unique_ptr<LivePlot> plot;
    int next = 0;

    explicit Bench(LivePlotSpec spec = GaugePlotSpec("ДОНК-5")) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new grafon::CanvasWidget;
        box->setFixedSize(1200, 600);
        scroll = new QScrollBar(Qt::Horizontal);
        autoScroll = new QCheckBox;
        autoScroll->setChecked(true);
        layout->addWidget(box);
        layout->addWidget(scroll);
        layout->addWidget(autoScroll);
        window->show();
        plot = std::make_unique<LivePlot>(std::move(spec), box, scroll, nullptr, nullptr,
                                          autoScroll);
        while (next < kSamples) Append();
        plot->Paint();
    }

    void Append() {
        const float minutes = float(next) / 60.0f;
        int c = 0;
        for (const LivePlotSeriesSpec& s : plot->Spec().series) {
            const float v = s.begO + float(10 * (1 + std::sin(next * 0.01 + c++)));
            plot->Append(s.name, minutes, v);
        }
        ++next;
    }
};

void BM_LivePlotTick(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        b.Append();
        b.plot->Paint();
    }
}
BENCHMARK(BM_LivePlotTick)->Unit(benchmark::kMillisecond);

// The multi-sensor window's eight code curves and TIME.
LivePlotSpec NineCurves() {
    LivePlotSpec spec;
    spec.plan = "RTPTEST";
    for (const char* name : {"T", "P", "TP", "LOC", "D1", "D2", "GK", "REZ"})
        spec.series.push_back({name, 255, 32100, "~ ", name, 3, 5242880, 14});
    spec.series.push_back({"TIME", 0x00FF00, 0, "Время", "~", 2, 5242880, 14});
    spec.startTimeScale = 0.1f;
    return spec;
}

void BM_LivePlotTickNineCurves(benchmark::State& state) {
    Bench b(NineCurves());
    for (auto _ : state) {
        b.Append();
        b.plot->Paint();
    }
}
BENCHMARK(BM_LivePlotTickNineCurves)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
