// Drawing a long record on a 1600 x 900 window surface: a full redraw after a
// zoom that shows every sample, and a 10-point scroll that draws only the
// uncovered strip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"
#include "offscreen_main.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kCopyPen = 13;
constexpr float kValueRange = 1000;

std::vector<POSITIONPHYS> Record(int n) {
    std::vector<POSITIONPHYS> v(static_cast<size_t>(n));
    uint32_t noise = 12345;
    for (int i = 0; i < n; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float wave = 400 * std::sin(i * 0.0003f) + 500;
        v[size_t(i)] = {float(i), wave + float(noise >> 24) * 0.3f - 38};
    }
    return v;
}

struct Plot {
    grafon::WindowCanvas canvas{QSize(kWidth, kHeight)};
    PLANSHETWINDOWS98HND* surface = nullptr;
    PENCIL pen{"pen&bench"};

    // visible: how many samples the abscissa shows.
    explicit Plot(double visible) {
        make_plan plan;
        plan.planshet = "plan&bench";
        const char* e[] = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        for (int i = 0; i < 12; ++i) plan.expression[size_t(i)] = e[i];
        plan.width = kWidth;
        plan.height = kHeight;
        plan.hwnd = &canvas;
        surface = Make_Plan(&plan);
        surface->ScaleA(float(visible / (surface->LengthAbsciss() * surface->ResolutionA())));
        surface->ScaleO(float(kValueRange / (surface->LengthOrdinat() * surface->ResolutionO())));
        pen.STYLE = 1;
        pen.WIDTH = 1;
    }
    ~Plot() { delete_PLANSHETWINDOWS98HND(surface); }
};

void BM_FullRedraw(benchmark::State& state) {
    const auto record = Record(int(state.range(0)));
    Plot plot(double(record.size()));
    PLANSHETWINDOWS98HND* s = plot.surface;
    for (auto _ : state) {
        s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), 0xFFFFFF);
        s->LinePhys(record.data(), int(record.size()), &plot.pen, kCopyPen);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FullRedraw)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// The reduction pass alone, without the erase.
void BM_LinePhys(benchmark::State& state) {
    const auto record = Record(int(state.range(0)));
    Plot plot(double(record.size()));
    for (auto _ : state)
        plot.surface->LinePhys(record.data(), int(record.size()), &plot.pen, kCopyPen);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LinePhys)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// A 1-million-sample record of which a tenth is in view; each step scrolls the
// picture by 10 points and draws the samples of the uncovered strip (and the
// one before it, so the curve joins).
void BM_Scroll10(benchmark::State& state) {
    const auto record = Record(1'000'000);
    const double visible = 100'000;
    Plot plot(visible);
    PLANSHETWINDOWS98HND* s = plot.surface;
    const int la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    const double perPoint = visible / la;
    s->LinePhys(record.data(), int(visible), &plot.pen, kCopyPen);
    auto byX = [](const POSITIONPHYS& p, double x) { return p.x < x; };
    for (auto _ : state) {
        if (s->BegAGren() + 2 * visible > record.size()) s->BegAGren(0);
        s->ScrollPoint(10, 0, 0, 0, la, lo);
        s->BegAGren(float(s->BegAGren() + 10 * perPoint));
        const double end = s->BegAGren() + visible;
        auto first = std::lower_bound(record.begin(), record.end(), end - 10 * perPoint, byX);
        auto last = std::lower_bound(first, record.end(), end, byX);
        if (first != record.begin()) --first;
        s->LinePhys(&*first, int(last - first), &plot.pen, kCopyPen);
    }
}
BENCHMARK(BM_Scroll10)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
