// Redrawing a multi-channel series of 100 000 records x 27 channels on a
// 1600 x 900 window surface: one row as a curve over its channels (the
// program's style 7) and the whole series as a colour map (style 6), the
// map once written straight into the window's image and once as lines, the
// way a printer page gets it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"
#include "offscreen_main.h"

namespace {

constexpr int kWidth = 1600, kHeight = 900;
constexpr unsigned long kRecords = 100'000, kChannels = 27;

// A window surface that draws colour cells as lines.
class LineCells : public PLANSHETWINDOWS98HND {
  public:
    using PLANSHETWINDOWS98HND::PLANSHETWINDOWS98HND;
    void ColourCells(const int32_t* columns, size_t n, const int32_t* rows, size_t height,
                     const uint32_t* colours, PENCIL* pen, int rop) override {
        PLANSHET::ColourCells(columns, n, rows, height, colours, pen, rop);
    }
};

struct Scene {
    grafon::WindowCanvas canvas{QSize(kWidth, kHeight)};
    PLANSHETWINDOWS98HND* s = nullptr;
    DATAFLOATDIM* d = nullptr;

    Scene(int type, float perPointA, float perPointO, bool lineCells = false) {
        const REGIONPOINT region{0, 0, kWidth, kHeight}, a{0, kHeight, kWidth, kHeight},
            o{0, kHeight, 0, 0};
        s = lineCells ? new LineCells("bench&plan", &region, &a, &o, 1, 1, &canvas)
                      : new PLANSHETWINDOWS98HND("bench&plan", &region, &a, &o, 1, 1, &canvas);
        make_datafloatdim r;
        r.series = "bench";
        r.planshet = "bench&plan";
        r.channels = kChannels;
        r.packs = 1;
        r.capacity = 0xA00000;
        r.growthDim = 0x100000;
        r.penWIDTH = 1;
        r.penSTYLE = 1;
        r.penCOLOR = 0x0000FF;
        r.TYPEDRAW = type;
        r.SCALEA = perPointA / s->ResolutionA();
        r.SCALEO = perPointO / s->ResolutionO();
        r.VMIN = -1;
        r.VMAX = 1;
        r.CMIN = 0xFF0000;
        r.CMAX = 0x0000FF;
        r.LEVELCOMPARE = -2;
        r.TITLEA = r.TITLEO = "~";
        d = Make_DataFloatDimVis(&r, false, false, false, false);
        std::vector<float> row(kChannels);
        for (unsigned long k = 1; k <= kRecords; ++k) {
            for (unsigned long c = 0; c < kChannels; ++c)
                row[c] = float(std::sin(0.001 * double(k) + 0.2 * double(c)));
            d->SetData(row.data(), float(k));
        }
    }
    ~Scene() {
        delete_DATAFLOATDIM(d);
        delete_PLANSHETWINDOWS98HND(s);
    }
};

void BM_SingleRowCurve(benchmark::State& state) {
    Scene scene(7, float(kChannels) / kWidth, 2.0f / kHeight);
    for (auto _ : state) benchmark::DoNotOptimize(scene.d->Draw(kRecords / 2, 1));
}

void BM_ColourMap(benchmark::State& state) {
    Scene scene(6, float(kRecords) / kWidth, float(kChannels - 1) / kHeight);
    for (auto _ : state) benchmark::DoNotOptimize(scene.d->Draw(0, 1));
}

void BM_ColourMapAsLines(benchmark::State& state) {
    Scene scene(6, float(kRecords) / kWidth, float(kChannels - 1) / kHeight, true);
    for (auto _ : state) benchmark::DoNotOptimize(scene.d->Draw(0, 1));
}

void BM_ThresholdFill(benchmark::State& state) {
    Scene scene(5, float(kRecords) / kWidth, float(kChannels - 1) / kHeight);
    for (auto _ : state) benchmark::DoNotOptimize(scene.d->Draw(0, 1));
}

}  // namespace

BENCHMARK(BM_SingleRowCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourMapAsLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThresholdFill)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunOffscreenBenchmarks(argc, argv);
}
