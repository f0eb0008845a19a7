// The device-data viewer with a КЕБ "/all" record: eight curves of 1, 4 or 16
// million points each, the whole record in view. A full redraw draws every
// curve, its legend and the axis; a scroll-bar step redraws in full as well.
// The second argument 0 draws without the curves' value summaries, reading
// every record of the strip, as a reference for what the summaries save.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/globals.h"
#include "filledviewer.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "offscreen_main.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

namespace {

struct Shown {
    TDATADEVVIS* viewer = nullptr;
    int points = 0;
};

Shown& Current() {
    static Shown shown;
    return shown;
}

void CloseViewer() {
    Shown& shown = Current();
    if (!shown.viewer) return;
    shown.viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shown = {};
}

// One viewer at a time: sixteen million points a curve take a gigabyte.
TDATADEVVIS* Viewer(int points, bool summaries) {
    Shown& shown = Current();
    if (shown.points != points) {
        CloseViewer();
        shown.viewer = MakeFilledViewer(true, 1, points);
        shown.points = points;
    }
    for (OBJ* o : shown.viewer->OwnObjects())
        if (auto* c = dynamic_cast<DATAFLOAT*>(o)) c->DrawFromSummary(summaries);
    // The first drawing after the switch builds the summaries.
    shown.viewer->FullRedraw();
    return shown.viewer;
}

void Counters(benchmark::State& state, TDATADEVVIS* v, int points) {
    state.counters["curves"] = double(v->OwnObjects().size() - 1);
    state.counters["points"] = points;
}

void BM_ViewerFullRedraw(benchmark::State& state) {
    const int points = int(state.range(0)) * 1000000;
    TDATADEVVIS* v = Viewer(points, state.range(1) != 0);
    for (auto _ : state) v->FullRedraw();
    Counters(state, v, points);
}
BENCHMARK(BM_ViewerFullRedraw)
    ->ArgsProduct({{1, 4, 16}, {1, 0}})
    ->ArgNames({"Mpoints", "summary"})
    ->Unit(benchmark::kMillisecond);

// One step of the scroll bar's arrow, forth and back.
void BM_ViewerScrollStep(benchmark::State& state) {
    const int points = int(state.range(0)) * 1000000;
    TDATADEVVIS* v = Viewer(points, state.range(1) != 0);
    bool forth = true;
    for (auto _ : state) {
        v->ScrollDatVis->triggerAction(forth ? QAbstractSlider::SliderSingleStepAdd
                                             : QAbstractSlider::SliderSingleStepSub);
        forth = !forth;
    }
    Counters(state, v, points);
}
BENCHMARK(BM_ViewerScrollStep)
    ->ArgsProduct({{1, 4, 16}, {1, 0}})
    ->ArgNames({"Mpoints", "summary"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, CloseViewer);
}
