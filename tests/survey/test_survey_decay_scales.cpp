// The decay panel of a ВЕРОН window: its multi-channel coil series follows
// the zoom tools, "АМ" and the legend's number dialogs like a float curve.

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstring>

#include "common/dialog_script.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/link.h"
#include "pointer_support.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/valuelist.h"
#include "survey_support.h"

using namespace surveytest;
using namespace pointertest;

namespace {

class DecayScales : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        w = Shown(CreateVeronSurveyWindow("scales", 0));
        coil = FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName());
        for (int r = 0; r < 20; ++r) {
            float row[27];
            for (int c = 0; c < 27; ++c) row[c] = float(10 * r + c);
            coil->SetData(row, float(r));
        }
        w->ManualClick();
        surface = coil->PlanshetCurrent();
        box = w->SPAD_GRAPH_BOX;
    }
    void TearDown() override { ResetIo(); }

    // The panel's point over channel a, halfway up.
    QPoint At(float a) {
        const POSITIONPOINT p = surface->ConvertAO2Abs(coil->Phys2PointA(a, surface, 0), 0);
        return {p.x, box->height() / 2};
    }
    float ChannelAt(int axisPoint) { return coil->Point2PhysA(axisPoint, surface, 0); }

    std::unique_ptr<TREALTIME_SURVEY_TOOL> w;
    DATAFLOATDIM* coil = nullptr;
    PLANSHET* surface = nullptr;
    QWidget* box = nullptr;
};

}  // namespace

// After a zoom, "АМ" starts the channel axis at 0 again with 2 channels per
// big tick.
TEST_F(DecayScales, FitToWindowSetsTheChannelAxis) {
    IndexRange band{5, 7};
    PlanCommand(PlotCommand::FitIndexRange, w->DecayPlanName(), w->Decay().ModeSlot(), nullptr,
                &band);
    w->ManualClick();
    const DrawBlockFltDim* b = DrawBlockDimOf(coil->PencilCurrent());
    ASSERT_NE(b, nullptr);
    ASSERT_NE(coil->LegParam().DELTAB, 0.0f);
    EXPECT_FLOAT_EQ(b->BEGGRENA, 0.0f);
    EXPECT_FLOAT_EQ(b->SCALEA, 2.0f / coil->LegParam().DELTAB);
}

// Holding 'I' and dragging over channels 3 to 9 zooms the channel axis to
// them and moves the panel's scroll bar where the band begins.
TEST_F(DecayScales, IndexBandDragZoomsTheCoilSeries) {
    const QPoint from = At(3), to = At(9);
    const float a = IndexUnderPoint(coil, from.x(), from.y());
    const float e = IndexUnderPoint(coil, to.x(), to.y());
    Key(box, QEvent::KeyPress, Qt::Key_I, "i");
    Mouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    MoveTo(box, to, Qt::LeftButton);
    Mouse(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    Key(box, QEvent::KeyRelease, Qt::Key_I, "i");
    EXPECT_NEAR(ChannelAt(0), a, 0.05);
    EXPECT_NEAR(ChannelAt(surface->LengthAbsciss()), e, 0.05);
    const int out = int(a * 32000.0 / 27.0);
    EXPECT_EQ(w->SBSPAD->value(), out);
    EXPECT_EQ(w->Decay().ScrollPos(), out);
}

// Ctrl and a left click on an end of the coil legend's value scale ask for
// that end; a text that is no number changes nothing and says so.
TEST_F(DecayScales, LegendNumberDialogs) {
    struct Case {
        uint8_t part;
        const char* typed;
        const char* caption;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {2, "-3,5", "Левая граница", -3.5f},
        {3, "400", "Правая граница", 400.0f},
        {2, "минус три", "Левая граница", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QPoint> at =
            FindPoint(w->DecayPlanName(), box, [&](const std::vector<PickEntry>& e) {
                return !e.empty() && e[0].kind == kPickDimLegend && e[0].part == c.part;
            });
        ASSERT_TRUE(at);
        auto end = [&] {
            return coil->Point2PhysO(c.part == 2 ? 0 : surface->LengthOrdinat(), surface, 0);
        };
        const float before = end();
        DialogScript script({Fill({{"NUMBER", c.typed}}, "OKBtn")});
        Click(box, *at, Qt::LeftButton, Qt::ControlModifier);
        ASSERT_EQ(script.shown, std::vector<std::string>{c.caption});
        if (c.expected) {
            EXPECT_NEAR(end(), *c.expected, 1e-3);
        } else {
            EXPECT_FLOAT_EQ(end(), before);
            EXPECT_EQ(script.messages.size(), 1u);
        }
    }
}

// Holding 'M', a left drag on the coil curve takes it along the value axis:
// the value that was under the pointer stays under it.
TEST_F(DecayScales, MoveToolDragsTheCoilCurve) {
    const std::optional<QPoint> on = FindPoint(
        w->DecayPlanName(), box,
        [](const std::vector<PickEntry>& e) { return !e.empty() && e[0].kind == kPickDimSeries; });
    ASSERT_TRUE(on);
    auto valueAt = [&](QPoint p) {
        return coil->Point2PhysO(surface->ConvertRel2AO(p.x(), p.y()).y, surface, 0);
    };
    const float grabbed = valueAt(*on);
    MoveTo(box, *on);
    Key(box, QEvent::KeyPress, 0x042C, "Ь");
    Mouse(box, QEvent::MouseButtonPress, *on, Qt::LeftButton, Qt::LeftButton);
    const QPoint to = *on + QPoint(0, -25);
    MoveTo(box, *on + QPoint(0, -10), Qt::LeftButton);
    MoveTo(box, to, Qt::LeftButton);
    EXPECT_NEAR(valueAt(to), grabbed, std::fabs(valueAt(to + QPoint(0, 1)) - grabbed) + 1e-3);
    EXPECT_NE(valueAt(*on), grabbed);
    Mouse(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->ToolKey(), 0);
    EXPECT_FALSE(w->Decay().Moved());
}

// A right click on the drawn coil curve toggles an interval label on it.
TEST_F(DecayScales, RightClickOnTheCoilCurveTogglesALabel) {
    const std::optional<QPoint> on = FindPoint(
        w->DecayPlanName(), box,
        [](const std::vector<PickEntry>& e) { return !e.empty() && e[0].kind == kPickDimSeries; });
    ASSERT_TRUE(on);
    auto intervalLabels = [&] {
        int n = 0;
        for (unsigned long i = 1; i < coil->LinkCurrent()->NumbElements(); ++i)
            if (std::strcmp((*coil->LinkCurrent()->GetLabel(i))->TypeObj(), "LABELINTERV") == 0)
                ++n;
        return n;
    };
    const int before = intervalLabels();
    Click(box, *on, Qt::RightButton);
    EXPECT_EQ(intervalLabels(), before + 1);
    Click(box, *on, Qt::RightButton);
    EXPECT_EQ(intervalLabels(), before);
}

// Holding 'L', a left click on the plot lists the coil row of the time under
// the pointer, as the plot's read-out gives it.
TEST_F(DecayScales, LKeyClickListsTheRowUnderThePointer) {
    DATAFLOAT* time = CurveOf(w.get(), "Время");
    for (int i = 0; i < 20; ++i) {
        const float t = float(i);
        time->SetData(&t, t);
    }
    w->AUTOSCRL->setChecked(false);
    w->ManualClick();
    QWidget* plot = w->GRAPH_BOX;
    // A point over minute 12.5 on the plot.
    PLANSHET* s = time->PlanshetCurrent();
    const POSITIONPOINT p = s->ConvertAO2Abs(time->Phys2PointA(12.5f, s, 0), 10);
    const QPoint over(p.x, p.y);
    MoveTo(plot, over);
    const float x = IndexUnderPoint(time, over.x(), over.y());
    ASSERT_NEAR(x, 12.5f, 0.2f);
    Key(plot, QEvent::KeyPress, 0x0414, "Д");  // 'L' under the Russian layout
    Click(plot, over, Qt::LeftButton);
    const unsigned long row = coil->GetIndex(std::trunc(x * 60.0f) / 60.0f, 1);
    EXPECT_EQ(w->ShownDecayRow(), long(row));
    EXPECT_EQ(RowValue(w->SPAD_ValueListEditor, "A3"), QString::number(10 * (row - 1) + 3));
    EXPECT_LT(row, coil->NumbElements() - 1);
}
