// A full 2,162,688-byte dump converted the whole way, windows included: the
// walk behind the progress window, then the series filled and the window
// drawn on the window's thread. ВЕРОН: 16,891 records into 15 curves and
// the coil rows; the dielectric meter: 540,671 records into 4 curves;
// ЛОФ3-С: one recording filling the memory, into the curves of its window.
// Each under 250 ms on two cores. The counter "longest_gap_ms" is the longest
// time the window's thread went without serving its event loop meanwhile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../tests/records/dump_fixture.h"
#include "../tests/records/veron_fixture.h"
#include "base/globals.h"
#include "base/userio.h"
#include "heartbeat.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "offscreen_main.h"
#include "records/dielectricdump.h"
#include "records/verondump.h"
#include "survey/dumpconverters.h"
#include "survey/dumpwindows.h"
#include "survey/realtime_survey_tool.h"

namespace {

constexpr size_t kDumpBytes = 2162688;

// Closes the converter's windows and deletes what they left in the tree, so
// every iteration starts from the same tree.
void CloseWindows() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* s = dynamic_cast<TREALTIME_SURVEY_TOOL*>(w);
        if (!s) continue;
        for (const std::string& plan :
             {s->PlotPlanName(), s->DecayPlanName(), s->KolibrPlanName()}) {
            if (plan.empty()) continue;
            while (OBJ* o = GetHeadObj()->SearchObj(plan.c_str(), "DATAFLOAT DATAFLOATDIM DATA", 3))
                delete_OBJ(o);
        }
        delete s;
    }
}

// The records the converter's windows hold in the curves of their plots.
size_t PlotRecords() {
    size_t records = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<TREALTIME_SURVEY_TOOL*>(w))
            for (DATA* series : PlanSeriesOf(s->PlotPlanName(), DATAFLOAT::kClassName, 2))
                records += series->NumbElements() - 1;
    return records;
}

void BM_ConvertVeronDump(benchmark::State& state) {
    CommandLineOptions = "/all /nodiv";
    std::vector<uint8_t> d;
    verontest::AppendHeader(d, 7);
    for (int n = 0; d.size() + kVeronItemBytes <= kDumpBytes; ++n) {
        verontest::Record r = verontest::Numbered(n % 1000);
        r.pressureTemperatureCode = uint16_t(80 + n % 300);
        verontest::AppendRecord(d, r);
    }
    verontest::Image i = verontest::PressureImage({100, 200, 300});
    i.Tag('A').Point16(0, 0).Point16(100, 1000).Tag('E');
    i.Tag('G').Point16(0, 0).Point16(50, 1000).Tag('E');
    i.Tag('D').PointRatio(10, 1).PointRatio(20, 2).PointRatio(40, 3).Tag('E');
    const std::vector<uint8_t> image = i.Bytes();
    Heartbeat beat;
    GapCounters worst;
    for (auto _ : state) {
        beat.Start();
        ConvertVeronDump(nullptr, d, "bench", 0, image);
        beat.Stop();
        worst.Take(beat, 0);
        state.PauseTiming();
        CloseWindows();
        state.ResumeTiming();
    }
    worst.Report(state);
    CommandLineOptions.clear();
}

void BM_ConvertDielectricDump(benchmark::State& state) {
    CommandLineOptions = "/all";
    Io().message = [](QWidget*, const std::string&, const std::string&, MessageKind) {};
    std::vector<uint8_t> d(kDumpBytes);
    for (size_t k = 0; k < d.size(); ++k) d[k] = uint8_t(k * 37 + 11);
    Heartbeat beat;
    GapCounters worst;
    for (auto _ : state) {
        beat.Start();
        ConvertDielectricDump(nullptr, d, "bench", 3);
        beat.Stop();
        worst.Take(beat, 0);
        state.PauseTiming();
        CloseWindows();
        state.ResumeTiming();
    }
    ResetIo();
    worst.Report(state);
    CommandLineOptions.clear();
}

void BM_ConvertLof3SDump(benchmark::State& state) {
    CommandLineOptions = "/all";
    using namespace dumptest;
    std::vector<uint8_t> d;
    Header h;
    h.periods[0] = 1, h.counts[0] = 1000000;
    AppendHeader(d, DumpFamily::Lof3S, h);
    const size_t record = ShapeOf(DumpFamily::Lof3S).record;
    for (int n = 0; d.size() + record <= kDumpBytes; ++n)
        AppendRecord(d, DumpFamily::Lof3S, Numbered(n % 1000));
    d.resize(kDumpBytes, 0xFF);
    size_t records = 0;
    Heartbeat beat;
    GapCounters worst;
    for (auto _ : state) {
        beat.Start();
        ConvertLof3SDump(nullptr, d, "bench", 0);
        beat.Stop();
        worst.Take(beat, 0);
        state.PauseTiming();
        records = PlotRecords();
        CloseWindows();
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
    worst.Report(state);
    CommandLineOptions.clear();
}

BENCHMARK(BM_ConvertVeronDump)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ConvertDielectricDump)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ConvertLof3SDump)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
