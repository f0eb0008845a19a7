// Exporting a week of a view's curves: eight curves of 604,800 one-second
// samples (4.8 million values) to a LAS file at a 1 s step, and to AGL
// files, one per curve.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/aglfile.h"
#include "grafon/datafloat.h"
#include "grafon/obj.h"
#include "offscreen_main.h"
#include "records/lasexport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 604800;
constexpr const char* kPrefix = "BENCHWEEK";

// Nine curves are filled, but the time curve is left out of the returned list, which leaves eight.
// They are never deleted, as both benchmarks share them.
std::vector<DATAFLOAT*> WeekCurves() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    std::vector<DATAFLOAT*> out;
    for (const char* name : {"Время", "P", "T", "TP", "U", "ГК", "ЛМ", "Д", "РЕЗ"}) {
        // 8 is the size of one sample, a float value with its float index, and there is room for
        // two samples more than are stored.
        auto* c = new DATAFLOAT(std::string(name) + "&" + kPrefix, (kSeconds + 2) * 8, nullptr);
        c->TypeIndex("время");
        for (int s = 0; s < kSeconds; ++s) {
            const float v = float(s % 977) * 0.5f;
            // The index is in minutes, divided in double before narrowing: second 90 gives 1.5.
            c->SetData(&v, float(double(s) / 60.0));
        }
        if (out.size() < 8 && std::string(name) != "Время") out.push_back(c);
    }
    return out;
}

const std::vector<DATAFLOAT*>& Curves() {
    static const std::vector<DATAFLOAT*> curves = WeekCurves();
    return curves;
}

fs::path Folder() {
    // The process number in the name keeps runs at the same time apart. The directory is made
    // once, on the first call.
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("bench-viewer-export-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_LasExportWeek(benchmark::State& state) {
    LasExportInput in;
    in.prefix = kPrefix;
    for (DATAFLOAT* c : Curves()) in.curves.push_back({c, true});
    in.stepText = "1";
    // Planned once outside the loop, so the time covers writing alone. The prefix has to match the
    // part after "&" in the curves' names.
    const LasExportPlan plan = PlanLasExport(in);
    for (auto _ : state) {
        const LasExportResult r = WriteLasExport(plan, Folder() / "week.las");
        if (!r.error.empty()) state.SkipWithError(r.error.c_str());
    }
    state.counters["rows"] = double(plan.rows);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(plan.rows) *
                            int64_t(plan.curves.size()));
}

void BM_AglExportWeek(benchmark::State& state) {
    int64_t values = 0;
    for (auto _ : state) {
        for (DATAFLOAT* c : Curves()) {
            const AglWrite w = WriteAglCurve(*c, c->NameStr().substr(0, 2), Folder());
            if (!w.error.empty()) state.SkipWithError(w.error.c_str());
            // Summed over all the passes, so the total is not multiplied by the iterations as in
            // the LAS benchmark.
            values += PlanAglCurve(*c).count + 1;
            // Deleted within the timed loop, so the data files of a week's curves do not pile up
            // on the disk.
            fs::remove(w.dataFile);
        }
    }
    state.SetItemsProcessed(values);
}

}  // namespace

BENCHMARK(BM_LasExportWeek)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AglExportWeek)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // week.las is overwritten by each pass and goes only here, with its folder.
    return RunOffscreenBenchmarks(argc, argv, [] { fs::remove_all(Folder()); });
}
