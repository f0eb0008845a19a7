// A window with two plot panes, as the survey window and the tool viewers
// have: each pane paints only its own plan into its own box, keeps its own
// paint and scroll state, and picks only its own curves.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "base/curverecord.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "grafon/obj.h"
#include "grafon/planshetwindows98hnd.h"
#include "plot/plotpane.h"

namespace {

OBJ* Root() {
    if (!GetHeadObj()) new OBJ("PARENT", nullptr);
    return GetHeadObj();
}

// Whether the canvas holds a pixel other than white.
bool Drawn(grafon::CanvasWidget& box) {
    const QImage& image = box.Canvas()->Image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
}

struct Panel {
    std::unique_ptr<grafon::CanvasWidget> box;
    PLANSHETWINDOWS98HND* surface = nullptr;
    DATAFLOAT* curve = nullptr;
    PlotPane pane{PlotPaneOptions{.ownBySuffix = true, .scrollByIndex = true, .drawnFrom = 2}};

    Panel(QWidget* window, const std::string& plan, int top)
        : box(new grafon::CanvasWidget(window)) {
        box->setGeometry(0, top, 400, 150);
        make_plan p;
        p.planshet = plan;
        p.expression = {"0", "BOTTOM", "RIGHT", "BOTTOM", "0",     "BOTTOM",
                        "0", "0",      "0",     "0",      "RIGHT", "BOTTOM"};
        p.height = box->height();
        p.width = box->width();
        p.hwnd = box->Canvas();
        surface = Make_Plan(&p);
        make_datafloat r = NewCurveRecord("P", plan, "время");
        r.penCOLOR = 0x0000FF;
        r.TYPEDRAW = 3;
        r.SCALEA = 0.25f;
        curve = Make_DataFloatVis(&r);
        for (int i = 0; i <= 100; ++i) {
            const float v = float(i % 20);
            curve->SetData(&v, float(i));
        }
        pane.Attach(box.get());
        pane.SetSurface(surface);
        pane.SetPlanName(plan);
    }
    ~Panel() {
        delete_OBJ(curve);
        delete_OBJ(surface);
    }
};

class TwoPanes : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        window_.resize(400, 300);
        upper_ = std::make_unique<Panel>(&window_, "ВЕРХ", 0);
        lower_ = std::make_unique<Panel>(&window_, "НИЗ", 150);
    }
    void TearDown() override {
        upper_.reset();
        lower_.reset();
    }
    QWidget window_;
    std::unique_ptr<Panel> upper_, lower_;
};

TEST_F(TwoPanes, EachPanePaintsItsOwnPlanAndKeepsItsOwnState) {
    PlotPane& a = upper_->pane;
    PlotPane& b = lower_->pane;
    ASSERT_EQ(a.Mode(), kPlanRelayout);
    const QImage lowerBefore = lower_->box->Canvas()->Image().copy();
    a.Paint();
    EXPECT_EQ(a.Painted(), 1);
    EXPECT_EQ(a.Mode(), kPlanIdle);
    EXPECT_EQ(a.LastBox()[2], 150);
    EXPECT_EQ(a.LastBox()[3], 400);
    EXPECT_FLOAT_EQ(a.IndexMin(), 0.0f);  // the range its curve widened
    EXPECT_FLOAT_EQ(a.IndexMax(), 100.0f);
    EXPECT_TRUE(Drawn(*upper_->box));
    // The other pane was neither painted nor changed.
    EXPECT_EQ(b.Painted(), 0);
    EXPECT_EQ(b.Mode(), kPlanRelayout);
    EXPECT_EQ(b.LastBox()[3], 0);
    EXPECT_TRUE(lower_->box->Canvas()->Image() == lowerBefore);

    // A scroll in index units moves only the pane's own surface.
    b.Paint();
    a.SetScrollIndex(20.0f);
    a.Paint();
    EXPECT_FLOAT_EQ(a.ScrollIndexDrawn(), 20.0f);
    EXPECT_NE(upper_->surface->ScrollOffsetA(), 0);
    EXPECT_EQ(lower_->surface->ScrollOffsetA(), 0);
    EXPECT_FLOAT_EQ(b.ScrollIndexDrawn(), 0.0f);
}

TEST_F(TwoPanes, APanePicksOnlyItsOwnCurves) {
    upper_->pane.Paint();
    lower_->pane.Paint();
    // A point on the upper curve, in its box's coordinates.
    POSITIONPOINT on{};
    bool found = false;
    for (int x = 5; x < 395 && !found; x += 3)
        for (int y = 5; y < 145 && !found; ++y)
            if (upper_->pane.SeriesUnder({x, y}) == upper_->curve) {
                on = {x, y};
                found = true;
            }
    ASSERT_TRUE(found) << "no point of the box hits its curve";
    // The lower pane's plan has no object there of its own.
    EXPECT_NE(lower_->pane.SeriesUnder(on), upper_->curve);
    for (const PickEntry& e : lower_->pane.Pick(on)) EXPECT_NE(e.object, upper_->curve);
}

// A pane that keeps its fitted value ranges keeps them through every
// resize, before the user's first input in the window or after it: a box
// made taller, a key pressed in the window and the box sized back show the
// curve over the values it showed at first.
TEST_F(TwoPanes, KeptRangesOutlastInputAndResizes) {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    PlotPane& a = upper_->pane;
    a.Paint();
    a.KeepFittedRanges();
    const LEGENDFLT* legend = upper_->curve->LegendFlt();
    ASSERT_NE(legend, nullptr);
    const float lower = legend->LowerValue, upper = legend->UpperValue;
    ASSERT_LT(lower, upper);
    for (const int height : {260, 150}) {
        SCOPED_TRACE(height);
        upper_->box->setGeometry(0, 0, 400, height);
        a.Paint();
        ASSERT_EQ(a.LastBox()[2], height);
        EXPECT_FLOAT_EQ(legend->LowerValue, lower);
        EXPECT_FLOAT_EQ(legend->UpperValue, upper);
        QTest::keyClick(&window_, Qt::Key_A);
    }
}

}  // namespace
