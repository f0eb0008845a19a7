// The flowmeter and noise-meter windows with a full 2,162,688-byte memory
// converted into them as the program converts it: the flowmeter's 360,444
// records (four curves) and a noise record of the same length (196,604
// records, seven curves), one record a second, shown at 1600 × 900. A full
// paint of the whole record, one step of the scroll bar's arrow and a
// rubber-band zoom into the middle fifth; "Осреднение" of two marked pairs
// and the depth binding of two pairs, each on a freshly converted window.
// The first argument is 0 for the flowmeter, 1 for the noise meter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QScrollBar>
#include <QTimer>
#include <optional>
#include <cmath>
#include <vector>

#include "base/globals.h"
#include "base/modaldialog.h"
#include "base/userio.h"
#include "devsim/record_images.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "offscreen_main.h"
#include "plot/intervalmarks.h"
#include "records/convertdevicerecord.h"
#include "records/recordglobals.h"
#include "toolviewers/flowmakers.h"
#include "toolviewers/flowviewer.h"
#include "viewers/depthlinking.h"

namespace {

constexpr size_t kMemory = 2162688;

float Wave(size_t k, size_t period) {
    return float(std::sin(6.283185307179586 * double(k % period) / double(period)));
}

DeviceRecord FlowmeterRecord() {
    devsim::FlowImage image;
    for (size_t k = 0; k < (kMemory - 24) / 6; ++k)
        image.samples.push_back({uint16_t(1200 + 10 * Wave(k, 5000)),
                                 uint16_t(300 + 100 * Wave(k, 30)), int16_t(50 * Wave(k, 200))});
    DeviceRecord r;
    r.ModelName = "РАСХОДОМЕР";
    r.RecordSize = 6;
    r.RecordDump = devsim::FlowDump(image);
    return r;
}

DeviceRecord NoiseRecord() {
    devsim::NoiseImage image;
    for (size_t k = 0; k < (kMemory - 40) / 11; ++k) {
        devsim::NoiseSample s;
        s.voltage = uint8_t(150 + 5 * Wave(k, 5000));
        s.locator = uint16_t(300 + 100 * Wave(k, 30));
        for (size_t b = 0; b < 4; ++b) s.bands[b] = uint16_t(1000 + 400 * Wave(k, 300 + 100 * b));
        image.samples.push_back(s);
    }
    DeviceRecord r;
    r.ModelName = "ШУМОМЕР";
    r.RecordSize = 11;
    r.RecordDump = devsim::NoiseDump(image);
    return r;
}

const DeviceRecord& Record(bool noise) {
    static const DeviceRecord flow = [] {
        DeviceRecord r = FlowmeterRecord();
        r.RecordDumpLength = uint32_t(r.RecordDump.size());
        r.RecordPeriodBlock = {1, 1, 1, 1, 1, 1, 1, 1};
        r.RecordCountBlock = {0xFF, 0xFF, 0xFF};
        r.RecordTitle = "bench";
        return r;
    }();
    static const DeviceRecord noiseRecord = [] {
        DeviceRecord r = NoiseRecord();
        r.RecordDumpLength = uint32_t(r.RecordDump.size());
        r.RecordPeriodBlock = {1, 1, 1, 1, 1, 1, 1, 1};
        r.RecordCountBlock = {0xFF, 0xFF, 0xFF};
        r.RecordTitle = "bench";
        return r;
    }();
    return noise ? noiseRecord : flow;
}

// A new window of the record, converted, shown at 1600 × 900 and painted.
TDATADEVVISVUR* Converted(bool noise) {
    RegisterFlowmeterViewers();
    WindowChannel progress;
    RecordViewerWindow* made = ConvertDeviceRecord(Record(noise), {}, progress).viewer;
    auto* v = dynamic_cast<TDATADEVVISVUR*>(made);
    if (!v) return nullptr;
    v->setWindowState(Qt::WindowNoState);
    v->resize(1600, 900);
    QApplication::processEvents();
    v->FullRedraw();
    return v;
}

void Close(TDATADEVVISVUR* v) {
    if (!v) return;
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One window of each kind, kept between the drawing benchmarks.
TDATADEVVISVUR*& Kept(bool noise) {
    static TDATADEVVISVUR* windows[2] = {};
    return windows[noise ? 1 : 0];
}

TDATADEVVISVUR* Shown(benchmark::State& state) {
    const bool noise = state.range(0) != 0;
    TDATADEVVISVUR*& v = Kept(noise);
    if (!v) v = Converted(noise);
    if (!v) state.SkipWithError("no viewer");
    return v;
}

void CloseKept() {
    for (bool noise : {false, true}) {
        Close(Kept(noise));
        Kept(noise) = nullptr;
    }
}

void Counters(benchmark::State& state, TDATADEVVISVUR* v) {
    if (!v) return;
    state.counters["curves"] = double(ViewCurves(*v, false).size());
    if (DATAFLOAT* time = v->Curve("Время"))
        state.counters["records"] = double(time->NumbElements() - 1);
}

// Marks on the time curve at the minutes.
void Mark(TDATADEVVISVUR& v, std::initializer_list<float> minutes) {
    DATAFLOAT* time = v.Curve("Время");
    uint32_t counter = 0;
    for (float minute : minutes) {
        ToggleMark(*time, *time->PlanshetCurrent(), -100000, true, counter);
        LINK* link = time->LinkCurrent();
        auto* m = static_cast<LABELINTERV*>(*link->GetLabel(link->NumbElements() - 1));
        m->First = m->Second = minute;
        link->SetIndex(minute, link->NumbElements() - 1);
    }
}

void BM_FlowViewerFullPaint(benchmark::State& state) {
    TDATADEVVISVUR* v = Shown(state);
    for (auto _ : state) {
        if (!v) break;
        v->FullRedraw();
    }
    Counters(state, v);
}
BENCHMARK(BM_FlowViewerFullPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One step of the scroll bar's arrow, forth and back.
void BM_FlowViewerScrollStep(benchmark::State& state) {
    TDATADEVVISVUR* v = Shown(state);
    bool forth = true;
    for (auto _ : state) {
        if (!v) break;
        v->ScrollDatVis->triggerAction(forth ? QAbstractSlider::SliderSingleStepAdd
                                             : QAbstractSlider::SliderSingleStepSub);
        forth = !forth;
    }
    Counters(state, v);
}
BENCHMARK(BM_FlowViewerScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Closes every dialog as it is shown and counts them, and answers the
// program's questions and colour choices with a refusal: a band that opened
// one would not be measuring the zoom.
struct NoDialogs : QObject {
    int shown = 0;
    NoDialogs() {
        qApp->installEventFilter(this);
        Io().message = [this](QWidget*, const std::string&, const std::string&, MessageKind) {
            ++shown;
        };
        Io().askYesNo = [this](QWidget*, const std::string&, const std::string&) {
            ++shown;
            return false;
        };
        Io().pickColor = [this](QWidget*, uint32_t) -> std::optional<uint32_t> {
            ++shown;
            return std::nullopt;
        };
    }
    ~NoDialogs() override {
        qApp->removeEventFilter(this);
        ResetIo();
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (auto* d = qobject_cast<QDialog*>(o); d && e->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, d, [d] { d->reject(); });
        }
        return false;
    }
};

// A band dragged over the middle fifth of the plot, nearly its whole height,
// zooms into it; the band back to the left that shows everything again is
// not timed.
void BM_FlowViewerRubberBandZoom(benchmark::State& state) {
    TDATADEVVISVUR* v = Shown(state);
    NoDialogs dialogs;
    for (auto _ : state) {
        if (!v) break;
        // From near the top of the plot to near its bottom.
        const int w = v->PaintBox()->width(), h = v->PaintBox()->height();
        const int from = w * 2 / 5, to = w * 3 / 5, top = h / 20, bottom = h * 19 / 20;
        v->BoxMouseDown(Qt::LeftButton, Qt::NoModifier, from, top);
        v->BoxMouseMove(Qt::NoModifier, to, bottom);
        v->BoxMouseUp(Qt::LeftButton, Qt::NoModifier, to, bottom);
        state.PauseTiming();
        v->BoxMouseDown(Qt::LeftButton, Qt::NoModifier, to, bottom);
        v->BoxMouseMove(Qt::NoModifier, from, top);
        v->BoxMouseUp(Qt::LeftButton, Qt::NoModifier, from, top);
        state.ResumeTiming();
    }
    Counters(state, v);
    state.counters["dialogs"] = dialogs.shown;
}
BENCHMARK(BM_FlowViewerRubberBandZoom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// "Осреднение" of two pairs of marks over a freshly converted window.
void BM_FlowViewerAveraging(benchmark::State& state) {
    const bool noise = state.range(0) != 0;
    size_t curves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDATADEVVISVUR* v = Converted(noise);
        if (!v) {
            state.SkipWithError("no viewer");
            break;
        }
        Mark(*v, {100, 1000, 2000, 3000});
        state.ResumeTiming();
        v->SREDNEEINClick();
        state.PauseTiming();
        curves = ViewCurves(*v, false).size();
        Close(v);
        state.ResumeTiming();
    }
    state.counters["curves"] = double(curves);
}
BENCHMARK(BM_FlowViewerAveraging)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The depth binding of two pairs: a depth curve of a point every two
// minutes, the tool a metre deeper a minute, every interval dialog accepted.
void BM_FlowViewerDepthBinding(benchmark::State& state) {
    const bool noise = state.range(0) != 0;
    size_t copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDATADEVVISVUR* v = Converted(noise);
        if (!v) {
            state.SkipWithError("no viewer");
            break;
        }
        DATAFLOAT* depth = new_DATAFLOAT("Глубина&" + v->ViewPrefix(), 0, nullptr);
        depth->TypeIndex("время");
        std::vector<float> d;
        const float last = *v->Curve("Время")->MaxIndex();
        for (float t = 0; t <= last + 2; t += 2) {
            d.push_back(t);
            d.push_back(1000 + t);
        }
        depth->AddDataBuf(d.data(), d.size() / 2);
        Mark(*v, {100, 1000, 2000, 3000});
        state.ResumeTiming();
        LinkViewerToDepth(*v, [](TTUNEINTERVAL&) { return kModalOk; });
        state.PauseTiming();
        copies = ViewCurves(*v, false).size() - 1;
        Close(v);
        state.ResumeTiming();
    }
    state.counters["copies"] = double(copies);
}
BENCHMARK(BM_FlowViewerDepthBinding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv, CloseKept);
}
