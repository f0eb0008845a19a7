// labels: memory
// Float curves at the edges of their data: long records read in place
// against the same records supplied through a hook, and curves with no,
// one, null or unordered values drawn and hit without reading outside them.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/pencil.h"
#include "grafon/legendflt.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"

namespace {

constexpr float kNull = 4294967296.0f;

struct Plot {
    grafon::WindowCanvas canvas{QSize(620, 420)};
    PLANSHETWINDOWS98HND* s = nullptr;
    DATAFLOAT* c = nullptr;

    // A plot whose abscissa shows [0, visible) and ordinate [0, 400).
    Plot(const char* name, int typeDraw, double visible) {
        canvas.Image().fill(Qt::white);
        const REGIONPOINT region{10, 10, 610, 410}, a{0, 400, 600, 400}, o{0, 400, 0, 0};
        s = new PLANSHETWINDOWS98HND(name, &region, &a, &o, 1, 1, &canvas);
        make_datafloat r;
        r.series = "curve";
        r.planshet = name;
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.TYPEDRAW = typeDraw;
        r.SCALEA = float(visible / 600 / s->ResolutionA());
        r.SCALEO = 1.0f / s->ResolutionO();
        r.TITLEA = r.TITLEO = "~";  // no strips: the plot keeps the whole region
        c = Make_DataFloatVis(&r);
        // The legend lays itself out on its first drawing.
        c->LegParam().surface = s;
        c->LegendFlt()->Draw(&c->LegParam());
    }
    ~Plot() {
        delete_DATAFLOAT(c);
        delete_PLANSHETWINDOWS98HND(s);
    }
    void Fill(const std::vector<float>& values) {
        std::vector<float> recs;
        for (size_t i = 0; i < values.size(); ++i) {
            recs.push_back(float(i));
            recs.push_back(values[i]);
        }
        c->SetDataPointer(recs.data(), values.size());
    }
};

// Mostly inside the window, with excursions above and below, a steep pass
// through it and null gaps; long enough to be drawn in pieces.
std::vector<float> Wavy(int n) {
    std::vector<float> v(size_t(n), 0.0f);
    uint32_t noise = 7;
    for (int i = 0; i < n; ++i) {
        noise = noise * 1664525u + 1013904223u;
        v[size_t(i)] = 200 + 150 * std::sin(i * 0.0007f) + float(noise >> 26);
        if (i % 40000 == 1000) v[size_t(i)] = 900;
        if (i % 50000 == 2000) v[size_t(i)] = -300;
        if (i % 70000 == 3000) v[size_t(i)] = kNull;
        if (i == 123456) v[size_t(i)] = std::numeric_limits<float>::quiet_NaN();
    }
    return v;
}

void* StoredRecord(DATA* d, unsigned long i) {
    return d->GetData(i, 0);
}

// The reference curve takes its records from a hook and has a null value
// inside the window, so every point is checked on its own.
TEST(DataFloatEdges, RecordsInPlaceDrawAsRecordsCheckedOneByOne) {
    const auto values = Wavy(300'000);
    for (int type : {DATAFLOAT::kClippedCurve, DATAFLOAT::kPagingCurve}) {
        SCOPED_TRACE(type);
        Plot inPlace("plan&inplace", type, 300'000), hooked("plan&hooked", type, 300'000);
        inPlace.Fill(values);
        std::vector<float> reference = values;
        const float insideNull = 250.123f;
        for (float& v : reference)
            if (v == kNull) v = insideNull;
        hooked.Fill(reference);
        hooked.c->NullValue(&insideNull);
        hooked.c->Hooks.GetData = StoredRecord;
        EXPECT_EQ(inPlace.c->Draw(0, 0), 1);
        EXPECT_EQ(hooked.c->Draw(0, 0), 1);
        EXPECT_EQ(inPlace.canvas.Image(), hooked.canvas.Image());
        int dark = 0;
        const QImage& img = inPlace.canvas.Image();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
        EXPECT_GT(dark, 600);
    }
}

TEST(DataFloatEdges, ShortAndStrangeCurvesDrawAndHitSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<float>> shapes = {
        {}, {50}, {kNull}, {kNull, kNull, kNull}, {nan, 10, nan}, {10, kNull, 30, kNull},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.size());
        for (int type = 0; type <= 7; ++type) {
            Plot p("plan&edges", type, 10);
            p.Fill(shape);
            p.c->Draw(0, 0);
            p.s->ScrollPoint(-3, 0, 0, 0, 600, 400);
            p.c->Draw(0, 0);
            for (int x : {0, 12, 300, 609, 700}) {
                HitQuery q;
                q.kind = 1;
                q.x = x;
                q.y = 300;
                p.c->FindObj("DATAFLOAT", &q);
            }
            for (float x : {-1.0f, 0.0f, 0.5f, 3.0f, 100.0f}) {
                p.c->Value(x, 1);
                p.c->Value(x, 2);
            }
        }
    }
}

TEST(DataFloatEdges, NothingToDrawWithoutScaleSurfaceOrPen) {
    Plot p("plan&bare", DATAFLOAT::kClippedCurve, 10);
    p.Fill({1, 2, 3});
    const float zero = 0;
    DataDrawFltPencil(p.c->PencilCurrent()->Name(), "SCALEA", &zero);
    p.c->Draw(0, 0);
    EXPECT_EQ(p.c->Point2PhysA(100, p.s, 0), 0);
    EXPECT_EQ(p.c->Phys2PointA(5, p.s, 0), 0);
    p.c->PlanshetCurrent(nullptr);
    EXPECT_EQ(p.c->Draw(0, 0), 0);
    const QImage& img = p.canvas.Image();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixel(x, y), 0xFFFFFFFFu);
}

}  // namespace
