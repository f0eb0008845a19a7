// Drawing the legend of a float curve with a dense grid and twenty interval
// labels on a 1600 x 900 window surface: the whole legend, and a 10-point
// scroll (the tick strip moved, the grid drawn at its new phase, the labels
// of the uncovered strip drawn again).
#include <benchmark/benchmark.h>

#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/legendflt.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"
#include "offscreen_main.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// Fixture for both benchmarks: the constructor builds a surface over the canvas, makes one curve
// on it with its labels and draws once; the destructor undoes this in reverse.
struct Plot {
    // Must stay the first member: the surface is given this canvas's address, and members are
    // destroyed only after the destructor body has deleted the surface.
    grafon::WindowCanvas canvas{QSize(kWidth, kHeight)};
    PLANSHETWINDOWS98HND* surface = nullptr;
    DATAFLOAT* curve = nullptr;

    Plot() {
        const REGIONPOINT region{0, 0, kWidth, kHeight}, a{0, kHeight, kWidth, kHeight},
            o{0, kHeight, 0, 0};
        surface = new PLANSHETWINDOWS98HND("plan&legendbench", &region, &a, &o, 1, 1, &canvas);
        make_datafloat r;
        r.series = "curve";
        // Has to match the name given to the surface above, since the curve is tied to its surface
        // by this string and gets no pointer.
        r.planshet = "plan&legendbench";
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.TYPEDRAW = DATAFLOAT::kLegendAndLabels;
        r.SCALEA = 1.0f / surface->ResolutionA();
        r.SCALEO = 1.0f / surface->ResolutionO();
        r.TITLEA = "Время, мин";
        r.TITLEO = "Давление";
        r.TYPEDRAWA = 1;
        r.TYPEDRAWO = 1;
        r.WIDTHA = r.WIDTHAB = r.WIDTHAS = r.WIDTHOB = r.WIDTHOS = 1;
        r.TYPEA = r.TYPEAB = r.TYPEAS = r.TYPEOB = r.TYPEOS = 1;
        r.COLORAB = r.COLOROB = 0x909090;
        r.COLORAS = r.COLOROS = 0xD0D0D0;
        // The two steps stand 5 to 1 (50 against 10), so four finer lines fall between
        // neighbouring coarser ones.
        r.DELTAB = r.DELTOB = 50 * surface->ResolutionA();
        r.DELTAS = r.DELTOS = 10 * surface->ResolutionA();
        for (make_font* f : {&r.fontTITLEA, &r.fontTITLEO}) {
            f->FACENAME = "courier new cyr";
            f->HEIGHT = 14;
        }
        curve = Make_DataFloatVis(&r);
        for (float x : {0.0f, 100000.0f}) {
            const float v = 100;
            curve->SetData(&v, x);
        }
        curve->Sorting(nullptr);
        // Labels start at 40 and stand 80 apart; the last, i = 19, is at 40 + 80 * 19 = 1560,
        // still below kWidth.
        for (int i = 0; i < 20; ++i)
            Make_LabX("l" + std::to_string(i), curve, 0xFF, 1, 1, float(40 + 80 * i), 4, "метка",
                      nullptr, 0, 300);
        curve->Draw(0, 0);  // lays the legend out
    }
    ~Plot() {
        // The curve goes first, while the surface it was made on still exists.
        delete_DATAFLOAT(curve);
        delete_PLANSHETWINDOWS98HND(surface);
    }
};

void BM_LegendFullDraw(benchmark::State& state) {
    // Built outside the loop, so the set-up and the first draw are not timed.
    Plot plot;
    PLANSHETWINDOWS98HND* s = plot.surface;
    for (auto _ : state) {
        // The erase is inside the timed loop and counts towards the reported time.
        s->EraseRegion(0, 0, s->LengthAbsciss(), s->LengthOrdinat(), 0xFFFFFF);
        plot.curve->Draw(0, 0);
    }
}
BENCHMARK(BM_LegendFullDraw)->Unit(benchmark::kMillisecond);

void BM_LegendScroll10(benchmark::State& state) {
    Plot plot;
    PLANSHETWINDOWS98HND* s = plot.surface;
    const int la = s->LengthAbsciss(), lo = s->LengthOrdinat();
    plot.curve->Draw(0, 0);
    for (auto _ : state) {
        // Nothing moves the plot back between passes, so each scroll starts from the position the
        // previous one left.
        s->ScrollPoint(10, 0, 0, 0, la, lo);
        plot.curve->Draw(0, 0);
    }
}
BENCHMARK(BM_LegendScroll10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
