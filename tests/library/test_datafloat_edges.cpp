// labels: memory
// Float curves at the edges of their data: long records read in place
// against the same records supplied through a hook, and curves with no,
// one, null or unordered values drawn and hit without reading outside them.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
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

// How many pointer positions of a grid over the plot and around it hit the
// curve; a hit answers the curve itself and writes nothing into the query.
int GridHits(Plot& p) {
    int hits = 0;
    for (int x = 0; x <= 700; x += 4)
        for (int y = 0; y <= 420; y += 4) {
            HitQuery q;
            q.kind = 1;
            q.x = x;
            q.y = y;
            q.zone = 0x55;
            OBJ* hit = p.c->FindObj("DATAFLOAT", &q);
            EXPECT_EQ(q.zone, 0x55);
            if (!hit) continue;
            EXPECT_EQ(hit, p.c);
            ++hits;
        }
    return hits;
}

// Value at x = -1, 0, 0.5, 3 and 100 (the records lie at 0, 1, 2, ...):
// kNull stands for the null value, NaN for not a number.
constexpr float kXs[] = {-1.0f, 0.0f, 0.5f, 3.0f, 100.0f};
using Answers = std::array<float, std::size(kXs)>;

TEST(DataFloatEdges, ShortAndStrangeCurvesDrawAndHitSafely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float N = kNull;
    struct Shape {
        std::vector<float> values;
        Answers mode1, mode2;
        bool hit;  // a pointer on the curve hits it (draw types above 1)
    };
    const Shape shapes[] = {
        {{}, {N, N, N, N, N}, {N, N, N, N, N}, false},
        // One record: its own value at its index, and in mode 2 to its left
        // too; there is no last pair to extend to its right. No segment to hit.
        {{50}, {N, 50, N, N, N}, {50, 50, N, N, N}, false},
        {{kNull}, {N, N, N, N, N}, {N, N, N, N, N}, false},
        {{kNull, kNull, kNull}, {N, N, N, N, N}, {N, N, N, N, N}, false},
        // A NaN is no null value: it spreads into every segment it ends.
        {{nan, 10, nan}, {N, nan, nan, N, N}, {nan, nan, nan, nan, nan}, false},
        // Every segment has a null end; the last index with a value is 2.
        {{10, kNull, 30, kNull}, {N, N, N, N, N}, {N, N, N, N, N}, false},
        // The shortest curve with a segment, to show the hits are aimed right.
        {{20, 40}, {N, 20, 30, N, N}, {0, 20, 30, 80, 2020}, true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(::testing::PrintToString(shape.values));
        for (int type = 0; type <= 7; ++type) {
            SCOPED_TRACE(type);
            Plot p("plan&edges", type, 10);
            p.Fill(shape.values);
            p.c->Draw(0, 0);
            p.s->ScrollPoint(-3, 0, 0, 0, 600, 400);
            p.c->Draw(0, 0);
            for (int x : {0, 12, 300, 609, 700}) {
                HitQuery q;
                q.kind = 1;
                q.x = x;
                q.y = 300;
                EXPECT_EQ(p.c->FindObj("DATAFLOAT", &q), nullptr) << x;
            }
            const int hits = GridHits(p);
            if (shape.hit && type > 1)
                EXPECT_GT(hits, 0);
            else
                EXPECT_EQ(hits, 0);
            for (int mode : {1, 2}) {
                const Answers& want = mode == 1 ? shape.mode1 : shape.mode2;
                for (size_t k = 0; k < std::size(kXs); ++k) {
                    const float got = p.c->Value(kXs[k], mode);
                    if (std::isnan(want[k]))
                        EXPECT_TRUE(std::isnan(got))
                            << "mode " << mode << " x " << kXs[k] << ": " << got;
                    else
                        EXPECT_EQ(got, want[k]) << "mode " << mode << " x " << kXs[k];
                }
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
