// Depth in a viewer: a depth text of 100,000 rows loaded as a depth curve,
// and a week of one-second samples (604,800 points a curve, eight curves of
// a КЕБ "/all" record) linked to depth in two marked intervals, with the
// view redrawn and refitted at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/globals.h"
#include "base/modaldialog.h"
#include "grafon/datafloat.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/obj.h"
#include "offscreen_main.h"
#include "plot/intervalmarks.h"
#include "records/depthload.h"
#include "records/recordglobals.h"
#include "viewers/datadevvis.h"
#include "viewers/depthlinking.h"

namespace {

constexpr int kPoints = 604800;
// Both text writers make this many rows. They keep a file already present in the temporary
// directory, so after changing this number or a row format the old files have to be deleted, or
// the old text is measured.
constexpr int kRows = 100000;

std::filesystem::path TextFile(const char* name) {
    const auto path = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path, std::ios::binary);
    // Rows run from "0 1000 3" to "599994 5999.95 3"; binary mode keeps the written \r\n as it is
    // on any platform.
    for (int i = 0; i < kRows; ++i) out << 6 * i << ' ' << 1000 + i * 0.05 << " 3\r\n";
    return path;
}

std::filesystem::path DpFile() {
    const auto path = std::filesystem::temp_directory_path() / "orvik-bench-depth.dp";
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kRows; ++i) {
        // The clock wraps at midnight: row 86399 is 23:59:59 and row 86400 is 0:0:0 again, while
        // the depth goes on growing, so the loader meets one day change. The fields carry no
        // leading zeros.
        const int s = i % 86400;
        out << s / 3600 << ':' << s / 60 % 60 << ':' << s % 60 << " 1 2 3 " << 1000 + i * 0.05
            << "\r\n";
    }
    return path;
}

void Load(benchmark::State& state, const std::filesystem::path& file) {
    std::string fault, note;
    unsigned long points = 0;
    for (auto _ : state) {
        DATAFLOAT* c = LoadDepthCurve(file, "BENCHDEPTH", fault, note);
        if (!c) state.SkipWithError(fault.c_str());
        // SkipWithError records the failure but does not leave the loop, so a null curve still
        // reaches this line.
        points = c ? c->NumbElements() - 1 : 0;
    }
    state.counters["rows"] = double(points);
}

void BM_LoadGenericDepthText(benchmark::State& state) {
    Load(state, TextFile("orvik-bench-depth.txt"));
}
BENCHMARK(BM_LoadGenericDepthText)->Unit(benchmark::kMillisecond);

void BM_LoadDpDepthText(benchmark::State& state) {
    Load(state, DpFile());
}
BENCHMARK(BM_LoadDpDepthText)->Unit(benchmark::kMillisecond);

// A fresh viewer of eight filled curves, a depth curve and four marks.
TDATADEVVIS* LinkableViewer() {
    DeviceModelName = "КЕБ";
    CommandLineOptions = "/all";
    RecordInHand.RecordTitle = "link";
    auto* v = new TDATADEVVIS;
    v->setWindowState(Qt::WindowNoState);
    v->resize(1600, 900);
    v->show();
    // Delivers the pending show and resize events before the curves are filled.
    QApplication::processEvents();
    std::vector<float> rec(2 * kPoints);
    int k = 0;
    for (DATAFLOAT* c : ViewCurves(*v, true)) {
        for (int i = 0; i < kPoints; ++i) {
            // Index and value alternate, the index in minutes: the last sample lies at 604799 /
            // 60, about 10079.98. Values of curve k swing between 0 and 200 * (k + 1).
            rec[2 * i] = float(i / 60.0);
            rec[2 * i + 1] = float(100 * (k + 1) * (1 + std::sin(i * 0.001 + k)));
        }
        c->SetDataPointer(rec.data(), kPoints);
        if (DrawBlockFlt* b = c->Block(); b && b->TYPEDRAW == 1) b->TYPEDRAW = 7;
        ++k;
    }
    // One depth point a second minute; the tool goes down a metre a minute.
    DATAFLOAT* depth = new_DATAFLOAT("Глубина&" + v->ViewPrefix(), 0, nullptr);
    depth->TypeIndex("время");
    std::vector<float> d;
    // The inclusive bound gives 5041 points, the last at minute 10080 and depth 11080, so the
    // depth curve covers the last sample too.
    for (int i = 0; i <= kPoints / 120; ++i) {
        d.push_back(2.0f * i);
        d.push_back(1000.0f + 2.0f * i);
    }
    depth->AddDataBuf(d.data(), d.size() / 2);
    DATAFLOAT* time = v->Curve("Время");
    uint32_t counter = 0;
    for (float minute : {100.0f, 4000.0f, 5000.0f, 9000.0f}) {
        ToggleMark(*time, *time->PlanshetCurrent(), -100000, true, counter);
        LINK* link = time->LinkCurrent();
        auto* m = static_cast<LABELINTERV*>(*link->GetLabel(link->NumbElements() - 1));
        // The new mark is the link's last label. Its own two edges and its index in the link are
        // set to the same minute, giving the pairs 100 to 4000 and 5000 to 9000.
        m->First = m->Second = minute;
        link->SetIndex(minute, link->NumbElements() - 1);
    }
    return v;
}

void BM_LinkEightCurvesTwoIntervals(benchmark::State& state) {
    size_t copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDATADEVVIS* v = LinkableViewer();
        state.ResumeTiming();
        // The only timed call; every interval dialog is answered with OK, so nothing waits for a
        // user.
        LinkViewerToDepth(*v, [](TTUNEINTERVAL&) { return kModalOk; });
        state.PauseTiming();
        copies = ViewCurves(*v, false).size() - 1;
        v->close();
        // No event loop runs between iterations, so deferred deletes are carried out here, outside
        // the timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["copies"] = double(copies);
}
// The count is fixed because the untimed filling of eight curves would otherwise be repeated until
// the timed part alone reached the library's minimum time.
BENCHMARK(BM_LinkEightCurvesTwoIntervals)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
