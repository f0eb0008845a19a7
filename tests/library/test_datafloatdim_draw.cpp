// Multi-channel series drawn for real on a window surface under the
// offscreen platform: the single-row curve, the legend's two passes, hidden
// styles, polar rows, the builder and the keys, checked on the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/support.h"
#include "dim_plot.h"
#include "dim_rows.h"
#include "grafon/label.h"
#include "grafon/pencil.h"
#include "grafon/slang.h"

namespace {

std::vector<float> Flat(unsigned long n, float v) {
    return std::vector<float>(n, v);
}

// Style 7: channel i at abscissa i, 20 points per channel; the curve lies
// at 200 (canvas row 210) and is sampled once per column. The last pair
// interpolated is channels 25 and 26, and a window starting left of the
// channel origin draws from the origin.
TEST(DimDraw, SingleRowCurveSpansTheChannelsInView) {
    struct Case {
        float begA;
        int left, rightMin, rightMax;
    } cases[] = {
        {0.0f, 10, 525, 529},    // stops below abscissa 26 (canvas 530)
        {-5.0f, 110, 600, 610},  // starts at the channel origin, 5 units in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begA);
        DimPlot p(27, 7, 0.05f, 1.0f);
        p.Key("BEGGRENA", c.begA);
        const unsigned long r = p.Add(1.0f, Flat(27, 200.0f));
        EXPECT_EQ(p.d->Draw(r, 0), 0);  // the legend's layout pass
        EXPECT_EQ(p.d->Draw(r, 0), 1);
        EXPECT_NEAR(p.LeftmostRed(), c.left, 1);
        EXPECT_GE(p.RightmostRed(), c.rightMin);
        EXPECT_LE(p.RightmostRed(), c.rightMax);
        EXPECT_GT(p.RedIn(QRect(10, 209, 600, 3)), 400);
        EXPECT_EQ(p.RedIn(QRect(10, 10, 600, 190)), 0);
    }
}

// Rows may hold unset channels (breaks) and values beyond the window.
TEST(DimDraw, SingleRowCurveBreaksAtUnsetChannelsAndLeavesTheBand) {
    DimPlot p(27, 7, 0.05f, 1.0f);
    std::vector<float> row = Flat(27, 100.0f);
    row[10] = Unset();
    row[20] = 1e6f;
    const unsigned long r = p.Add(1.0f, row);
    p.d->Draw(r, 1);
    // Channels 9..11 (canvas 190..230) and 19..21 (390..430) hold no curve.
    EXPECT_EQ(p.RedIn(QRect(195, 300, 30, 20)), 0);
    EXPECT_EQ(p.RedIn(QRect(395, 300, 30, 20)), 0);
    EXPECT_GT(p.RedIn(QRect(20, 305, 150, 10)), 100);
    EXPECT_GT(p.RedIn(QRect(440, 305, 80, 10)), 50);
    // Record 0, the null row, draws nothing.
    p.canvas.Image().fill(Qt::white);
    p.d->Draw(0, 1);
    EXPECT_EQ(p.RedIn(p.canvas.Image().rect()), 0);
}

// With titles shown: 7 draws legend and curve, 0x107 the legend only, a
// high byte 0xFF nothing at all.
TEST(DimDraw, LegendOnlyAndHiddenStyles) {
    struct Case {
        int type;
        unsigned char second;
        bool legend, curve;
    } cases[] = {{7, 1, true, true}, {0x107, 1, true, false}, {0xFF07, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DimPlot p(27, c.type, 0.05f, 1.0f, "Channel", "mV");
        const unsigned long r = p.Add(1.0f, Flat(27, 200.0f));
        p.d->Draw(r, 0);
        EXPECT_EQ(p.d->Draw(r, 0), c.second);
        LEGENDFLTDIM* l = p.d->LegendFltDim();
        ASSERT_NE(l, nullptr);
        const QRect margin(10, 10, l->LeftMargin, 400 - l->BottomMargin);
        if (c.legend) {
            EXPECT_GT(l->LeftMargin, 0);
            EXPECT_GT(l->BottomMargin, 0);
            EXPECT_GT(p.Count(margin, DimPlot::NotWhite), margin.width() * margin.height() / 2);
        } else {
            EXPECT_EQ(p.Count(p.canvas.Image().rect(), DimPlot::NotWhite), 0);
        }
        EXPECT_EQ(p.RedIn(QRect(10 + l->LeftMargin + 2, 10, 500, 380)) > 0, c.curve);
    }
}

TEST(DimDraw, LegendLayoutAndHitZones) {
    DimPlot p(27, 7, 0.05f, 1.0f, "Channel", "mV");
    p.Key("BEGGRENO", 100.0f);
    const unsigned long r = p.Add(1.0f, Flat(27, 200.0f));
    LEGENDFLTDIM* l = p.d->LegendFltDim();
    const REGIONPOINT before = p.s->Absciss();
    p.d->Draw(r, 0);
    // The layout turned the ordinate font upward and took the margins off.
    EXPECT_EQ(p.d->LegParam().FONTO->ESCAPEMENT, 900);
    EXPECT_EQ(p.d->LegParam().FONTA->ESCAPEMENT, 0);
    EXPECT_EQ(p.s->Absciss().x1, before.x1 + l->LeftMargin);
    p.d->Draw(r, 0);
    EXPECT_FLOAT_EQ(l->LowerValue, 100.0f);
    EXPECT_NEAR(l->UpperValue, 100.0f + 400 - l->BottomMargin, 0.01);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_legend7.png");

    // Device points of the ordinate strip: x from the region's left edge,
    // y from the bottom of the strip upward.
    const int hO = l->OrdinatParts[2], g = l->Gap, top = 10, bottom = 410 - l->BottomMargin;
    struct Case {
        int x, y;
        uint8_t zone;
    } cases[] = {
        {10 + hO + g + 1, (top + bottom) / 2, 1},          // the bracket
        {10 + 1, bottom - g - 3, 2},                        // the lower value
        {10 + 1, top + g + 3, 3},                     // the upper value
        {10 + l->LeftMargin - 1, (top + bottom) / 2, 4},    // the title column
        {300, 200, 0xFF},                                   // the plot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        HitQuery q;
        q.kind = 1;
        q.x = c.x;
        q.y = c.y;
        OBJ* hit = l->FindObj("LEGENDFLTDIM", &q);
        EXPECT_EQ(q.zone, c.zone);
        EXPECT_EQ(hit != nullptr, c.zone != 0xFF);
    }
    HitQuery q;
    q.kind = 2;
    EXPECT_EQ(l->FindObj("LEGENDFLTDIM", &q), nullptr);
    EXPECT_EQ(q.zone, 0xFF);
    // The series answers over its plot.
    q.kind = 1;
    q.x = 300;
    q.y = 200;
    EXPECT_EQ(p.d->FindObj("LEGENDFLT", &q), nullptr);
}

TEST(DimDraw, LegendKeySetters) {
    DimPlot p(4, 7, 1.0f, 1.0f);
    const std::string name = p.d->Name();
    DataFloatDimLegParam(name, "TITLEA", "first");
    DataFloatDimLegParam(name, "TITLEA", "second");
    EXPECT_EQ(*p.d->LegParam().TITLEA, "second");
    const int32_t colour = 0x123456, width = 3;
    DataFloatDimLegParam(name, "COLORLEG", &colour);
    DataFloatDimLegParam(name, "BGCOLORA", &colour);
    DataFloatDimLegParam(name, "WIDTHFRAME", &width);
    DataFloatDimLegParam(name, "NOSUCHKEY", &width);
    DataFloatDimLegParam("nobody", "COLORA", &colour);
    EXPECT_EQ(p.d->LegParam().COLORLEG, colour);
    EXPECT_EQ(p.d->LegParam().BGCOLORA, colour);
    EXPECT_EQ(p.d->LegendFltDim()->WIDTHFRAME, width);
    // A font key outside the list still leaves a zero-filled font.
    DataFloatDimLegParamTypeFont(name, "TITLELEG", "NOSUCHKEY", &width);
    ASSERT_NE(p.d->LegParam().FONTLEG, nullptr);
    EXPECT_EQ(p.d->LegParam().FONTLEG->HEIGHT, 0);
    DataFloatDimLegParamTypeFont(name, "TITLELEG", "HEIGHT", &width);
    EXPECT_EQ(p.d->LegParam().FONTLEG->HEIGHT, width);
}

TEST(DimDraw, BuilderAndDrawKeys) {
    grafon::WindowCanvas canvas{QSize(100, 100)};
    const REGIONPOINT region{0, 0, 100, 100}, a{0, 100, 100, 100}, o{0, 100, 0, 0};
    auto* s = new PLANSHETWINDOWS98HND("coils", &region, &a, &o, 1, 1, &canvas);
    make_datafloatdim r;
    r.series = "ЛМкатушка";
    r.planshet = "coils";
    r.pencilPrefix = "pen";
    r.channels = 27;
    r.packs = 1;
    r.capacity = 0xA00000;
    r.growthDim = 0x100000;
    r.TYPEDRAW = 7;
    r.SCALE = 0.1f;
    r.CMAX = 0xFF0000;
    r.CMIN = 0xFF00;
    r.VMAX = 1e6f;
    r.VMIN = -100;
    r.CONTRAST = 1;
    r.BEGGRENO = -500;
    r.SCALEA = 0.2f;
    r.SCALEO = 20000;
    r.COMPARECOLORON = 5;
    DATAFLOATDIM* d = Make_DataFloatDimVis(&r, false, false, false, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->Name()), "ЛМкатушка&coils");
    EXPECT_EQ(d->GrowthStep(), 0x100000u);
    EXPECT_EQ(d->BegIndexSeries(), nullptr);
    EXPECT_EQ(d->PencilCurrent(), FindNamedAs<PENCIL>("penЛМкатушка&coils"));
    EXPECT_EQ(d->PlanshetCurrent(), s);
    const DrawBlockFltDim* b = d->Block();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TYPEDRAW, 7);
    EXPECT_FLOAT_EQ(b->SCALEO, 20000);
    EXPECT_EQ(b->CMAX, 0xFF0000u);
    EXPECT_EQ(b->COMPARECOLORON, 1);

    // A pen set only "TYPEDRAW" has every other field 0; unknown pens and
    // keys change nothing.
    PENCIL bare("bare-pen", nullptr);
    const int32_t seven = 7, five = 5;
    EXPECT_EQ(DataDrawFltDimPencil(&bare, "TYPEDRAW", &seven), 7);
    EXPECT_EQ(DrawBlockDimOf(&bare)->INDEXFORALL, 0.0f);
    EXPECT_EQ(DataDrawFltDimPencil(&bare, "COMPARECOLORON", &five), 1);
    EXPECT_EQ(DataDrawFltDimPencil(&bare, "NOSUCHKEY", &five), 0);
    EXPECT_EQ(DataDrawFltDimPencil("no such pen", "TYPEDRAW", &five), 0);

    // The begin-index flag makes its companion, a float curve.
    r.series = "withbeg";
    DATAFLOATDIM* e = Make_DataFloatDimVis(&r, true, false, false, false);
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("BEGINDEXDIM&withbeg&coils"), e->BegIndexSeries());
    delete_DATAFLOATDIM(e);
    delete_DATAFLOATDIM(d);
    delete_PLANSHETWINDOWS98HND(s);
}

TEST(DimDraw, ScriptKeys) {
    testsupport::TempDir dir;
    DATAFLOATDIM first("dimdraw&first", 1, 0, nullptr, 1, false, false, false, false);
    PENCIL pen("scriptpen", nullptr);
    SetSlangErrorFolder(dir.path());
    testsupport::WriteFileBytes(dir / "keys.sl",
                                "PencilDataDrawFltDim(\"scriptpen\", \"VMAX\", 2.5);\n"
                                "PencilDataDrawFltDim(\"scriptpen\", \"TYPEDRAW\", 263);\n"
                                "DataFloatDimLegParam(\"dimdraw&first\", \"TITLEO\", \"mV\");\n"
                                "DataFloatDimLegParam(\"dimdraw&first\", \"DELTAB\", 10);\n"
                                "DataFloatDimLegParamTypeFont(\"dimdraw&first\", \"TITLEAB\", "
                                "\"HEIGHT\", 12);\n");
    EXPECT_EQ(SLangloadfile((dir / "keys.sl").c_str()), 0)
        << testsupport::ReadFileBytes(dir / "err.sl");
    SetSlangErrorFolder({});
    ASSERT_NE(DrawBlockDimOf(&pen), nullptr);
    EXPECT_FLOAT_EQ(DrawBlockDimOf(&pen)->VMAX, 2.5f);
    EXPECT_EQ(DrawBlockDimOf(&pen)->TYPEDRAW, 263);
    EXPECT_EQ(*first.LegParam().TITLEO, "mV");
    EXPECT_FLOAT_EQ(first.LegParam().DELTAB, 10.0f);
    EXPECT_EQ(first.LegParam().FONTAB->HEIGHT, 12);
}

// Polar rows: centre at canvas (310, 210), outer radius 200; channel k at
// k x 10 degrees, every value 100.
TEST(DimDraw, PolarRowUsesOnlyTheChannelsItHas) {
    struct Case {
        unsigned long channels;
        bool at300;
    } cases[] = {{36, true}, {27, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        DimPlot p(c.channels, 8, 1.0f, 1.0f);
        p.Key("BEGGRENA", -300.0f);
        p.Key("BEGGRENO", -200.0f);
        p.d->DeltaIndex(10);
        const unsigned long r = p.Add(1.0f, Flat(c.channels, 100.0f));
        EXPECT_EQ(p.d->Draw(r, 1), 1);
        // 100 degrees: (-17, 98); 300 degrees: (50, -87).
        EXPECT_GT(p.RedIn(QRect(293 - 4, 210 - 98 - 4, 9, 9)), 0);
        EXPECT_EQ(p.RedIn(QRect(360 - 4, 210 + 87 - 4, 9, 9)) > 0, c.at300);
    }
}

TEST(DimDraw, PolarCaptionFormatsOnlyOneFloat) {
    struct Case {
        const char* format;
        std::string text;
    } cases[] = {
        {"Index %.1f", "Index 12.5"},
        {"100%% %-8.2f|", "100% 12.50   |"},
        {"%s%n%x", "%s%n%x"},
        {"%d", "%d"},
        {"%f %f", "%f %f"},
        {"%999f", "%999f"},
        {"%.1f%", "%.1f%"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(RowCaption(c.format, 12.5), c.text) << c.format;

    // A hostile title is printed as it is written.
    DimPlot p(36, 8, 1.0f, 1.0f, "Angle", "%s%n%x");
    p.d->DeltaIndex(10);
    const unsigned long r = p.Add(1.0f, Flat(36, 50.0f));
    p.d->Draw(r, 0);
    EXPECT_EQ(p.d->Draw(r, 0), 1);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_polar_caption.png");
    EXPECT_GT(p.Count(QRect(0, 350, 200, 70), DimPlot::NotWhite), 10);
}

TEST(DimDraw, ChannelCurvesDrawEveryVisibleRow) {
    DimPlot p(27, 13, 0.05f, 1.0f);
    for (int k = 1; k <= 3; ++k) p.Add(float(k), Flat(27, 100.0f * k));
    DimRowLook hidden = p.d->RowLook(2);
    hidden.visible = false;
    p.d->RowLook(2, hidden);
    for (unsigned long r = 1; r <= 3; ++r) {
        DimRowLook look = p.d->RowLook(r);
        look.colour = 0x0000FF;
        if (r != 2) p.d->RowLook(r, look);
    }
    EXPECT_EQ(p.d->Draw(0, 1), 1);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_curves13.png");
    EXPECT_GT(p.RedIn(QRect(10, 308, 500, 4)), 400);  // row 1 at 100
    EXPECT_EQ(p.RedIn(QRect(10, 208, 500, 4)), 0);    // row 2 hidden
    EXPECT_GT(p.RedIn(QRect(10, 108, 500, 4)), 400);  // row 3 at 300
}

// Colour map: records at 0, 10 and 20 (200 points apart), channel c holding
// c, ramp blue (0) to red (26); channel c shows 10 rows per channel up from
// the bottom. Values below LEVELCOMPARE stay unpainted.
TEST(DimDraw, ColourMapFollowsTheRamp) {
    DimPlot p(27, 6, 0.05f, 0.1f);
    p.Key("VMIN", 0.0f);
    p.Key("VMAX", 26.0f);
    p.Key("CMIN", int32_t(0xFF0000));
    p.Key("CMAX", int32_t(0x0000FF));
    p.Key("LEVELCOMPARE", 5.0f);
    std::vector<float> row(27);
    for (int c = 0; c < 27; ++c) row[size_t(c)] = float(c);
    for (float x : {0.0f, 10.0f, 20.0f}) p.Add(x, row);
    EXPECT_EQ(p.d->Draw(0, 1), 1);
    testsupport::PictureOnFailure picture(p.canvas.Image(), "dim_colourmap.png");
    const QColor low(p.canvas.Image().pixel(100, 410 - 60));   // channel 6
    const QColor high(p.canvas.Image().pixel(100, 410 - 255));  // channel 25.5
    EXPECT_GT(low.blue(), 150);
    EXPECT_LT(low.red(), 100);
    EXPECT_GT(high.red(), 200);
    EXPECT_LT(high.blue(), 50);
    // Below the level (channels 0 to 4): nothing.
    EXPECT_EQ(p.Count(QRect(20, 410 - 45, 350, 40), DimPlot::NotWhite), 0);
    // The map spans the records, not past the last one (canvas 410).
    EXPECT_EQ(p.Count(QRect(420, 10, 180, 400), DimPlot::NotWhite), 0);
}

// Over channel curves a value label marks a channel position counted from
// the begin index (5 + 3 = 8, canvas 170) in the look of the row at its
// centre, and a hidden row's label is not drawn.
TEST(DimDraw, ValueLabelTakesTheLookOfItsRow) {
    struct Case {
        float centre;
        bool drawn;
    } cases[] = {{1.0f, true}, {2.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centre);
        DimPlot p(27, 13, 0.05f, 1.0f);
        p.d->BegIndex(5);
        p.Add(1.0f, Flat(27, 100.0f));
        p.Add(2.0f, Flat(27, 300.0f));
        DimRowLook look = p.d->RowLook(1);
        look.colour = 0x00FF00;
        p.d->RowLook(1, look);
        look.visible = false;
        p.d->RowLook(2, look);
        ASSERT_NE(Make_LabY("mark", p.d, 0x0000FF, 1, 1, 3.0f, 3, "", nullptr, 0, 0, 0, c.centre),
                  nullptr);
        p.d->Draw(0, 1);
        const int green = p.Count(QRect(169, 10, 3, 400), [](QColor q) {
            return q.green() > 150 && q.red() < 100 && q.blue() < 100;
        });
        EXPECT_EQ(green > 300, c.drawn);
        EXPECT_EQ(p.RedIn(QRect(169, 10, 3, 400)), 0);
    }
}

TEST(DimDraw, RampColourIsClampedAndGuarded) {
    const uint32_t lo = 0x000000, hi = 0xFF8040;
    struct Case {
        float v, vmin, vmax;
        uint32_t colour;
    } cases[] = {
        {0, 0, 10, lo},        {10, 0, 10, hi},           {5, 0, 10, 0x7F4020},
        {-50, 0, 10, lo},      {1e30f, 0, 10, hi},        {5, 3, 3, lo},
        {NAN, 0, 10, lo},      {5, -INFINITY, INFINITY, lo},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RampColour(c.v, c.vmin, c.vmax, lo, hi), c.colour) << c.v << " " << c.vmin;
}

}  // namespace
