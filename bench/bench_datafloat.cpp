// Drawing a long float curve on a 1600 x 900 window surface: a full redraw
// after a zoom that shows every sample, and a 10-point scroll that draws only
// the uncovered strip.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"
#include "offscreen_main.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

struct Plot {
    grafon::WindowCanvas canvas{QSize(kWidth, kHeight)};
    PLANSHETWINDOWS98HND* surface = nullptr;
    DATAFLOAT* curve = nullptr;

    // samples: the record's length; visible: how many of them the abscissa shows.
    Plot(long samples, double visible) {
        make_plan plan;
        plan.planshet = "plan&bench";
        const char* e[] = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        for (int i = 0; i < 12; ++i) plan.expression[size_t(i)] = e[i];
        plan.width = kWidth;
        plan.height = kHeight;
        plan.hwnd = &canvas;
        surface = Make_Plan(&plan);

        make_datafloat r;
        r.series = "curve";
        r.planshet = "plan&bench";
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.TYPEDRAW = DATAFLOAT::kClippedCurve;
        r.SCALEA = float(visible / (surface->LengthAbsciss() * surface->ResolutionA()));
        r.SCALEO = float(1000.0 / (surface->LengthOrdinat() * surface->ResolutionO()));
        r.TITLEA = r.TITLEO = "~";  // the curve alone: no legend strips
        curve = Make_DataFloatVis(&r);
        curve->LegParam().surface = surface;
        curve->LegendFlt()->Draw(&curve->LegParam());  // lays the legend out

        std::vector<float> recs(size_t(2 * samples));
        uint32_t noise = 12345;
        for (long i = 0; i < samples; ++i) {
            noise = noise * 1664525u + 1013904223u;
            recs[size_t(2 * i)] = float(i);
            recs[size_t(2 * i + 1)] =
                400 * std::sin(i * 0.0003f) + 500 + float(noise >> 24) * 0.3f - 38;
        }
        curve->SetDataPointer(recs.data(), static_cast<unsigned long>(samples));
    }
    ~Plot() {
        delete_DATAFLOAT(curve);
        delete_PLANSHETWINDOWS98HND(surface);
    }
};

void BM_CurveFullRedraw(benchmark::State& state) {
    Plot plot(state.range(0), double(state.range(0)));
    PLANSHETWINDOWS98HND* s = plot.surface;
    for (auto _ : state) {
        s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), 0xFFFFFF);
        plot.curve->Draw(0, 0);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CurveFullRedraw)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// Each step scrolls the picture by 10 points and draws the curve, which
// draws the uncovered strip only: of a 1-million-sample record with a tenth
// in view, and of a 10-million one shown whole.
void BM_CurveScroll10(benchmark::State& state) {
    Plot plot(state.range(0), double(state.range(1)));
    PLANSHETWINDOWS98HND* s = plot.surface;
    const int la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    plot.curve->Draw(0, 0);
    for (auto _ : state) {
        if (s->ScrollOffsetA() > la * 4) {
            state.PauseTiming();
            s->ScrollOffsetA(0);
            plot.curve->DrawOffsets()[0] = 0;
            state.ResumeTiming();
        }
        s->ScrollPoint(10, 0, 0, 0, la, lo);
        plot.curve->Draw(0, 0);
    }
}
BENCHMARK(BM_CurveScroll10)
    ->Args({1'000'000, 100'000})
    ->Args({10'000'000, 10'000'000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
