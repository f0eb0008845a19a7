// labels: memory
// The window keeps the curve under the pointer, the one being moved and the
// object of the last press between events; any of them may be deleted in
// between (a depth table loaded again, a curve removed by a reader). The
// next event must find them gone, never read them.

#include <gtest/gtest.h>

#include <QApplication>

#include "grafon/pencil.h"
#include "survey/presets.h"
#include "pointer_support.h"
#include "survey_support.h"

using namespace surveytest;
using namespace pointertest;

TEST(PlotPointerDeleted, ObjectsGoneBetweenEvents) {
    Root();
    auto w = Shown(CreateLof3SSurveyWindow("deleted", 0));
    QWidget* box = w->GRAPH_BOX;
    DATAFLOAT* u = CurveOf(w.get(), "U,В");
    auto fill = [&](DATAFLOAT* c, float v) {
        for (int i = 0; i <= 30; ++i) c->SetData(&v, float(i));
    };
    fill(u, 2.0f);
    fill(CurveOf(w.get(), "P,МПа"), 50.0f);
    w->ManualClick();

    // Hovered, then deleted: the next move drops the highlight quietly.
    DATAFLOAT* p = CurveOf(w.get(), "P,МПа");
    MoveTo(box, CurvePoint(p, 10));
    ASSERT_TRUE(w->Plot().Hover());
    delete_DATAFLOAT(p);
    EXPECT_FALSE(w->Plot().Hover());
    MoveTo(box, CurvePoint(u, 10));
    EXPECT_EQ(w->Plot().Hover().get(), u);

    // Being moved with 'M', then deleted mid-drag.
    const QPoint on = CurvePoint(u, 15);
    Key(box, QEvent::KeyPress, Qt::Key_M, "m");
    Mouse(box, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    MoveTo(box, on + QPoint(0, -10), Qt::LeftButton);
    ASSERT_TRUE(w->Plot().Moved());
    delete_DATAFLOAT(u);
    MoveTo(box, on + QPoint(0, -20), Qt::LeftButton);
    Mouse(box, QEvent::MouseButtonRelease, on + QPoint(0, -20), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w->Plot().Moved());
    EXPECT_FALSE(w->Plot().Hover());

    // Picked by a press, deleted before the Shift release that would stretch it.
    DATAFLOAT* extra = CurveOf(w.get(), "P,ед.ацп");
    if (!extra) {
        make_datafloat r;
        r.series = "Лишний";
        r.planshet = w->PlotPlanName();
        r.typeIndex = "дата";
        r.TYPEDRAW = 7;
        extra = Make_DataFloatVis(&r);
    }
    ASSERT_NE(extra, nullptr);
    fill(extra, 7.0f);
    w->ManualClick();
    const QPoint at = CurvePoint(extra, 12);
    Mouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(w->Plot().Picked().get(), extra);
    delete_DATAFLOAT(extra);
    Mouse(box, QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::LeftButton, Qt::NoButton,
          Qt::ShiftModifier);
    EXPECT_FALSE(w->Plot().Picked());
}
