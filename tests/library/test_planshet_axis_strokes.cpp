// Grid strokes that the window surface steps into its image itself (dashed
// one-pixel pens, solid two-pixel pens along a row or column) must set the
// very pixels the painter sets for the same pen, raster operation and
// background mode: each case is drawn both ways over a striped picture and
// compared pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "grafon/axisstroke.h"
#include "grafon/gdimap.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "grafon/windowcanvas.h"

namespace {

constexpr int kW = 90, kH = 70;
constexpr int kCopyPen = 13, kMaskPen = 9;

// A picture the mask operation visibly combines with: coloured stripes.
void Stripes(QImage& img) {
    const QRgb colours[] = {0xFFFFFFFF, 0xFF33CC99, 0xFFF0F0F0, 0xFF8040C0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, colours[(x / 3 + y / 5) % 4]);
}

// The surface covers the whole canvas; axis point (a, o) is device (a, kH - o).
struct AxisStrokes : ::testing::Test {
    grafon::WindowCanvas canvas{QSize(kW, kH)};
    PLANSHETWINDOWS98HND* s = nullptr;
    PENCIL pen{"pen&axis"};

    void SetUp() override {
        const REGIONPOINT region{0, 0, kW, kH}, a{0, kH, kW, kH}, o{0, kH, 0, 0};
        s = new PLANSHETWINDOWS98HND("plan&axis", &region, &a, &o, 1, 1, &canvas);
    }
    void TearDown() override { delete_PLANSHETWINDOWS98HND(s); }

    // The painter's picture of the same stroke over the same start.
    static QImage Painted(QImage start, QPoint p, QPoint q, const PENCIL& pen, int rop,
                          bool opaque) {
        QPainter painter(&start);
        painter.setPen(*grafon::PenFromPencil(pen));
        painter.setCompositionMode(*grafon::LineRop(rop));
        painter.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
        painter.setBackground(QColor(Qt::white));
        const QPoint pts[2] = {p, q};
        painter.drawPolyline(pts, 2);
        painter.end();
        return start;
    }
};

struct Stroke {
    int a1, o1, a2, o2;
};

const Stroke kStrokes[] = {
    {10, 5, 10, 60},      // up the screen
    {20, 60, 20, 5},      // down
    {3, 30, 80, 30},      // rightward
    {85, 40, 4, 40},      // leftward
    {40, -300, 40, 500},  // clipped at both ends, pattern restarting at the clip
    {50, 400, 50, -17},      {-250, 12, 301, 12}, {0, 0, 0, kH},     // along the image's edges
    {kW - 1, 2, kW - 1, 33}, {1, kH, 60, kH},     {-1, 10, -1, 50},  // a column beside the image
    {30, 20, 30, 21},                                                // one pixel long
    {33, 44, 33, 44},  // no length: a dashed pen sets nothing (the wide dot is the painter's)
};

// The first pixel where two pictures differ, or "none".
std::string FirstDifference(const QImage& got, const QImage& want) {
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "none";
}

}  // namespace

TEST_F(AxisStrokes, SamePixelsAsThePainter) {
    const struct { int style, width; } pens[] = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 2}, {7, 2}};
    for (const auto& pn : pens)
        for (int rop : {kCopyPen, kMaskPen})
            for (const Stroke& st : kStrokes) {
                if (pn.width == 2 && st.a1 == st.a2 && st.o1 == st.o2) continue;
                SCOPED_TRACE(testing::Message()
                             << "style " << pn.style << " width " << pn.width << " rop " << rop
                             << " from (" << st.a1 << ", " << st.o1 << ") to (" << st.a2 << ", "
                             << st.o2 << ")");
                pen.STYLE = pn.style;
                pen.WIDTH = pn.width;
                pen.COLOR = 0x2060A0;
                Stripes(canvas.Image());
                const QImage before = canvas.Image().copy();
                POSITIONPOINT p[2] = {{st.a1, st.o1}, {st.a2, st.o2}};
                s->LinePoint(p, 2, &pen, rop);  // converts p to device points
                const QImage want =
                    Painted(before, {p[0].x, p[0].y}, {p[1].x, p[1].y}, pen, rop, true);
                ASSERT_EQ(FirstDifference(canvas.Image(), want), "none");
            }
}

// Off-screen drawing after a transparent text leaves a dashed pen's gaps as
// they were.
TEST_F(AxisStrokes, TransparentGapsInsideAPath) {
    pen.STYLE = 3;
    pen.WIDTH = 1;
    pen.COLOR = 0x0000FF;
    for (int rop : {kCopyPen, kMaskPen}) {
        SCOPED_TRACE(rop);
        Stripes(canvas.Image());
        const QImage before = canvas.Image().copy();
        s->BegPath(grafon::kSrcCopy);
        s->PrintText("", 0, 0, 0, nullptr, 0xFFFFFF, 1);
        POSITIONPOINT p[2] = {{15, 3}, {15, 66}};
        s->LinePoint(p, 2, &pen, rop);
        s->EndPath(grafon::kSrcCopy);
        EXPECT_EQ(FirstDifference(canvas.Image(),
                                  Painted(before, {15, kH - 3}, {15, kH - 66}, pen, rop, false)),
                  "none");
    }
}

// A reduced curve goes up and down each column several times; the surface
// fills each column's span at once. Its pixels must be the union of what the
// strokes set one by one: a one-pixel stroke from its start up to, not
// including, its end; a wider pen the same over its width, plus its square
// around every point.
TEST_F(AxisStrokes, ColumnChainsSetWhatTheirStrokesSet) {
    grafon::WindowCanvas refCanvas{QSize(kW, kH)};
    const REGIONPOINT region{0, 0, kW, kH}, a{0, kH, kW, kH}, o{0, kH, 0, 0};
    PLANSHETWINDOWS98HND ref("plan&reference", &region, &a, &o, 1, 1, &refCanvas);
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    const struct {
        int width, rop;
    } pens[] = {{1, kCopyPen}, {1, kMaskPen}, {2, kCopyPen}, {3, kCopyPen}, {4, kCopyPen}};
    for (const auto& pn : pens)
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(testing::Message()
                         << "width " << pn.width << " rop " << pn.rop << " trial " << trial);
            // Columns of one to six points, some repeated, some beyond the
            // image's top or bottom, a few columns beyond its sides; the
            // curve often ends inside the image, where its last stroke
            // leaves its end point out.
            std::vector<POSITIONPOINT> pts;
            const int lastX = kW - 8 + next(12);
            for (int x = -3 + next(3); x < lastX; x += 1 + next(2)) {
                const int n = 1 + next(6);
                for (int k = 0; k < n; ++k) {
                    const int y = next(5) == 0 && !pts.empty() ? pts.back().y : next(kH + 20) - 10;
                    pts.push_back({x, y});
                }
            }
            pen.STYLE = 1;
            pen.WIDTH = pn.width;
            pen.COLOR = 0x2060A0;
            Stripes(canvas.Image());
            Stripes(refCanvas.Image());
            std::vector<POSITIONPOINT> axisPts = pts;
            s->LinePoint(axisPts.data(), int(axisPts.size()), &pen, pn.rop);

            // The reference, stroke by stroke, in device points (x, kH - o).
            QImage& want = refCanvas.Image();
            const QRgb ink = 0xFFA06020;
            const bool mask = pn.rop == kMaskPen;
            const int w = pn.width;
            auto put = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= kW || y >= kH) return;
                want.setPixel(x, y, mask ? (want.pixel(x, y) & ink) | 0xFF000000 : ink);
            };
            for (size_t i = 0; i < pts.size(); ++i) {
                const int x = pts[i].x, y = kH - pts[i].y;
                if (w > 1)
                    for (int dy = 0; dy < w; ++dy)
                        for (int dx = 0; dx < w; ++dx) put(x - w / 2 + dx, y - w / 2 + dy);
                if (i + 1 == pts.size()) break;
                const int y2 = kH - pts[i + 1].y;
                if (pts[i + 1].x != pts[i].x) {
                    POSITIONPOINT seg[2] = {pts[i], pts[i + 1]};
                    ref.LinePoint(seg, 2, &pen, pn.rop);
                    continue;
                }
                const int step = y2 > y ? 1 : -1;
                for (int k = 0; k < std::max(w, 1); ++k)
                    for (int yy = y; yy != y2; yy += step) put(x - w / 2 + k, yy);
            }
            ASSERT_EQ(FirstDifference(canvas.Image(), want), "none");
        }
}

// Spans filled together, row by row, set what filling them one by one sets:
// spans in any order, a column twice, spans reaching past every edge of an
// image whose width is no multiple of the columns filled at once, and of
// pictures whose rows begin anywhere in a cache line.
TEST(ColumnSpans, SameAsFillingThemOneByOne) {
    uint32_t seed = 99;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    const struct {
        int width, offset;  // pixels from a cache line's start to the picture's
    } layouts[] = {{kW, 0}, {96, 0}, {96, 5}, {96, 15}};
    for (const auto& layout : layouts)
        for (bool mask : {false, true})
            for (int trial = 0; trial < 10; ++trial) {
                SCOPED_TRACE(testing::Message()
                             << "width " << layout.width << " offset " << layout.offset << " mask "
                             << mask << " trial " << trial);
                std::vector<grafon::ColumnSpan> spans;
                int x = -2;
                for (int k = 0, n = 1 + next(120); k < n; ++k) {
                    x += next(6) == 0 ? -next(20) : next(3);  // mostly on, sometimes back
                    const int top = next(kH + 10) - 5;
                    spans.push_back({x, top, top + next(kH) - 3});
                }
                std::vector<uint32_t> pixels(size_t(layout.width) * kH + 32);
                auto* line = reinterpret_cast<uchar*>(
                    (reinterpret_cast<uintptr_t>(pixels.data()) + 63) / 64 * 64);
                QImage got(line + 4 * layout.offset, layout.width, kH, layout.width * 4,
                           QImage::Format_RGB32);
                QImage want(layout.width, kH, QImage::Format_RGB32);
                Stripes(got);
                Stripes(want);
                grafon::FillColumnSpans(got, spans, 0x2060A0, mask);
                for (const grafon::ColumnSpan& s : spans)
                    grafon::FillPixels(want, s.x, s.x, s.top, s.bottom, 0x2060A0, mask);
                ASSERT_EQ(FirstDifference(got, want), "none");
            }
}

// Spans far apart (a grid) filled row by row set what filling them one by
// one sets: full-height lines, lines of a few lengths (bands of rows that
// share their spans), and spans of random extents, more bands than the row
// walk groups; spans past the picture's edges and a column twice.
TEST(ColumnSpans, SparseSameAsFillingThemOneByOne) {
    uint32_t seed = 5;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    const struct {
        const char* what;
        int lines, lengths;  // lengths 0: random extents
    } cases[] = {{"one band", 150, 1},
                 {"a few bands", 120, 3},
                 {"random extents, a few dozen bands", 20, 0},
                 {"random extents, many bands", 90, 0}};
    for (const auto& c : cases)
        for (bool mask : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << " mask " << mask);
            std::vector<grafon::ColumnSpan> spans;
            for (int k = 0; k < c.lines; ++k) {
                const int x = next(kW + 6) - 3;
                const int top = c.lengths ? -2 + 7 * next(c.lengths) : next(kH + 10) - 5;
                const int bottom = c.lengths ? kH + 1 - 5 * next(c.lengths) : top + next(kH) - 3;
                spans.push_back({x, top, bottom});
                if (k % 17 == 0) spans.push_back({x, top, bottom});
            }
            QImage got(kW, kH, QImage::Format_RGB32), want(kW, kH, QImage::Format_RGB32);
            Stripes(got);
            Stripes(want);
            std::vector<grafon::ColumnSpan> sparse = spans;
            grafon::FillSparseColumnSpans(got, sparse, 0x2060A0, mask);
            for (const grafon::ColumnSpan& s : spans)
                grafon::FillPixels(want, s.x, s.x, s.top, s.bottom, 0x2060A0, mask);
            ASSERT_EQ(FirstDifference(got, want), "none");
        }
}

// A batch of strokes (a grid) comes out as the strokes drawn one by one:
// under the mask operation the window surface fills the column strokes
// together, row by row; under any other operation it draws them in turn.
TEST_F(AxisStrokes, BatchOfStrokesAsDrawnOneByOne) {
    grafon::WindowCanvas refCanvas{QSize(kW, kH)};
    const REGIONPOINT region{0, 0, kW, kH}, a{0, kH, kW, kH}, o{0, kH, 0, 0};
    PLANSHETWINDOWS98HND ref("plan&reference", &region, &a, &o, 1, 1, &refCanvas);
    // Solid one- and two-point pens in two colours, a dashed, a wider and
    // an invisible one.
    const struct {
        int colour, style, width;
    } kinds[] = {{0x2060A0, 1, 1}, {0x40C0C0, 7, 2}, {0x808080, 1, 2},
                 {0x104080, 3, 1}, {0x6060F0, 1, 3}, {0x000000, 0, 1}};
    std::vector<std::unique_ptr<PENCIL>> pens;
    for (const auto& k : kinds) {
        pens.push_back(std::make_unique<PENCIL>("pen&batch"));
        pens.back()->COLOR = k.colour, pens.back()->STYLE = k.style, pens.back()->WIDTH = k.width;
    }
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (int rop : {kMaskPen, kCopyPen})
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << "rop " << rop << " trial " << trial);
            std::vector<PenStroke> strokes;
            for (int k = 0, n = 1 + next(40); k < n; ++k) {
                PENCIL* pen = pens[size_t(next(int(pens.size())))].get();
                const Stroke& st = kStrokes[size_t(next(int(std::size(kStrokes))))];
                const int dx = next(kW) - kW / 2;  // the same strokes elsewhere
                const bool row = st.o1 == st.o2;
                strokes.push_back(
                    {{st.a1 + (row ? 0 : dx), st.o1}, {st.a2 + (row ? 0 : dx), st.o2}, pen});
            }
            Stripes(canvas.Image());
            Stripes(refCanvas.Image());
            s->StrokesPoint(strokes.data(), strokes.size(), rop);
            for (const PenStroke& st : strokes) {
                POSITIONPOINT p[2] = {st.a, st.b};
                ref.LinePoint(p, 2, st.pen, rop);
            }
            ASSERT_EQ(FirstDifference(canvas.Image(), refCanvas.Image()), "none");
        }
}
