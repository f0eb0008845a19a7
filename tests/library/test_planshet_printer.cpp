// The printer surface on a page device: the page's printable size and
// resolutions from a PDF writer, and what it prints checked on the pixels of
// an image page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/support.h"
#include "grafon/gdimap.h"
#include "grafon/lf.h"
#include "grafon/pencil.h"
#include "grafon/plotterwindows98.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kYellow = 0xFFFFFF00;

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Box Bounds(const QImage& img, QRgb colour) {
    Box b;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == colour) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The viewers' printed layout on a 400 x 300 image page: abscissa down the
// page, ordinate across it, so axis point (a, o) prints at (o, a).
struct Page : ::testing::Test {
    QImage page{400, 300, QImage::Format_RGB32};
    QPainter painter;
    PLOTTERWINDOWS98* s = nullptr;
    PENCIL pen{"pen&printer"};

    void SetUp() override {
        page.fill(Qt::white);
        painter.begin(&page);
        s = new_PLOTTERWINDOWS98("PLOTTER", nullptr, nullptr, nullptr, 1, 1, &painter);
        const int w1 = s->WidthPoint() - 1, h1 = s->HightPoint() - 1;
        s->Absciss(0, 0, 0, h1);
        s->Ordinat(0, 0, w1, 0);
        s->AbsRegion(0, 0, w1, h1);
        pen.STYLE = 1;
    }
    void TearDown() override {
        delete_PLOTTERWINDOWS98(s);
        if (painter.isActive()) painter.end();
    }
    QImage Printed() {
        painter.end();
        QImage copy = page.copy();
        painter.begin(&page);
        return copy;
    }
};

}  // namespace

TEST(Plotter, PrintablePageOfAPdfWriter) {
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir / "page.pdf").string());
    QPdfWriter pdf(file);
    // Page layouts keep whole points; at 288 dpi a point is 4 dots, so the
    // page is exactly 4960 x 7016 dots with 100 dots unprintable at the
    // sides and 120 at top and bottom.
    pdf.setResolution(288);
    pdf.setPageSize(
        QPageSize(QSize(1240, 1754), QPageSize::Point, QString(), QPageSize::ExactMatch));
    pdf.setPageMargins(QMarginsF(25, 30, 25, 30), QPageLayout::Point);
    QPainter painter(&pdf);
    PLOTTERWINDOWS98* s =
        new_PLOTTERWINDOWS98("PLOTTER", nullptr, nullptr, nullptr, 1, 1, &painter);
    EXPECT_STREQ(s->TypeObj(), "PLOTTERWINDOWS98");
    EXPECT_EQ(s->WidthPoint(), 4760);
    EXPECT_EQ(s->HightPoint(), 6776);
    EXPECT_FLOAT_EQ(s->ResolutionA(), 25.4f / 288);

    s->Absciss(0, 0, 0, 6775);
    s->Ordinat(0, 0, 4759, 0);
    s->AbsRegion(0, 0, 4759, 6775);
    PENCIL pen("pen&pdf");
    pen.STYLE = 1;
    POSITIONPOINT line[3] = {{0, 0}, {3000, 2000}, {6000, 4000}};
    s->LinePoint(line, 3, &pen, 13);
    LF font;
    font.HEIGHT = 60;
    std::strcpy(font.FACENAME, "Times New Roman");
    s->PrintText("Глубина, м", 100, 100, 0, &font, 0xFFFFFF, 1);
    painter.end();
    delete_PLOTTERWINDOWS98(s);
    const std::string bytes = testsupport::ReadFileBytes(dir / "page.pdf");
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
}

TEST(Plotter, EachAxisItsOwnResolution) {
    QImage page(100, 100, QImage::Format_RGB32);
    page.setDotsPerMeterX(qRound(300 / 0.0254));
    page.setDotsPerMeterY(qRound(600 / 0.0254));
    QPainter painter(&page);
    // Abscissa down the page (its vertical dots), ordinate across it.
    const REGIONPOINT region{0, 0, 99, 99}, absciss{0, 0, 0, 99}, ordinat{0, 0, 99, 0};
    PLOTTERWINDOWS98* s =
        new_PLOTTERWINDOWS98("PLOTTER", &region, &absciss, &ordinat, 1, 1, &painter);
    EXPECT_FLOAT_EQ(s->ResolutionA(), 25.4f / 600);
    EXPECT_FLOAT_EQ(s->ResolutionO(), 25.4f / 300);
    s->Absciss(0, 99, 99, 99);  // turned: abscissa across, ordinate down
    s->Ordinat(0, 99, 0, 0);
    EXPECT_FLOAT_EQ(s->ResolutionA(), 25.4f / 300);
    EXPECT_FLOAT_EQ(s->ResolutionO(), 25.4f / 600);
    delete_PLOTTERWINDOWS98(s);

    // Without a device nothing is measured.
    PLOTTERWINDOWS98* blind =
        new_PLOTTERWINDOWS98("PLOTTER", &region, &absciss, &ordinat, 0.5f, 0.25f, nullptr);
    EXPECT_EQ(blind->WidthPoint(), 0);
    EXPECT_EQ(blind->HightPoint(), 0);
    EXPECT_EQ(blind->WidthSymbols("abc", nullptr), 0);
    EXPECT_EQ(blind->HeightSymbols("abc", nullptr), 0);
    EXPECT_FLOAT_EQ(blind->ResolutionA(), 0.5f);
    delete_PLOTTERWINDOWS98(blind);
}

TEST_F(Page, LinesByPenStyle) {
    const struct {
        int style;
        int dark;
    } cases[] = {{1, 280}, {0, 0}, {6, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        s->WhiteRegion(0, 0, 300, 400);
        pen.STYLE = c.style;
        POSITIONPOINT p[2] = {{50, 20}, {50, 300}};
        s->LinePoint(p, 2, &pen, 7);  // the raster operation is not used on paper
        const QImage img = Printed();
        int dark = 0;
        for (int x = 0; x < 400; ++x) dark += img.pixel(x, 50) == kBlack;
        EXPECT_EQ(dark, c.dark);
    }
    // The caller's painter keeps its own state.
    EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
    EXPECT_EQ(painter.pen().widthF(), 1.0);
}

TEST_F(Page, TextAnchorsAndBackground) {
    LF font;
    font.HEIGHT = -20;
    std::strcpy(font.FACENAME, "MS Sans Serif");
    const int h = s->HeightSymbols("W", &font);
    // Mode 1 prints the background box, mode 0 none; horizontal text has its
    // top-left corner at the point.
    s->PrintText("WWW", 100, 200, 0, &font, 0x00FFFF, 1);
    Box box = Bounds(Printed(), kYellow);
    EXPECT_EQ(box.left, 200);
    EXPECT_EQ(box.top, 100);
    EXPECT_EQ(box.bottom, 100 + h - 1);
    s->WhiteRegion(0, 0, 300, 400);
    s->PrintText("WWW", 100, 200, 0, &font, 0x00FFFF, 0);
    QImage img = Printed();
    EXPECT_EQ(Bounds(img, kYellow).right, -1);
    EXPECT_GE(Bounds(img, kBlack).left, 200);

    // Text reading down the page lies on the page side of the point.
    s->WhiteRegion(0, 0, 300, 400);
    font.ESCAPEMENT = font.ORIENTATION = -900;
    s->PrintText("WWW", 100, 200, 0, &font, 0x00FFFF, 0);
    box = Bounds(Printed(), kBlack);
    EXPECT_GE(box.left, 200);
    EXPECT_LE(box.right, 200 + h);
    EXPECT_GE(box.top, 100);
    EXPECT_GT(box.bottom - box.top, box.right - box.left);
}

TEST_F(Page, NoBufferingScrollingOrErasing) {
    POSITIONPOINT p[2] = {{50, 20}, {50, 300}};
    s->LinePoint(p, 2, &pen, 13);
    const QImage before = Printed();
    s->BegPath(0x00CC0020);
    s->EraseRegion(0, 0, 300, 400, 0x808080);
    s->ScrollRegion(10, 10, 0, 0, 300, 400);
    EXPECT_FALSE(s->CopyPath(0x00CC0020, 1, 0));
    EXPECT_FALSE(s->CopyPath(0x00CC0020, 0, 0));
    EXPECT_EQ(s->EndPath(0x00CC0020), 0);
    EXPECT_EQ(s->PathDepth(), 0);
    EXPECT_EQ(Printed(), before);
    EXPECT_TRUE(s->InRegion(399, 299));
    EXPECT_FALSE(s->InRegion(400, 0));
}

// A long curve under a wide round pen drawn as the surface prints it and as
// the painter strokes every one of its points: a dense zigzag (several
// points on each abscissa line, as a record of a million points gives) with
// spikes. The two agree but for single pixels on the stroke's edge: nothing
// of the curve is lost or added, no spike moves by more than the lines the
// reduction joins less one.
TEST_F(Page, WidePenCurvePrintsAsEveryPointStroked) {
    struct Case {
        int width;
        bool abscissaAcross;
    };
    const Case cases[] = {{1, false}, {4, false},  {7, true}, {12, false},
                          {12, true}, {22, false}, {22, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " across " << c.abscissaAcross);
        const int w1 = s->WidthPoint() - 1, h1 = s->HightPoint() - 1;
        if (c.abscissaAcross) {
            s->Absciss(0, h1, w1, h1);
            s->Ordinat(0, h1, 0, 0);
        } else {
            s->Absciss(0, 0, 0, h1);
            s->Ordinat(0, 0, w1, 0);
        }
        const int length = s->LengthAbsciss(), height = s->LengthOrdinat();
        std::vector<POSITIONPOINT> curve;
        uint32_t noise = 12345;
        for (int i = 0; i < 4 * (length - 40); ++i) {
            noise = noise * 1103515245u + 12345u;
            const int a = 20 + i / 4;
            int o = height / 2 + int(height / 5 * std::sin(a * 0.03)) + int(noise >> 16) % 21 - 10;
            if (i % 97 == 0) o += (i % 2 ? 1 : -1) * height / 4;  // a spike
            curve.push_back({a, o});
        }
        // The painter's own stroke of every point.
        page.fill(Qt::white);
        pen.WIDTH = c.width;
        std::vector<QPoint> device;
        for (const POSITIONPOINT& p : curve) {
            const POSITIONPOINT d = s->ConvertAO2Rel(p.x, p.y);
            device.emplace_back(d.x, d.y);
        }
        painter.save();
        painter.setPen(*grafon::PenFromPencil(pen));
        painter.drawPolyline(device.data(), int(device.size()));
        painter.restore();
        const QImage every = Printed();
        page.fill(Qt::white);
        std::vector<POSITIONPOINT> points = curve;
        s->LinePoint(points.data(), int(points.size()), &pen, 13);
        const QImage printed = Printed();

        // Ink of one within reach pixels (across and along) of ink of the
        // other, both ways; the pixels that differ at all are a few edge
        // rows of the spikes and single pixels along the band's edges.
        const int reach = c.width < 4 ? 0 : c.width < 12 ? 1 : 2;
        auto inked = [](const QImage& img, int x, int y) {
            return x >= 0 && y >= 0 && x < img.width() && y < img.height() &&
                   img.pixel(x, y) != kWhite;
        };
        auto near = [&](const QImage& img, int x, int y) {
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (inked(img, x + dx, y + dy)) return true;
            return false;
        };
        int ink = 0, differ = 0, far = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const bool a = inked(every, x, y), b = inked(printed, x, y);
                ink += a;
                if (a == b) continue;
                ++differ;
                far += a ? !near(printed, x, y) : !near(every, x, y);
            }
        EXPECT_GT(ink, length * std::max(1, c.width / 2));
        EXPECT_EQ(far, 0);
        EXPECT_LE(differ, ink / 16) << ink;
    }
}
