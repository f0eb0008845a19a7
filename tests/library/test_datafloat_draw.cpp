// Float curves drawn for real on a window surface under the offscreen
// platform, checked on the pixels the widget shows.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <vector>

#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr float kNull = 4294967296.0f;

// A 640 x 460 window with a 600 x 400 plan at (10, 20): axis point (a, o)
// shows at (10 + a, 420 - o). Curves are built with one unit per point.
struct Draw : ::testing::Test {
    grafon::CanvasWidget widget;
    PLANSHETWINDOWS98HND* s = nullptr;
    DATAFLOAT* c = nullptr;

    void SetUp() override {
        widget.resize(640, 460);
        widget.show();
        make_plan plan;
        plan.planshet = "plan&draw";
        const char* e[] = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                           "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        for (int i = 0; i < 12; ++i) plan.expression[size_t(i)] = e[i];
        plan.left = 10;
        plan.top = 20;
        plan.width = 600;
        plan.height = 400;
        plan.hwnd = widget.Canvas();
        s = Make_Plan(&plan);
    }
    void TearDown() override {
        delete_DATAFLOAT(c);
        delete_PLANSHETWINDOWS98HND(s);
    }

    void Build(int typeDraw, const std::vector<std::pair<float, float>>& points) {
        make_datafloat r;
        r.series = "curve";
        r.planshet = "plan&draw";
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.penCOLOR = 0;
        r.TYPEDRAW = typeDraw;
        r.SCALEA = 1.0f / s->ResolutionA();
        r.SCALEO = 1.0f / s->ResolutionO();
        r.TITLEA = r.TITLEO = "~";  // no strips: the plot keeps the whole plan
        c = Make_DataFloatVis(&r);
        for (auto [x, v] : points) c->SetData(&v, x);
        c->Sorting(nullptr);
        // The legend lays itself out on its first drawing; do that here so
        // that each test's Draw draws.
        c->LegParam().surface = s;
        c->LegendFlt()->Draw(&c->LegParam());
    }

    QImage Shown() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static int X(int a) { return 10 + a; }
    static int Y(int o) { return 420 - o; }
    static bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }
    // Dark pixels within one point of (x, y).
    static bool DarkNear(const QImage& img, int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (Dark(img, x + dx, y + dy)) return true;
        return false;
    }
    static int DarkIn(const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += Dark(img, x, y);
        return n;
    }
    void Whiten() {
        widget.Canvas()->Image().fill(Qt::white);
        widget.update();
    }
};

TEST_F(Draw, BuiltCurveShowsOnItsLineOnly) {
    Build(DATAFLOAT::kClippedCurve, {{0, 100}, {300, 100}, {600, 250}});
    EXPECT_EQ(c->Draw(0, 0), 1);
    const QImage img = Shown();
    EXPECT_TRUE(DarkNear(img, X(150), Y(100)));
    EXPECT_TRUE(DarkNear(img, X(450), Y(175)));
    EXPECT_TRUE(DarkNear(img, X(590), Y(245)));
    EXPECT_FALSE(DarkNear(img, X(150), Y(110)));
    EXPECT_FALSE(DarkNear(img, X(450), Y(100)));
    EXPECT_EQ(DarkIn(img, QRect(X(0), Y(400), 600, 140)), 0);  // above the curve
}

TEST_F(Draw, DrawTypesThatDrawNoCurve) {
    const struct {
        int type;
        unsigned char result;
    } cases[] = {{0, 0}, {1, 1}, {0xFF07, 1}, {0xFF03, 1}, {2, 1}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.type);
        delete_DATAFLOAT(c);
        Whiten();
        Build(t.type, {{0, 100}, {600, 300}});
        EXPECT_EQ(c->Draw(0, 0), t.result);
        EXPECT_EQ(DarkIn(Shown(), QRect(0, 0, 640, 460)), 0);
    }
}

TEST_F(Draw, ClippingCutsAtTheEdgesAndNullsBreakTheLine) {
    Build(DATAFLOAT::kClippedCurve,
          {{0, 100}, {100, 100}, {150, kNull}, {200, 100}, {300, 100}, {400, 700}, {500, 100}});
    c->Draw(0, 0);
    const QImage img = Shown();
    EXPECT_TRUE(DarkNear(img, X(50), Y(100)));
    EXPECT_FALSE(DarkNear(img, X(150), Y(100)));  // the null record's neighbours
    EXPECT_FALSE(DarkNear(img, X(125), Y(100)));
    EXPECT_TRUE(DarkNear(img, X(250), Y(100)));
    // The peak leaves through the top edge and nothing is drawn above it.
    EXPECT_TRUE(DarkNear(img, X(350), Y(400)));
    EXPECT_EQ(DarkIn(img, QRect(0, 0, 640, Y(400) - 1)), 0);
}

// A long curve wholly inside its window is reduced in the pass that proves
// it inside, and one leaving it now and then skips the blocks of records
// found inside; either must draw what the clipping draws point by point,
// which a null value inside the window (where no record holds it) forces.
TEST_F(Draw, LongCurveInsideItsWindowDrawsAsClipped) {
    for (int leaveEvery : {0, 97, 300})
        for (int type : {int(DATAFLOAT::kClippedCurve), int(DATAFLOAT::kPagingCurve)}) {
            SCOPED_TRACE(type);
            SCOPED_TRACE(leaveEvery);
            // The strip's ends lie between records far apart, so the segments
            // from its ends to the dense records between show on their own.
            std::vector<std::pair<float, float>> points = {{-5, 50}};
            for (int k = 0; k <= 23480; ++k)
                points.push_back(
                    {3 + float(k) / 40, leaveEvery && k % leaveEvery == 0
                                            ? 700.0f
                                            : float(200 + 150 * std::sin(k / 700.0) + k % 17)});
            points.push_back({650, 380});
            delete_DATAFLOAT(c);
            Whiten();
            Build(type, points);
            c->Draw(0, 0);
            const QImage reduced = Shown();
            EXPECT_GT(DarkIn(reduced, QRect(X(0), Y(400), 600, 400)), 10000);
            const float inside = 33.0f;  // below every record, inside the window
            c->NullValue(&inside);
            Whiten();
            c->Draw(0, 0);
            EXPECT_EQ(Shown(), reduced);
        }
}

TEST_F(Draw, PagingMovesTheOrdinateWindowByWholeSpans) {
    Build(DATAFLOAT::kPagingCurve, {{0, 100}, {100, 100}, {200, 500}, {300, 500}});
    c->Draw(0, 0);
    EXPECT_NEAR(s->BegOGren(), 400, 0.01);
    const QImage img = Shown();
    EXPECT_TRUE(DarkNear(img, X(50), Y(100)));   // the first window
    EXPECT_TRUE(DarkNear(img, X(250), Y(100)));  // 500 in the window from 400
    EXPECT_TRUE(DarkNear(img, X(125), Y(200)));
    EXPECT_TRUE(DarkNear(img, X(174), Y(399)));  // leaving by the top edge
    EXPECT_TRUE(DarkNear(img, X(187), Y(50)));   // and coming in at the bottom
}

TEST_F(Draw, ScrollDrawsOnlyTheUncoveredStrip) {
    std::vector<std::pair<float, float>> points;
    for (int x = -1000; x <= 2000; x += 5) points.push_back({float(x), 200});
    Build(DATAFLOAT::kClippedCurve, points);
    c->Draw(0, 0);
    EXPECT_TRUE(DarkNear(Shown(), X(300), Y(200)));

    const struct {
        int scroll;
        int from, to;  // axis points drawn after the scroll
    } cases[] = {{10, 590, 600}, {-10, 0, 10}, {0, 0, 600}, {700, 0, 600}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.scroll);
        Whiten();
        s->ScrollPoint(t.scroll, 0, 0, 0, 600, 400);
        c->Draw(0, 0);
        const QImage img = Shown();
        int first = -1, last = -1;
        for (int a = 0; a <= 600; ++a)
            if (Dark(img, X(a), Y(200))) {
                if (first < 0) first = a;
                last = a;
            }
        EXPECT_NEAR(first, t.from, 1);
        EXPECT_NEAR(last, t.to, 1);
    }
    // The scroll shifts the curve's own conversions unless told to leave it out.
    EXPECT_NEAR(c->Point2PhysA(0, s, 0), 700, 0.01);
    EXPECT_NEAR(c->Point2PhysA(0, s, 1), 0, 0.01);
    EXPECT_EQ(c->Phys2PointA(710, s, 0), 10);
}

TEST_F(Draw, PointerHitsWithinFourPoints) {
    Build(DATAFLOAT::kClippedCurve, {{0, 100.5f}, {100, 100.5f}, {120, 300.5f}, {600, 300.5f}});
    const struct {
        int a, o;
        bool hit;
    } cases[] = {
        {50, 104, true},  {50, 105, false},  {50, 96, true}, {50, 95, false},
        {110, 250, true}, {109, 250, false},  // the steep segment, by its abscissa
        {400, 300, true}, {400, 310, false},
    };
    for (const auto& t : cases) {
        HitQuery q;
        q.kind = 1;
        q.x = X(t.a);
        q.y = Y(t.o);
        EXPECT_EQ(c->FindObj("DATAFLOAT", &q) == c, t.hit) << t.a << " " << t.o;
    }
    HitQuery q;
    q.kind = 1;
    q.x = X(50);
    q.y = Y(100);
    EXPECT_EQ(c->FindObj("DATAFLOAT", &q), c);
    EXPECT_EQ(c->FindObj("PENCIL", &q), nullptr);
    q.kind = 2;
    EXPECT_EQ(c->FindObj("DATAFLOAT", &q), nullptr);
    q.kind = 1;
    const int32_t legendOnly = 1;
    DataDrawFltPencil(c->PencilCurrent()->Name(), "TYPEDRAW", &legendOnly);
    EXPECT_EQ(c->FindObj("DATAFLOAT", &q), nullptr);
}

TEST_F(Draw, LabelAndTickTypesMarkThePlot) {
    Build(DATAFLOAT::kValueLabels, {{0, 100}, {600, 100}});
    c->Draw(0, 0);
    QImage img = Shown();
    EXPECT_GT(DarkIn(img, QRect(X(0), Y(140), 200, 80)), 20);  // numbers near the curve
    EXPECT_FALSE(DarkNear(img, X(300), Y(300)));
    delete_DATAFLOAT(c);

    for (int type : {DATAFLOAT::kNumericTicks, DATAFLOAT::kTimeTicks}) {
        SCOPED_TRACE(type);
        Whiten();
        Build(type, {{0, 100}, {600, 100}});
        const float big = 100 * s->ResolutionA(), small = 25 * s->ResolutionA();
        DataFloatLegParam(c, "DELTAB", &big);
        DataFloatLegParam(c, "DELTAS", &small);
        c->Draw(0, 0);
        img = Shown();
        const int shift = type == DATAFLOAT::kTimeTicks ? 2 : 0;
        EXPECT_TRUE(Dark(img, X(100 + shift), Y(5)));  // a major tick's ends
        EXPECT_TRUE(Dark(img, X(100 + shift), Y(395)));
        EXPECT_TRUE(Dark(img, X(125 + shift), Y(395)));  // a minor tick from the edge
        EXPECT_FALSE(Dark(img, X(125 + shift), Y(150)));
        EXPECT_FALSE(Dark(img, X(150 + shift + 10), Y(5)));
        delete_DATAFLOAT(c);
        c = nullptr;
    }
}

}  // namespace
