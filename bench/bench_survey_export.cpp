// Sampling a long survey into the survey data file, LAS and table at the
// save step: a day of five curves recorded every second, saved every 1 s
// and every 10 s.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/surveyexport.h"
#include "offscreen_main.h"
#include "survey/presets.h"

namespace {

std::string DaySurvey() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    const std::string plan = "bench-survey(" + std::to_string(NextSurveyPlanNumber()) + ")";
    const make_plan p = SurveyPlanRecord(plan);
    Make_Plan(&p);
    for (const char* caption : {"Время", "U,В", "P,МПа", "T,C", "Tp,C", "ГК"}) {
        make_datafloat r = SurveyCurveRecord(plan, "время", 0.02f, 1, 2);
        r.series = caption;
        r.capacity = 86401 * 8 + 64;
        r.SCALEO = 1;
        DATAFLOAT* c = Make_DataFloatVis(&r);
        for (int s = 0; s <= 86400; ++s) {
            float v = float(s % 977) * 0.5f;
            c->SetData(&v, float(s) / 60.0f);
        }
    }
    return plan;
}

void BM_SurveyExport(benchmark::State& state) {
    static const std::string plan = DaySurvey();
    const std::vector<DATA*> list = SurveySaveList(plan, "");
    size_t rows = 0;
    for (auto _ : state) {
        SurveyExport x = BuildSurveyExport(list, {}, state.range(0), "КЕБ6", {true, true, true});
        rows = x.rows;
        benchmark::DoNotOptimize(x);
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows));
}

}  // namespace

BENCHMARK(BM_SurveyExport)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
