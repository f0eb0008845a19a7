// The live plot of the gauge window with a week of one-second samples in
// each of its five series (604800 points each): one tick appends a point to
// every series and repaints with autoscroll on.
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

    Bench() {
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
        plot = std::make_unique<LivePlot>(GaugePlotSpec("ДОНК-5"), box, scroll, nullptr, nullptr,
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

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
