// The "Данные" viewer beside QCustomPlot, the common Qt plotting library, in
// one process so that both run on the same core in the same rounds: eight
// curves of a million points each (and QCustomPlot's one curve) on a
// 1600 × 900 window, each redrawn and painted to the window's backing
// store. QCustomPlot draws with antialiasing unless told not to, so it runs
// both ways. Built only where the library is installed
// (libqcustomplot-dev).
//
// With --picture=FILE first, the viewer's window as drawn is saved to FILE
// (a PNG) and nothing is measured: two builds' pictures compare pixel by
// pixel.
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <cmath>
#include <memory>

#include "filledviewer.h"
#include "offscreen_main.h"
#include "viewers/datadevvis.h"

namespace {

constexpr int kPoints = 1000000;
constexpr int kCurves = 8;

// What the window system does once a redraw has marked the window dirty:
// the paint of the dirty region into the backing store and its flush.
void PaintPending() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

TDATADEVVIS*& Viewer() {
    static TDATADEVVIS* viewer = nullptr;
    if (!viewer) viewer = MakeFilledViewer(true, 1, kPoints);
    return viewer;
}

void CloseViewer() {
    if (TDATADEVVIS*& v = Viewer()) {
        v->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        v = nullptr;
    }
}

void BM_ViewerRedraw(benchmark::State& state) {
    TDATADEVVIS* v = Viewer();
    PaintPending();
    for (auto _ : state) {
        v->FullRedraw();
        if (state.range(0)) PaintPending();
    }
    state.counters["curves"] = kCurves;
}
BENCHMARK(BM_ViewerRedraw)->Arg(0)->Arg(1)->ArgName("paint")->Unit(benchmark::kMillisecond);

// The whole window painted again, as when the desktop uncovers it.
void BM_ViewerExposed(benchmark::State& state) {
    TDATADEVVIS* v = Viewer();
    PaintPending();
    for (auto _ : state) v->repaint();
}
BENCHMARK(BM_ViewerExposed)->Unit(benchmark::kMillisecond);

// The same record's curves in a QCustomPlot of the viewer's size, each on
// axes fitted to it, as the viewer fits them.
std::unique_ptr<QCustomPlot> MakePlot(int curves, bool antialiased) {
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(kOffscreenScreenWidth, kOffscreenScreenHeight);
    if (!antialiased) plot->setNotAntialiasedElements(QCP::aeAll);
    const QColor colours[kCurves] = {Qt::blue,    Qt::red,      Qt::darkGreen, Qt::magenta,
                                     Qt::darkRed, Qt::darkCyan, Qt::black,     Qt::darkYellow};
    QVector<double> keys(kPoints), values(kPoints);
    for (int i = 0; i < kPoints; ++i) keys[i] = i / 60.0;
    for (int k = 0; k < curves; ++k) {
        for (int i = 0; i < kPoints; ++i)
            values[i] =
                k == 0 ? i / 60.0 : 100 * (k + 1) * (1 + std::sin(i * 0.001 + k)) + (i * 7919 % 13);
        QCPAxis* valueAxis = k == 0 ? plot->yAxis : plot->axisRect()->addAxis(QCPAxis::atLeft);
        QCPGraph* g = plot->addGraph(plot->xAxis, valueAxis);
        g->setPen(QPen(colours[k]));
        g->setData(keys, values, true);
        g->rescaleAxes();
    }
    plot->show();
    QApplication::processEvents();
    return plot;
}

void BM_QCustomPlotRedraw(benchmark::State& state) {
    const int curves = int(state.range(0));
    std::unique_ptr<QCustomPlot> plot = MakePlot(curves, state.range(1) != 0);
    for (auto _ : state) {
        plot->replot(QCustomPlot::rpImmediateRefresh);
        PaintPending();
    }
    state.counters["curves"] = curves;
}
BENCHMARK(BM_QCustomPlotRedraw)
    ->ArgsProduct({{1, kCurves}, {1, 0}})
    ->ArgNames({"curves", "antialiased"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const QString option = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (option.startsWith("--picture=")) {
        return RunOffscreen(argc, argv, [&] {
            TDATADEVVIS* v = Viewer();
            v->FullRedraw();
            PaintPending();
            const bool saved = v->grab().save(option.mid(10), "PNG");
            CloseViewer();
            return saved ? 0 : 1;
        });
    }
    return RunOffscreenBenchmarks(argc, argv, CloseViewer);
}
