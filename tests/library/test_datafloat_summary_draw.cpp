// labels: memory
// A long float curve drawn with the summary of its values must show the very
// pixels it shows when every record is read: long random curves with null
// gaps, NaN values, excursions out of the ordinate window, at several zooms
// and after scrolls, clipped and paged, and after each kind of edit of the
// records between two drawings.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"

namespace {

constexpr float kNull = 4294967296.0f;
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

struct Random {
    uint32_t seed;
    uint32_t Next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    bool OneIn(uint32_t n) { return n > 0 && Next() % n == 0; }
    float Unit() { return float(Next()) / float(1 << 24); }
};

// How a random curve is made: records spread evenly over the abscissa from
// -50 to 650, values around 200 within +-amplitude, with nulls, NaN values
// and excursions to 900 each about once in so many records (0 for never).
struct Shape {
    size_t records;
    float amplitude;
    uint32_t nullEvery, nanEvery, spikeEvery;
};

std::vector<POSITIONPHYS> MakeRecords(const Shape& shape, uint32_t seed) {
    Random r{seed};
    std::vector<POSITIONPHYS> p(shape.records);
    const double step = 700.0 / double(shape.records);
    float walk = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        walk = std::clamp(walk + (r.Unit() - 0.5f) * 0.05f, -1.0f, 1.0f);
        float v = 200 + shape.amplitude * (0.7f * walk + 0.3f * (r.Unit() - 0.5f));
        if (r.OneIn(shape.spikeEvery)) v = 900;
        if (r.OneIn(shape.nanEvery)) v = kNan;
        // Nulls come in short runs: a gap in the curve.
        if (r.OneIn(shape.nullEvery)) {
            for (size_t k = 0; k < 20 && i < p.size(); ++k, ++i)
                p[i] = {float(-50 + step * double(i)), kNull};
            --i;
            continue;
        }
        p[i] = {float(-50 + step * double(i)), v};
    }
    return p;
}

// A surface that keeps the device polylines it is handed, with the plan's
// frame: the calls themselves, not only their pixels, must be the same.
class Recorder : public PLANSHET {
  public:
    Recorder(const REGIONPOINT& region, const REGIONPOINT& absciss, const REGIONPOINT& ordinat,
             float resolutionA, float resolutionO)
        : PLANSHET("recorder", &region, &absciss, &ordinat, resolutionA, resolutionO, nullptr,
                   nullptr, nullptr) {}
    void LinePoint(POSITIONPOINT* p, int n, PENCIL*, int) override { lines.emplace_back(p, p + n); }
    std::vector<std::vector<POSITIONPOINT>> lines;
};

// A 640 x 460 window with a 600 x 400 plan at (10, 20), as the other drawing
// tests have it.
struct SummaryDraw : ::testing::Test {
    grafon::CanvasWidget widget;
    PLANSHETWINDOWS98HND* s = nullptr;
    DATAFLOAT* c = nullptr;

    void SetUp() override {
        widget.resize(640, 460);
        widget.show();
        make_plan plan;
        plan.planshet = "plan&summary";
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

    // zoom: axis points per abscissa unit; window: the ordinate's origin
    // and span in units.
    void Build(int typeDraw, const std::vector<POSITIONPHYS>& records, float zoom, float begO,
               float spanO) {
        delete_DATAFLOAT(c);
        make_datafloat r;
        r.series = "curve";
        r.planshet = "plan&summary";
        r.penSTYLE = 1;
        r.penWIDTH = 1;
        r.penCOLOR = 0;
        r.TYPEDRAW = typeDraw;
        r.SCALEA = 1.0f / (zoom * s->ResolutionA());
        r.SCALEO = spanO / (400 * s->ResolutionO());
        r.BEGGRENO = begO;
        r.TITLEA = r.TITLEO = "~";
        c = Make_DataFloatVis(&r);
        c->AddDataBuf(records.data(), records.size());
        c->Sorting(nullptr);
        c->LegParam().surface = s;
        c->LegendFlt()->Draw(&c->LegParam());
    }

    const QImage& Picture() { return widget.Canvas()->Image(); }

    // Draws from scroll 0, then after each scroll in turn, and returns the
    // picture after each drawing (a scroll keeps what was drawn, shifted).
    std::vector<QImage> Pictures(bool summary, const std::vector<int>& scrolls) {
        c->DrawFromSummary(summary);
        s->ScrollPoint(-s->ScrollOffsetA(), -s->ScrollOffsetO(), 0, 0, 600, 400);
        c->DrawOffsets()[0] = s->ScrollOffsetA();
        widget.Canvas()->Image().fill(Qt::white);
        std::vector<QImage> out;
        c->Draw(0, 0);
        out.push_back(Picture().copy());
        for (int d : scrolls) {
            s->ScrollPoint(d, 0, 0, 0, 600, 400);
            c->Draw(0, 0);
            out.push_back(Picture().copy());
        }
        return out;
    }

    // The polylines the curve hands a recording surface of the same frame,
    // drawn whole, then after a scroll of part of the window.
    std::vector<std::vector<POSITIONPOINT>> Calls(bool summary) {
        Recorder r({10, 20, 610, 420}, {0, 400, 600, 400}, {0, 400, 0, 0}, s->ResolutionA(),
                   s->ResolutionO());
        c->DrawFromSummary(summary);
        c->PlanshetCurrent(&r);
        // The legend lays itself out on its first drawing on a surface.
        c->LegParam().surface = &r;
        c->LegendFlt()->Draw(&c->LegParam());
        r.lines.clear();
        c->DrawOffsets()[0] = 0;
        c->Draw(0, 0);
        r.ScrollPoint(130, 0, 0, 0, 600, 400);
        c->Draw(0, 0);
        c->PlanshetCurrent(s);
        c->LegParam().surface = s;
        return r.lines;
    }

    static int DifferentPixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    static int DarkPixels(const QImage& a) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += qGray(a.pixel(x, y)) < 128;
        return n;
    }

    void ExpectSamePictures(const std::vector<int>& scrolls) {
        const std::vector<QImage> fast = Pictures(true, scrolls);
        EXPECT_GT(c->SummaryBytes(), 0u);  // the summary was used
        const std::vector<QImage> plain = Pictures(false, scrolls);
        ASSERT_EQ(fast.size(), plain.size());
        EXPECT_GT(DarkPixels(plain.front()), 200);  // a curve to compare
        for (size_t k = 0; k < fast.size(); ++k)
            EXPECT_EQ(DifferentPixels(fast[k], plain[k]), 0) << "after drawing " << k;
    }
};

TEST_F(SummaryDraw, RandomCurvesShowTheSamePixels) {
    const struct {
        const char* what;
        Shape shape;
        float zoom, begO, spanO;
    } cases[] = {
        {"fitted, a few hundred records a column", {200000, 200, 0, 0, 0}, 1, 0, 400},
        {"fitted, thousands a column", {3000000, 200, 0, 0, 0}, 1, 0, 400},
        {"null gaps and NaN values", {200000, 200, 20000, 30000, 0}, 1, 0, 400},
        {"excursions out of the window", {200000, 200, 0, 0, 5000}, 1, 0, 400},
        {"everything at once", {300000, 200, 40000, 40000, 7000}, 1, 0, 400},
        {"a window narrower than the values", {200000, 200, 0, 0, 0}, 1, 150, 100},
        {"zoomed in", {200000, 200, 30000, 0, 9000}, 6, 0, 400},
        {"zoomed out", {200000, 200, 30000, 30000, 0}, 0.3f, 0, 400},
        {"a few records a column", {6000, 200, 0, 0, 600}, 1, 0, 400},
    };
    // Scrolls of part of the window either way, then beyond it.
    const std::vector<int> scrolls = {37, 250, -100, -1, 700, -650};
    uint32_t seed = 1;
    for (const auto& t : cases)
        for (int type : {int(DATAFLOAT::kClippedCurve), int(DATAFLOAT::kPagingCurve)}) {
            SCOPED_TRACE(testing::Message() << t.what << ", draw type " << type);
            Build(type, MakeRecords(t.shape, seed++), t.zoom, t.begO, t.spanO);
            ExpectSamePictures(scrolls);
        }
}

// More records than the drawing hands the surface at once: the curve goes
// in pieces, and the pieces must end where they end without the summary.
TEST_F(SummaryDraw, CurveLongerThanOnePieceShowsTheSamePixels) {
    const Shape shapes[] = {{5500000, 200, 0, 0, 0}, {5500000, 200, 0, 0, 400000}};
    uint32_t seed = 50;
    for (const Shape& shape : shapes)
        for (int type : {int(DATAFLOAT::kClippedCurve), int(DATAFLOAT::kPagingCurve)}) {
            SCOPED_TRACE(testing::Message() << "excursion every " << shape.spikeEvery
                                            << ", draw type " << type);
            Build(type, MakeRecords(shape, seed++), 1, 0, 400);
            ExpectSamePictures({120});
            const auto calls = Calls(true);
            EXPECT_GT(calls.size(), 1u);
            EXPECT_TRUE(calls == Calls(false));
        }
}

// Every kind of edit between two drawings: the drawing after it must show
// the edited records, as a drawing that reads every record shows them.
TEST_F(SummaryDraw, EditsBetweenDrawingsShowAsWithoutTheSummary) {
    const std::vector<POSITIONPHYS> records = MakeRecords({150000, 200, 0, 0, 0}, 77);
    auto at = [&](size_t i) { return records[i].x; };
    const struct {
        const char* what;
        std::function<void(DATAFLOAT&)> edit;
    } cases[] = {
        {"a value overwritten at its index",
         [&](DATAFLOAT& d) {
             float v = 900;
             d.SetData(&v, at(70000));
         }},
        {"a value written by record number",
         [&](DATAFLOAT& d) {
             const float v = 20;
             d.SetData(&v, 90001UL);
         }},
        {"a record inserted between two",
         [&](DATAFLOAT& d) {
             float v = 390;
             d.SetData(&v, (at(50000) + at(50001)) / 2);
         }},
        {"records deleted", [&](DATAFLOAT& d) { d.DelData(60000UL, 75000UL); }},
        {"an index moved", [&](DATAFLOAT& d) { d.SetIndex(at(30000) + 40, 30001UL); }},
        {"records appended at once",
         [&](DATAFLOAT& d) {
             std::vector<POSITIONPHYS> more;
             for (int k = 1; k <= 30000; ++k) more.push_back({650 + k * 0.001f, 390});
             d.AddDataBuf(more.data(), more.size());
         }},
        {"records appended one by one between drawings",
         [&](DATAFLOAT& d) {
             for (int k = 1; k <= 3000; ++k) {
                 float v = float(50 + k % 300);
                 d.SetData(&v, 650 + k * 0.01f);
                 if (k % 1000 == 0) d.Draw(0, 0);
             }
         }},
        {"records appended in pieces, the summary brought after each",
         [&](DATAFLOAT& d) {
             for (int piece = 0; piece < 3; ++piece) {
                 std::vector<POSITIONPHYS> more;
                 for (int k = 1; k <= 10000; ++k)
                     more.push_back({650 + (piece * 10000 + k) * 0.001f, float(100 + piece * 90)});
                 d.AddDataBuf(more.data(), more.size());
                 d.BringSummary();
             }
         }},
        {"records written in place, then told",
         [&](DATAFLOAT& d) {
             auto* p = static_cast<POSITIONPHYS*>(d.GetDataPointer());
             for (size_t i = 100000; i < 100300; ++i) p[i].y = 5;
             d.Edited();
         }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Scrolled too, so that appended records come into view.
        Build(DATAFLOAT::kClippedCurve, records, 1, 0, 400);
        const QImage before = Pictures(true, {60}).back();
        t.edit(*c);
        const std::vector<QImage> fast = Pictures(true, {60});
        const std::vector<QImage> plain = Pictures(false, {60});
        EXPECT_GT(DifferentPixels(before, plain.back()), 0);  // the edit shows
        for (size_t k = 0; k < fast.size(); ++k)
            EXPECT_EQ(DifferentPixels(fast[k], plain[k]), 0) << "after drawing " << k;
    }
}

}  // namespace
