// "Дефектоскоп ОРП" with a ФЕЛ-А record of 200,000 samples (100 big-coil
// and 50 small-coil channels, the temperature and pressure curves), one
// sample a second, and a depth curve one metre deeper a minute: linking two
// marked pairs to depth ("Привязать к глубине", the interval dialogs
// answered "Применить" at once, the progress window shown per pair), and
// the DAT and AGL exports of the same record's series (the files written
// into a temporary folder).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <vector>

#include "base/aglfile.h"
#include "base/curverecord.h"
#include "base/globals.h"
#include "base/progressform.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "offscreen_main.h"
#include "plot/intervalmarks.h"
#include "records/datexport.h"
#include "toolviewers/defectoscopedepth.h"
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

void Close(TDATVIS_DEFORP* v) {
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The depth curve as a depth load makes it: metres against minutes.
void AddDepth(TDATVIS_DEFORP& v) {
    make_datafloat r = NewCurveRecord("Глубина", v.ViewPrefix(), "время");
    r.capacity = 2 * sizeof(float);
    r.growth = 1024;
    DATAFLOAT* d = Make_DataFloatVis(&r);
    for (int m = 0; m <= kSamples / 60 + 1; ++m) {
        const float depth = 1000.0f + float(m);
        d->SetData(&depth, float(m));
    }
}

void Mark(TDATVIS_DEFORP& v, float minute) {
    DATAFLOAT* time = v.Curve("Время");
    static uint32_t counter = 3000000;
    ToggleMark(*time, *time->PlanshetCurrent(), -100000, true, counter);
    LINK* link = time->LinkCurrent();
    auto* m = static_cast<LABELINTERV*>(*link->GetLabel(link->NumbElements() - 1));
    m->First = m->Second = minute;
    link->SetIndex(minute, link->NumbElements() - 1);
}

// Answers every dialog but the progress window with its first choice.
class DialogAccepter : public QObject {
  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* d = qobject_cast<QDialog*>(o);
        if (e->type() == QEvent::Show && d && !qobject_cast<TProgressForm*>(d))
            QTimer::singleShot(0, d, [d] { d->done(1); });
        return false;
    }
};

// Two pairs of marks over the record's first and second halves.
void BM_DefectoscopeDepthBinding(benchmark::State& state) {
    DialogAccepter accepter;
    qApp->installEventFilter(&accepter);
    for (auto _ : state) {
        state.PauseTiming();
        TDATVIS_DEFORP* v = Filled();
        AddDepth(*v);
        const float last = float(kSamples - 1) / 60;
        for (float m : {0.0f, last / 2, last / 2, last}) Mark(*v, m);
        state.ResumeTiming();
        BindDefectoscopeToDepth(*v);
        state.PauseTiming();
        Close(v);
        state.ResumeTiming();
    }
    qApp->removeEventFilter(&accepter);
}
BENCHMARK(BM_DefectoscopeDepthBinding)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    Close(Kept());
    Kept() = nullptr;
}

// The whole record as a DAT file.
void BM_DefectoscopeDatExport(benchmark::State& state) {
    TDATVIS_DEFORP* v = Shown();
    QTemporaryDir dir;
    DatExportInput in;
    in.model = "ФЕЛ-А";
    in.ownerPrefix = v->ViewPrefix();
    in.first = 1;
    in.stop = uint32_t(v->Curve("Время")->NumbElements());
    const DatExportPlan plan = PlanDatExport(in);
    for (auto _ : state) {
        const DatExportResult r =
            WriteDatExport(plan, (dir.path() + "/bench.dat").toStdString(), {});
        benchmark::DoNotOptimize(r.frames);
    }
}
BENCHMARK(BM_DefectoscopeDatExport)->Unit(benchmark::kMillisecond);

// The AGL data files of the curves and of the big coil (a file each).
void BM_DefectoscopeAglExport(benchmark::State& state) {
    TDATVIS_DEFORP* v = Shown();
    QTemporaryDir dir;
    std::vector<DATA*> series = {v->Curve("T"), v->Curve("P"), v->Curve("TP"), v->BigCoil()};
    const AglWriteOptions options{};
    for (auto _ : state)
        for (DATA* s : series) {
            const std::string name = s->NameStr().substr(0, s->NameStr().find('&'));
            const AglWrite w =
                WriteAglCurve(*s, name, dir.path().toStdString(), {}, {}, {}, options);
            benchmark::DoNotOptimize(w.dataFile);
        }
}
BENCHMARK(BM_DefectoscopeAglExport)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, CloseKept);
}
