// Filled multi-channel styles, colour cells and the polar and ruled legends,
// drawn for real on a window surface under the offscreen platform and
// checked on the pixels. Canvas mapping as in dim_plot.h: the axis point
// (a, o) shows at (10 + a, 410 - o) while the legend keeps no margins.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/support.h"
#include "dim_plot.h"
#include "dim_rows.h"
#include "grafon/pencil.h"
#include "grafon/windowcanvas.h"

namespace {

bool Green(QColor c) {
    return c.green() > 150 && c.red() < 100 && c.blue() < 100;
}

bool Reddish(QColor c) {
    return c.red() > c.blue() + 60;
}

bool Bluish(QColor c) {
    return c.blue() > c.red() + 60;
}

std::vector<float> Bump(float inside, float outside) {
    std::vector<float> row(27, outside);
    for (int c = 10; c <= 16; ++c) row[size_t(c)] = inside;
    return row;
}

// Style 4: index 0.05 per point, channel 0.1 per point (10 points per
// channel); the ramp runs blue at 0 to red at 3, and a value of v deflects
// the trace v index units (20 points per unit) left of its index.
struct Filled : DimPlot {
    Filled() : DimPlot(27, 4, 0.05f, 0.1f) {
        Key("SCALE", 1.0f);
        Key("VMIN", 0.0f);
        Key("VMAX", 3.0f);
        Key("CMIN", int32_t(0xFF0000));
        Key("CMAX", int32_t(0x0000FF));
        Key("LEVELCOMPARE", 0.0f);
    }
};

// The bump of channels 10 to 16 (value 3) at index 5 (canvas 110) fills
// from 60 points left of the index up to it, red at the trace's edge and
// blue near the index; outside the bump only the index column is touched.
TEST(DimFill, FilledTracesFillTowardTheirIndexInRampColours) {
    Filled p;
    p.Add(5.0f, Bump(3.0f, 0.0f));
    p.Add(15.0f, Bump(1.0f, 0.0f));
    EXPECT_EQ(p.d->Draw(0, 1), 1);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_filled.png");
    const QImage& img = p.canvas.Image();
    const int y = 410 - 130;  // channel 13
    EXPECT_TRUE(Reddish(QColor(img.pixel(55, y))));
    EXPECT_TRUE(Bluish(QColor(img.pixel(105, y))));
    EXPECT_EQ(p.Count(QRect(55, y - 20, 50, 40), DimPlot::NotWhite), 50 * 40);
    // Not beyond the deflection, not below the bump, not right of the index.
    EXPECT_EQ(p.Count(QRect(20, 200, 25, 200), DimPlot::NotWhite), 0);
    EXPECT_EQ(p.Count(QRect(55, 410 - 60, 50, 40), DimPlot::NotWhite), 0);
    EXPECT_EQ(p.Count(QRect(112, 200, 80, 200), DimPlot::NotWhite), 0);
    // The smaller bump at index 15 (canvas 310) reaches 20 points left.
    EXPECT_EQ(p.Count(QRect(292, y - 20, 16, 40), DimPlot::NotWhite), 16 * 40);
    EXPECT_EQ(p.Count(QRect(250, y - 20, 35, 40), DimPlot::NotWhite), 0);
}

// A record whose trace stays right of the window ends the pass: the
// records after it are not drawn even where they would reach in.
TEST(DimFill, FilledTracesStopAtATraceRightOfTheWindow) {
    struct Case {
        bool blocker;
        bool drawn;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocker);
        Filled p;
        // Every channel -2: smallest magnitude 2, so the trace stands 4
        // units right of index 28, beyond the window's end at 30.
        if (c.blocker) p.Add(28.0f, std::vector<float>(27, -2.0f));
        p.Add(29.0f, Bump(3.0f, 0.0f));
        p.d->Draw(0, 1);
        EXPECT_EQ(p.Count(QRect(10, 10, 600, 400), DimPlot::NotWhite) > 0, c.drawn);
    }
}

// Style 5 samples every device column between the records: channel c holds
// c at indices 0 and 10, and 0 at 20 and 30, so with the level at 10 a
// column strokes from channel 10 to the axis end, shorter as the column
// nears index 20, and nothing from there on.
TEST(DimFill, ThresholdFillStrokesWhereTheLevelIsReached) {
    DimPlot p(27, 5, 0.05f, 0.1f);
    p.Key("LEVELCOMPARE", 10.0f);
    p.Key("VMIN", 0.0f);
    p.Key("VMAX", 26.0f);
    p.Key("CMIN", int32_t(0xFF0000));
    p.Key("CMAX", int32_t(0x0000FF));
    std::vector<float> ramp(27);
    for (int c = 0; c < 27; ++c) ramp[size_t(c)] = float(c);
    p.Add(0.0f, ramp);
    p.Add(10.0f, ramp);
    p.Add(20.0f, std::vector<float>(27, 0.0f));
    p.Add(30.0f, std::vector<float>(27, 0.0f));
    EXPECT_EQ(p.d->Draw(0, 1), 1);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_threshold.png");
    const QImage& img = p.canvas.Image();
    // Index 5 (canvas 110): from channel 10 (canvas 310) up to the axis end
    // at channel 26 (canvas 150), in the colour of the segment's top.
    EXPECT_EQ(p.Count(QRect(110, 152, 1, 156), DimPlot::NotWhite), 156);
    EXPECT_EQ(p.Count(QRect(110, 312, 1, 98), DimPlot::NotWhite), 0);
    EXPECT_EQ(p.Count(QRect(110, 10, 1, 138), DimPlot::NotWhite), 0);
    EXPECT_TRUE(Reddish(QColor(img.pixel(110, 200))));
    // Index 15 (canvas 310): values c / 2, the level from channel 20 on.
    EXPECT_EQ(p.Count(QRect(310, 212, 1, 60), DimPlot::NotWhite), 0);
    EXPECT_GT(p.Count(QRect(310, 152, 1, 40), DimPlot::NotWhite), 35);
    // From index 20 (canvas 410) on every value is 0.
    EXPECT_EQ(p.Count(QRect(412, 10, 198, 400), DimPlot::NotWhite), 0);
    // The series' pen keeps the last ramp colour drawn.
    EXPECT_EQ(p.d->PencilCurrent()->COLOR & 0x00FF00, 0);
    EXPECT_NE(p.d->PencilCurrent()->COLOR & 0xFFFFFF, 0x0000FF);
}

// A window surface that draws colour cells as lines, the way any surface
// without an image behind it does.
class LineCells : public PLANSHETWINDOWS98HND {
  public:
    using PLANSHETWINDOWS98HND::PLANSHETWINDOWS98HND;
    void ColourCells(const int32_t* columns, size_t n, const int32_t* rows, size_t height,
                     const uint32_t* colours, PENCIL* pen, int rop) override {
        PLANSHET::ColourCells(columns, n, rows, height, colours, pen, rop);
    }
};

// The image path sets exactly the pixels the lines set, on either axis
// orientation, with gaps, runs of one colour, columns that share a device
// column, columns in either order and cells beyond the image.
TEST(DimFill, ColourCellsWrittenDirectlyMatchTheLines) {
    struct Case {
        REGIONPOINT a, o;
        std::vector<int32_t> columns;
    } cases[] = {
        {{0, 100, 120, 100}, {0, 100, 0, 0}, {0, 3, 3, 10, 11, 40, 90, 119, 150}},
        {{0, 100, 120, 100}, {0, 100, 0, 0}, {119, 80, 79, 30, 2}},
        {{20, 100, 20, 0}, {20, 100, 140, 100}, {-5, 0, 17, 18, 60, 99, 130}},
    };
    const uint32_t palette[] = {0x0000FF, 0x00FF00, PLANSHET::kNoCellColour, 0xFF0000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns.size());
        std::vector<int32_t> rows;
        for (int j = -3; j < 110; j += 1) rows.push_back(j);
        std::vector<uint32_t> colours;
        for (size_t k = 0; k < c.columns.size(); ++k)
            for (size_t j = 0; j < rows.size(); ++j)
                colours.push_back(palette[(k * 7 + j / 9) % 4]);
        QImage pictures[2];
        int penColours[2];
        for (int lines = 0; lines < 2; ++lines) {
            grafon::WindowCanvas canvas{QSize(160, 130)};
            canvas.Image().fill(Qt::white);
            const REGIONPOINT region{5, 5, 155, 125};
            std::unique_ptr<PLANSHETWINDOWS98HND> s(
                lines ? new LineCells("cells", &region, &c.a, &c.o, 1, 1, &canvas)
                      : new PLANSHETWINDOWS98HND("cells", &region, &c.a, &c.o, 1, 1, &canvas));
            PENCIL pen("", nullptr);
            pen.STYLE = 1;
            pen.WIDTH = 1;
            s->ColourCells(c.columns.data(), c.columns.size(), rows.data(), rows.size(),
                           colours.data(), &pen, 13);
            pictures[lines] = canvas.Image().copy();
            penColours[lines] = pen.COLOR;
        }
        EXPECT_GT(std::count_if(reinterpret_cast<const QRgb*>(pictures[0].constBits()),
                                reinterpret_cast<const QRgb*>(pictures[0].constBits()) +
                                    pictures[0].width() * pictures[0].height(),
                                [](QRgb q) { return (q & 0xFFFFFF) != 0xFFFFFF; }),
                  1000);
        EXPECT_TRUE(pictures[0] == pictures[1]);
        EXPECT_EQ(penColours[0], penColours[1]);
    }
}

// Small step-label fonts, and solid one-point grid pens.
void SmallFonts(const std::string& series) {
    const int32_t one = 1;
    for (const char* key :
         {"TYPEAB", "TYPEAS", "TYPEOB", "TYPEOS", "WIDTHAB", "WIDTHAS", "WIDTHOB", "WIDTHOS"})
        DataFloatDimLegParam(series, key, &one);
    const int32_t height = 11;
    for (const char* title : {"TITLEAB", "TITLEAS", "TITLEOB"}) {
        DataFloatDimLegParamTypeFont(series, title, "HEIGHT", &height);
        DataFloatDimLegParamTypeFont(series, title, "FACENAME", "courier new cyr");
    }
}

// Polar rosette: the plot shrinks on all four sides; spokes and the cross
// in the big-step pen (green) around the centre at physical 0, which the
// origin keys put in the middle of the plot (a window surface draws no
// circles, so the rings show only by their values). A hidden ordinate title keeps
// the frame and the abscissa title but draws no rosette.
TEST(DimFill, PolarRosetteFramesSpokesAndRings) {
    struct Case {
        const char* titleO;
        bool rosette;
    } cases[] = {{"Row %.1f", true}, {"~", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titleO);
        DimPlot p(36, 8, 1.0f, 1.0f, "Angle", c.titleO);
        p.d->DeltaIndex(10);
        const std::string name = p.d->Name();
        const int32_t green = 0x00FF00;
        const float big = 10, small = 5;
        DataFloatDimLegParam(name, "COLORAB", &green);
        DataFloatDimLegParam(name, "DELTAB", &big);
        DataFloatDimLegParam(name, "DELTAS", &small);
        SmallFonts(name);
        const unsigned long r = p.Add(12.5f, std::vector<float>(36, 60.0f));
        EXPECT_EQ(p.d->Draw(r, 0), 0);  // the layout pass
        LEGENDFLTDIM* l = p.d->LegendFltDim();
        if (c.rosette) {
            EXPECT_EQ(l->LeftMargin, l->BottomMargin);
            EXPECT_GT(l->LeftMargin, 0);
        } else {
            EXPECT_EQ(l->LeftMargin, 0);
        }
        const int la = p.s->LengthAbsciss(), lo = p.s->LengthOrdinat();
        p.Key("BEGGRENA", -la / 2.0f);
        p.Key("BEGGRENO", -lo / 2.0f);
        EXPECT_EQ(p.d->Draw(r, 0), 1);
        testsupport::PictureOnFailure picture(
            p.canvas.Image(), c.rosette ? "dim_rosette.png" : "dim_rosette_bare.png");
        const POSITIONPOINT centre = p.s->ConvertAO2Rel(la / 2, lo / 2);
        const int green_ = p.Count(QRect(centre.x - 150, centre.y - 150, 300, 300), Green);
        EXPECT_EQ(green_ > 200, c.rosette);
        // The spoke at 30 degrees, halfway out.
        const int rim = std::min(la, lo) / 2;
        const QPoint half(centre.x + int(rim / 2 * 0.866), centre.y - int(rim / 2 * 0.5));
        EXPECT_EQ(p.Count(QRect(half.x() - 2, half.y() - 2, 5, 5), Green) > 0, c.rosette);
        // Hit zones: the title at the top, the value below left of the
        // centre, the value at the right end of the middle; none elsewhere.
        const POSITIONPOINT rightEnd = p.s->ConvertAO2Rel(la - 3, lo / 2 + 3);
        struct Hit {
            int x, y;
            uint8_t zone;
        } hits[] = {{310, 14, 1},
                    {centre.x - 3, centre.y + 3, uint8_t(c.rosette ? 2 : 0xFF)},
                    {rightEnd.x, rightEnd.y, uint8_t(c.rosette ? 3 : 0xFF)},
                    {centre.x + 60, centre.y - 60, 0xFF}};
        for (const Hit& hit : hits) {
            HitQuery q;
            q.kind = 1;
            q.x = hit.x;
            q.y = hit.y;
            EXPECT_EQ(l->FindObj("LEGENDFLTDIM", &q) != nullptr, hit.zone != 0xFF);
            EXPECT_EQ(q.zone, hit.zone) << hit.x << "," << hit.y;
        }
        // The black frame is drawn in either case.
        EXPECT_GT(p.Count(p.canvas.Image().rect(), [](QColor q) { return q.value() < 60; }), 300);
    }
}

// Ruled scales: bevelled strips on the left and at the bottom, grid lines
// across the plot at the big steps (green) and small steps; with both
// titles hidden there are no margins and no grid at all.
TEST(DimFill, RuledScalesRuleThePlotOnlyWhileATitleIsShown) {
    struct Case {
        const char *titleA, *titleO;
        bool left, bottom;
    } cases[] = {
        {"Channel", "Value", true, true}, {"Channel", "~", false, true}, {"~", "~", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.titleA) + c.titleO);
        DimPlot p(27, 13, 0.05f, 1.0f, c.titleA, c.titleO);
        const std::string name = p.d->Name();
        const int32_t green = 0x00FF00, bottomBg = 0xA0A0FF;
        const float big = 20, small = 5;
        for (const char* key : {"COLORAB", "COLOROB"}) DataFloatDimLegParam(name, key, &green);
        for (const char* key : {"DELTAB", "DELTOB"}) DataFloatDimLegParam(name, key, &big);
        for (const char* key : {"DELTAS", "DELTOS"}) DataFloatDimLegParam(name, key, &small);
        DataFloatDimLegParam(name, "BGCOLORA", &bottomBg);
        SmallFonts(name);
        const unsigned long r = p.Add(1.0f, std::vector<float>(27, 100.0f));
        p.d->Draw(r, 0);
        EXPECT_EQ(p.d->Draw(r, 0), 1);
        testsupport::PictureOnFailure picture(
            p.canvas.Image(), "dim_ruled_" + std::to_string(c.left + 2 * c.bottom) + ".png");
        LEGENDFLTDIM* l = p.d->LegendFltDim();
        EXPECT_EQ(l->LeftMargin > 0, c.left);
        EXPECT_EQ(l->BottomMargin > 0, c.bottom);
        const QRect plot(10 + l->LeftMargin + 2, 12, 600 - l->LeftMargin - 4,
                         400 - l->BottomMargin - 4);
        EXPECT_EQ(p.Count(plot, Green) > 500, c.left || c.bottom);
        auto bottomBackground = [](QColor q) { return q.rgb() == qRgb(0xFF, 0xA0, 0xA0); };
        EXPECT_EQ(p.Count(QRect(10, 300, 600, 110), bottomBackground) > 1000, c.bottom);
        // The bottom strip answers as the abscissa labels while shown.
        HitQuery q;
        q.kind = 1;
        q.x = 300;
        q.y = 409 - l->BottomMargin / 2;
        l->FindObj("LEGENDFLTDIM", &q);
        EXPECT_EQ(q.zone, c.bottom ? 5 : 0xFF);
        // The frames are back as the layout left them.
        EXPECT_EQ(p.s->Absciss().x1, p.s->Ordinat().x1);
    }
}

}  // namespace
