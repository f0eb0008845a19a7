// "Дефектоскоп ОРП" with a ФЕЛ-А record of 200,000 samples (100 big-coil
// and 50 small-coil channels, the temperature and pressure curves), one
// sample a second, filled as the conversion fills it and shown at
// 1600 × 900: a full paint, one step of the scroll bar's arrow, a channel
// change (the channel curve fitted over what is in view, then a full
// paint), and one tick of the decay window's timer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cmath>
#include <vector>

#include "base/globals.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/obj.h"
#include "offscreen_main.h"
#include "toolviewers/decaywindow.h"
#include "toolviewers/defectoscopewindow.h"

namespace {

constexpr int kSamples = 200000;

float Wave(size_t k, size_t period) {
    return float(std::sin(6.283185307179586 * double(k % period) / double(period)));
}

TDATVIS_DEFORP* Filled() {
    CommandLineOptions = "";
    DeviceRecord r;
    r.RecordTitle = "bench";
    r.ModelName = "ФЕЛ-А";
    auto* v = new TDATVIS_DEFORP(nullptr, r);
    v->setWindowState(Qt::WindowNoState);
    v->resize(1600, 900);
    v->show();
    QApplication::processEvents();
    for (DATAFLOATDIM* coil : {v->BigCoil(), v->SmallCoil()}) {
        std::vector<float> row(coil->NumbFltEl());
        for (int i = 0; i < kSamples; ++i) {
            for (size_t c = 0; c < row.size(); ++c)
                row[c] = 1000 * Wave(size_t(i) + 37 * c, 3000) + float(c);
            coil->SetData(row.data(), float(i) / 60);
        }
    }
    for (const char* name : {"Время", "T", "P", "TP"}) {
        DATAFLOAT* c = v->Curve(name);
        for (int i = 0; i < kSamples; ++i) {
            const float y = 20 + Wave(size_t(i), 50000);
            c->SetData(&y, float(i) / 60);
        }
    }
    v->ApplyChannels();
    return v;
}

TDATVIS_DEFORP*& Kept() {
    static TDATVIS_DEFORP* v = nullptr;
    return v;
}

TDATVIS_DEFORP* Shown() {
    if (!Kept()) Kept() = Filled();
    return Kept();
}

void CloseKept() {
    if (!Kept()) return;
    Kept()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Kept() = nullptr;
}

void BM_DefectoscopeFullPaint(benchmark::State& state) {
    TDATVIS_DEFORP* v = Shown();
    for (auto _ : state) v->FullRedraw();
}
BENCHMARK(BM_DefectoscopeFullPaint)->Unit(benchmark::kMillisecond);

// One step of the scroll bar's arrow, forth and back.
void BM_DefectoscopeScrollStep(benchmark::State& state) {
    TDATVIS_DEFORP* v = Shown();
    bool forth = true;
    for (auto _ : state) {
        v->ScrollDatVis->triggerAction(forth ? QAbstractSlider::SliderSingleStepAdd
                                             : QAbstractSlider::SliderSingleStepSub);
        forth = !forth;
    }
}
BENCHMARK(BM_DefectoscopeScrollStep)->Unit(benchmark::kMillisecond);

// "А1" changed between two channels: the fit over the elements in view and
// the full paint after it.
void BM_DefectoscopeChannelChange(benchmark::State& state) {
    TDATVIS_DEFORP* v = Shown();
    int channel = 0;
    for (auto _ : state) {
        channel = channel == 5 ? 60 : 5;
        v->PB->setText(QString::number(channel));
        v->UpDownSBClick();
    }
}
BENCHMARK(BM_DefectoscopeChannelChange)->Unit(benchmark::kMillisecond);

// One tick of "Авто" in "Спады" lent both coils: the step, the two lists
// and the repaint.
void BM_DecayTimerStep(benchmark::State& state) {
    TDATVIS_DEFORP* v = Shown();
    TOSCILLFORM w;
    w.Borrow(v->SmallCoil(), 1);
    w.Borrow(v->BigCoil(), 1);
    w.show();
    QApplication::processEvents();
    w.SetCurrentElement(1);
    for (auto _ : state) {
        if (w.CurrentElement() + 2 >= v->BigCoil()->NumbElements()) w.SetCurrentElement(1);
        w.Timer1Timer();
    }
    w.FormClose();
}
BENCHMARK(BM_DecayTimerStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, CloseKept);
}
