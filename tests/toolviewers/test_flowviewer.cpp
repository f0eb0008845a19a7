// labels: memory
// The flowmeter and noise-meter windows: their curve sets, naming and
// ownership, painting, scrolling, copying and the makers the conversion
// calls.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cmath>

#include "flow_support.h"
#include "grafon/canvaswidget.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "records/viewerregistry.h"

using namespace flowtest;

namespace {

using Names = std::vector<std::string>;

// A flowmeter window shown at a known size with its curves over minutes
// 0..100: the spinner a horizontal line, the locator a ramp.
QPointer<TDATADEVVISVUR> ShownFlowmeter() {
    QPointer<TDATADEVVISVUR> v = MakeFlowViewer();
    ShowAt(v);
    const std::vector<float> m = Minutes(0, 100);
    Fill(*v, "Время", m, [](float i) { return i; });
    Fill(*v, "Вертушка", m, [](float) { return 10.0f; });
    Fill(*v, "Локатор", m, [](float i) { return i / 4; });
    Fill(*v, "U", m, [](float) { return 3.6f; });
    for (const char* name : {"Время", "Вертушка", "Локатор", "U"}) {
        DrawBlockFlt* b = v->Curve(name)->Block();
        b->BEGGRENA = 0;
        b->SCALEA = 1.0f;
        b->BEGGRENO = 0;
        b->SCALEO = 0.5f;
    }
    v->FullRedraw();
    return v;
}

// Colour 0x00BBGGRR as the image's 0xRRGGBB.
unsigned Rgb(uint32_t gdi) {
    return ((gdi & 0xFF) << 16) | (gdi & 0xFF00) | ((gdi >> 16) & 0xFF);
}

int CountColour(const QImage& image, unsigned rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == rgb;
    return n;
}

}  // namespace

TEST(FlowViewer, CurveSetsOfBothWindows) {
    struct Expect {
        const char* curve;
        int32_t colour;
        int32_t typeDraw;
        const char* titleA;
        const char* titleO;
    };
    const Expect flow[] = {
        {"Вертушка", 0xFF00FF, 7, "~ ", " Вертушка, об/мин"},
        {"Время", 0x0000FF, 2, "Время", "~"},
        {"Локатор", 0xFF0000, 7, "~ ", "Локатор"},
        {"U", 0x00FFFF, 1, "~ ", "~Батарея"},
    };
    const Expect noise[] = {
        {"F2000", 0x0000FF, 7, "~ ", " 2000 Гц, ед.АЦП"},
        {"F1000", 0x00FF00, 7, "~ ", " 1000 Гц, ед.АЦП"},
        {"F600", 0xFF0000, 7, "~ ", " 600 Гц, ед.АЦП"},
        {"F200", 0xFF00FF, 7, "~ ", " 200 Гц, ед.АЦП"},
        {"Время", 0x0000FF, 2, "Время", "~"},
        {"Локатор", 0x000000, 7, "~ ", "Локатор"},
        {"U", 0x00FFFF, 1, "~ ", "~Батарея"},
    };
    QPointer<TDATADEVVISVUR> f = MakeFlowViewer();
    QPointer<TDATADEVVISVUR> n = MakeNoiseViewer().data();
    EXPECT_FALSE(f->IsNoiseViewer());
    EXPECT_TRUE(n->IsNoiseViewer());
    const std::pair<TDATADEVVISVUR*, std::span<const Expect>> windows[] = {{f, flow}, {n, noise}};
    for (const auto& [v, expected] : windows) {
        SCOPED_TRACE(v->ViewPrefix());
        Names names;
        for (const Expect& e : expected) names.push_back(e.curve);
        EXPECT_EQ(CurveNames(*v), names);
        const FontDivisors d =
            FontDivisorsOf(v->ViewPlanshet()->WidthPoint(), v->ViewPlanshet()->HightPoint());
        const int height = int(std::trunc(21 / d.kx)), width = int(std::trunc(7 / d.ky));
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.curve);
            DATAFLOAT* c = v->Curve(e.curve);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->TypeIndex(), std::string("время"));
            EXPECT_GE(c->Capacity(), 3000000u);
            EXPECT_EQ(c->Block()->TYPEDRAW, e.typeDraw);
            EXPECT_EQ(c->Block()->SCALEO, 0.25f);
            EXPECT_EQ(c->Block()->BEGGRENO, e.typeDraw == 2 ? 0.0f : 520334.0f);
            EXPECT_EQ(c->PencilCurrent()->COLOR, e.colour);
            const DataFloatLegParams& p = c->LegParam();
            EXPECT_EQ(p.COLORO, e.colour);
            EXPECT_EQ(c->LegendFlt()->WIDTHFRAME, 1);
            EXPECT_EQ(p.TITLEA.value_or(""), e.titleA);
            EXPECT_EQ(p.TITLEO.value_or(""), e.titleO);
            // Both titles 21 by 7, made smaller on the small screens.
            EXPECT_EQ(p.FONTA->HEIGHT, height);
            EXPECT_EQ(p.FONTA->WIDTH, width);
            EXPECT_EQ(p.FONTO->HEIGHT, height);
            EXPECT_EQ(p.FONTO->WIDTH, width);
        }
    }
    EXPECT_EQ(n->Curve("Вертушка"), nullptr);
    // The small screens are 800..1023 by 600..767.
    const FontDivisors small = FontDivisorsOf(800, 600), large = FontDivisorsOf(1024, 768);
    EXPECT_EQ(int(std::trunc(21 / small.kx)) * 10 + int(std::trunc(7 / small.ky)), 196);
    EXPECT_EQ(int(std::trunc(21 / large.kx)) * 10 + int(std::trunc(7 / large.ky)), 217);
    CloseViewer(f);
    CloseViewer(n);
}

// A flowmeter and a noise window for one title take consecutive numbers and
// own disjoint objects; closing one leaves the other painting.
TEST(FlowViewer, ConsecutiveNumbersAndDisjointObjects) {
    ViewerCaptionCounter = 7;
    QPointer<TDATADEVVISVUR> f = ShownFlowmeter();
    QPointer<TDATADEVVISVUR> n = MakeNoiseViewer().data();
    EXPECT_EQ(f->Caption(), "X (7)");
    EXPECT_EQ(f->ViewPrefix(), "DATADEVVISVURX (7)");
    EXPECT_EQ(n->Caption(), "X (8)");
    EXPECT_EQ(n->ViewPrefix(), "DATADEVVISNOISEX (8)");
    EXPECT_EQ(std::string(f->ViewPlanshet()->Name()), f->ViewPrefix());
    EXPECT_EQ(f->AbscissaScale(), 0.04f);
    for (OBJ* o : n->OwnObjects()) EXPECT_FALSE(f->Owns(o)) << o->Name();
    const std::string prefixN = n->ViewPrefix();
    CloseViewer(n);
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(FindNamedAs<DATAFLOAT>("F200&" + prefixN), nullptr);
    EXPECT_EQ(FindNamed(prefixN, PLANSHETWINDOWS98HND::kClassName), nullptr);
    EXPECT_EQ(CurveNames(*f), Names({"Вертушка", "Время", "Локатор", "U"}));
    f->DVBOX->Canvas()->Image().fill(Qt::white);
    f->FullRedraw();
    EXPECT_GT(CountColour(f->DVBOX->Canvas()->Image(), Rgb(0xFF00FF)), 300);
    CloseViewer(f);
    EXPECT_TRUE(f.isNull());
}

// The last position shifts the view by the whole range; 0 puts the picture
// back pixel for pixel, also after many small steps.
TEST(FlowViewer, ScrollToTheEndAndBack) {
    QPointer<TDATADEVVISVUR> v = ShownFlowmeter();
    const QImage before = v->DVBOX->Canvas()->Image();
    v->ScrollDatVis->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(v->ScrollDatVis->value(), 32767);
    EXPECT_EQ(v->ScrollPosition(), v->IndexMax() - v->IndexMin());
    EXPECT_EQ(v->PaintedScrollPosition(), v->ScrollPosition());
    for (int i = 0; i < 5; ++i)
        v->ScrollDatVis->triggerAction(QAbstractSlider::SliderSingleStepSub);
    v->ScrollDatVis->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(v->ScrollPosition(), 0.0f);
    EXPECT_EQ(v->ViewPlanshet()->ScrollOffsetA(), 0);
    EXPECT_EQ(v->DVBOX->Canvas()->Image(), before);
    CloseViewer(v);
}

TEST(FlowViewer, ZoomTogglesAndCopy) {
    QPointer<TDATADEVVISVUR> v = ShownFlowmeter();
    v->ZOOMO->click();
    v->ZOOMA->click();
    EXPECT_EQ(v->OrdinateZoomMode(), 0);
    EXPECT_EQ(v->AbscissaZoomMode(), 1);
    v->ZOOMA->click();
    EXPECT_EQ(v->AbscissaZoomMode(), 0);
    QGuiApplication::clipboard()->clear();
    v->COPY->click();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_GT(CountColour(copied, Rgb(0xFF00FF)), 300);
    CloseViewer(v);
}

// The conversion asks the registry by family; the newest window is kept.
TEST(FlowViewer, MakersOfBothFamilies) {
    Root();
    RegisterFlowmeterViewers();
    DeviceRecord r;
    r.RecordTitle = "Скв";
    QPointer<QWidget> f = dynamic_cast<QWidget*>(MakeRecordViewer(ViewerFamily::Flowmeter, r));
    QPointer<QWidget> n = dynamic_cast<QWidget*>(MakeRecordViewer(ViewerFamily::NoiseMeter, r));
    ASSERT_TRUE(f && n);
    EXPECT_EQ(DATADEVVISVUR, f.data());
    EXPECT_EQ(DATADEVVISNOISE, n.data());
    CloseViewer(f);
    CloseViewer(n);
    EXPECT_EQ(DATADEVVISVUR, nullptr);
    EXPECT_EQ(DATADEVVISNOISE, nullptr);
    RegisterViewerMaker(ViewerFamily::Flowmeter, {});
    RegisterViewerMaker(ViewerFamily::NoiseMeter, {});
}
