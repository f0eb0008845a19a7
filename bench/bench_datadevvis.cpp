// The device-data viewer with a КЕБ "/all" record: eight curves of a million
// points each, the whole record in view. A full redraw draws every curve,
// its legend and the axis; a scroll-bar step redraws in full as well.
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
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"
#include "offscreen_main.h"

namespace {


TDATADEVVIS*& Viewer() {
    static TDATADEVVIS* v = nullptr;
    if (!v) v = MakeFilledViewer(true, 1);
    return v;
}

void BM_ViewerFullRedraw(benchmark::State& state) {
    TDATADEVVIS* v = Viewer();
    for (auto _ : state) v->FullRedraw();
    state.counters["curves"] = double(v->OwnObjects().size() - 1);
    state.counters["points"] = kFilledViewerPoints;
}
BENCHMARK(BM_ViewerFullRedraw)->Unit(benchmark::kMillisecond);

// One step of the scroll bar's arrow, forth and back.
void BM_ViewerScrollStep(benchmark::State& state) {
    TDATADEVVIS* v = Viewer();
    bool forth = true;
    for (auto _ : state) {
        v->ScrollDatVis->triggerAction(forth ? QAbstractSlider::SliderSingleStepAdd
                                             : QAbstractSlider::SliderSingleStepSub);
        forth = !forth;
    }
}
BENCHMARK(BM_ViewerScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, [] {
        if (TDATADEVVIS* v = Viewer()) {
            v->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    });
}
