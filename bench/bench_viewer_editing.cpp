// Editing the device-data viewer of a КЕБ "/all" record: eight curves of a
// million points each, the whole record in view. A pointer move draws the
// cross-hair (and the highlight) over the saved picture and writes the
// read-out; the key C cuts two marked pairs out of every curve.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "offscreen_main.h"
#include "plot/intervalmarks.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"

namespace {

constexpr int kPoints = 1000000;

struct Filled {
    TDATADEVVIS* viewer = nullptr;
    // Each curve's records as filled, record 0 left out.
    std::vector<std::vector<float>> records;
};

Filled& Viewer() {
    static Filled f;
    if (f.viewer) return f;
    DeviceModelName = "КЕБ";
    CommandLineOptions = "/all";
    RecordInHand.RecordTitle = "edit";
    auto* v = new TDATADEVVIS;
    v->setWindowState(Qt::WindowNoState);
    v->resize(1600, 900);
    v->show();
    QApplication::processEvents();
    PLANSHET* s = v->ViewPlanshet();
    int k = 0;
    for (DATAFLOAT* c : ViewCurves(*v, true)) {
        std::vector<float> rec;
        rec.reserve(2 * kPoints);
        for (int i = 0; i < kPoints; ++i) {
            const float minutes = float(i / 60.0);
            rec.push_back(minutes);
            rec.push_back(k == 0 ? minutes : float(100 * (k + 1) * (1 + std::sin(i * 0.001 + k))));
        }
        c->SetDataPointer(rec.data(), kPoints);
        DrawBlockFlt* b = c->Block();
        if (b->TYPEDRAW == 1) b->TYPEDRAW = 7;
        b->BEGGRENA = 0;
        b->SCALEA = float(*c->MaxIndex() / (s->LengthAbsciss() * s->ResolutionA()));
        b->BEGGRENO = -100.0f * k;
        b->SCALEO = float(2000.0 / (s->LengthOrdinat() * s->ResolutionO()));
        f.records.push_back(std::move(rec));
        ++k;
    }
    v->FullRedraw();
    f.viewer = v;
    return f;
}

// A box point at a fraction of the plot's width and height.
QPoint Place(TDATADEVVIS* v, double across, double up) {
    PLANSHET* s = v->ViewPlanshet();
    const POSITIONPOINT p =
        s->ConvertAO2Rel(int(s->LengthAbsciss() * across), int(s->LengthOrdinat() * up));
    return {p.x, p.y};
}

// The pointer moving over the plot between two places where no curve lies:
// the cross-hair over the saved picture and the read-out of eight curves.
void BM_PointerMove(benchmark::State& state) {
    TDATADEVVIS* v = Viewer().viewer;
    const QPoint a = Place(v, 0.40, 0.97), b = Place(v, 0.41, 0.97);
    bool there = false;
    for (auto _ : state) {
        const QPoint p = there ? b : a;
        v->DVBOXMouseMove(Qt::NoModifier, p.x(), p.y());
        there = !there;
    }
    state.counters["curves"] = double(ViewCurves(*v, false).size());
}
BENCHMARK(BM_PointerMove)->Unit(benchmark::kMicrosecond);

// The pointer stepping onto the time curve and off it again: the curve of a
// million points drawn highlighted over the picture, and the picture put back.
void BM_PointerMoveHighlight(benchmark::State& state) {
    TDATADEVVIS* v = Viewer().viewer;
    DATAFLOAT* time = v->Curve("TАЦП");
    PLANSHET* s = time->PlanshetCurrent();
    const int a = s->LengthAbsciss() / 2;
    const float value = time->Value(time->Point2PhysA(a, s, 0), 1);
    const POSITIONPOINT on = s->ConvertAO2Rel(a, time->Phys2PointO(value, s, 0));
    const QPoint off = Place(v, 0.40, 0.97);
    bool onCurve = false;
    int highlighted = 0;
    for (auto _ : state) {
        onCurve = !onCurve;
        if (onCurve)
            v->DVBOXMouseMove(Qt::NoModifier, on.x, on.y);
        else
            v->DVBOXMouseMove(Qt::NoModifier, off.x(), off.y());
        highlighted += v->Edit().HighlightedCurve == time;
    }
    // Every move onto the curve highlighted it.
    state.counters["highlights"] = highlighted;
}
BENCHMARK(BM_PointerMoveHighlight)->Unit(benchmark::kMicrosecond);

// C with two marked pairs on the time curve, cutting both from all eight
// curves; the curves are filled again between the runs.
void BM_CutTwoPairs(benchmark::State& state) {
    Filled& f = Viewer();
    TDATADEVVIS* v = f.viewer;
    DATAFLOAT* time = v->Curve("Время");
    uint32_t counter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<DATAFLOAT*> curves = ViewCurves(*v, true);
        for (size_t k = 0; k < curves.size(); ++k)
            curves[k]->SetDataPointer(f.records[k].data(), kPoints);
        for (float minute : {2000.0f, 3000.0f, 9000.0f, 10000.0f}) {
            ToggleMark(*time, *time->PlanshetCurrent(), -100000, true, counter);
            LINK* link = time->LinkCurrent();
            auto* m = static_cast<LABELINTERV*>(*link->GetLabel(link->NumbElements() - 1));
            m->First = m->Second = minute;
            link->SetIndex(minute, link->NumbElements() - 1);
        }
        state.ResumeTiming();
        CutMarkedPairs(*time, curves);
    }
    state.counters["points"] = double(time->NumbElements() - 1);
}
BENCHMARK(BM_CutTwoPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, [] {
        if (TDATADEVVIS* v = Viewer().viewer) {
            v->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    });
}
