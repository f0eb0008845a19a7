// The device-data viewer with a КЕБ "/all" record: eight curves of a million
// points each, the whole record in view. A full redraw draws every curve,
// its legend and the axis; a scroll-bar step redraws in full as well.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"
#include "offscreen_main.h"

namespace {

constexpr int kPoints = 1000000;

TDATADEVVIS* MakeFilledViewer() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    DeviceModelName = "КЕБ";
    CommandLineOptions = "/all";
    RecordTitle = "bench";
    auto* v = new TDATADEVVIS;
    v->setWindowState(Qt::WindowNoState);
    v->resize(1600, 900);
    v->show();
    QApplication::processEvents();
    PLANSHET* s = v->ViewPlanshet;
    int k = 0;
    for (OBJ* o : v->OwnObjects()) {
        auto* c = dynamic_cast<DATAFLOAT*>(o);
        if (!c) continue;
        float lo = 3.4e38f, hi = -3.4e38f;
        for (int i = 0; i < kPoints; ++i) {
            const float minutes = float(i / 60.0);
            float value =
                k == 0 ? minutes
                       : float(100 * (k + 1) * (1 + std::sin(i * 0.001 + k)) + (i * 7919 % 13));
            c->SetData(&value, minutes);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
        // Every curve drawn, the whole record across the view.
        DrawBlockFlt* b = c->Block();
        if (b->TYPEDRAW == 1) b->TYPEDRAW = 7;
        b->BEGGRENA = 0;
        b->SCALEA = float(*c->MaxIndex() / (s->LengthAbsciss() * s->ResolutionA()));
        b->BEGGRENO = lo;
        b->SCALEO = float((hi - lo + 1) / (s->LengthOrdinat() * s->ResolutionO()));
        ++k;
    }
    v->FullRedraw();
    return v;
}

TDATADEVVIS*& Viewer() {
    static TDATADEVVIS* v = nullptr;
    if (!v) v = MakeFilledViewer();
    return v;
}

void BM_ViewerFullRedraw(benchmark::State& state) {
    TDATADEVVIS* v = Viewer();
    for (auto _ : state) v->FullRedraw();
    state.counters["curves"] = double(v->OwnObjects().size() - 1);
    state.counters["points"] = kPoints;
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
