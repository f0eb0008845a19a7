// The live survey's redraw tick: the view is extended past the newest sample
// and scrolled to it while "Авто" is checked; the read-outs follow only then.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>

#include "grafon/datafloat.h"
#include "link/surveyflags.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

QString Row(QTableWidget* list, const QString& key) {
    for (int r = 0; r < list->rowCount(); ++r) {
        const QTableWidgetItem* k = list->item(r, 0);
        const QTableWidgetItem* v = list->item(r, 1);
        if (k && k->text() == key) return v ? v->text() : QString();
    }
    return "<missing>";
}

// A КЕБ6 survey of one minute: the time series from 0 to 1 minute and two
// voltage samples a minute apart, painted once so the curves know their view.
std::unique_ptr<TREALTIME_SURVEY_TOOL> HourOfSurvey() {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateKeb6SurveyWindow("Тик", 0));
    w->setWindowState(Qt::WindowNoState);
    w->resize(900, 600);
    w->show();
    QApplication::processEvents();
    DATAFLOAT* time = FindNamedAs<DATAFLOAT>("Время&" + w->PlotPlanName);
    for (float x : {0.0f, 1.0f}) time->SetData(&x, x);
    // The read-out rows of counts and times end with the last curve's; all
    // curves hold the same samples here.
    for (DATAFLOAT* c : PlanCurves(w->PlotPlanName)) {
        if (c == time) continue;
        for (int m = 0; m <= 1; ++m) {
            float v = 12.0f + 0.5f * float(m);
            c->SetData(&v, float(m));
        }
    }
    w->PlotPlanMode = 1;
    w->Paint();
    return w;
}

TEST(SurveyTick, ExtendsTheViewAndScrollsWhileAuto) {
    for (bool autoScroll : {true, false}) {
        SCOPED_TRACE(autoScroll ? "Авто" : "manual");
        auto w = HourOfSurvey();
        w->AUTOSCRL->setChecked(autoScroll);
        DATAFLOAT* time = FindNamedAs<DATAFLOAT>("Время&" + w->PlotPlanName);
        PLANSHET* s = time->PlanshetCurrent();
        ASSERT_NE(s, nullptr);
        const float L = time->Point2PhysA(0, s, 0), R = time->Point2PhysA(s->LengthAbsciss(), s, 0);
        ASSERT_NEAR(L, 0.0f, 1e-3);
        ASSERT_GT(R, 1.0f);
        // The newest sample a minute past the right end.
        float newest = R + 1.0f;
        time->SetData(&newest, 2UL);
        SurveyDeviceNumber = 77;
        w->TIMER_REDRAW_GRAPH_BOXTimer();
        EXPECT_FLOAT_EQ(time->GetIndex(2UL, 1), R + (R - L) * 0.5f);
        EXPECT_EQ(Row(w->ValueListEditor, "Номер прибора"), "77");
        if (autoScroll) {
            EXPECT_EQ(w->SCROLL_GRAPH_BOX->value(), 32000);
            EXPECT_EQ(w->PlotScrollPos, 32000);
            // The tick's paint has scrolled the view on to the newest sample.
            EXPECT_EQ(w->PlotScrollDrawn, 32000);
            const float L2 = time->Point2PhysA(0, s, 0);
            const float R2 = time->Point2PhysA(s->LengthAbsciss(), s, 0);
            EXPECT_GT(R2, newest) << L2;
            EXPECT_EQ(Row(w->ValueListEditor, "U,В"), "12.5000");
            EXPECT_EQ(Row(w->ValueListEditor, "Шаг регистрации"), "60 сек");
            EXPECT_EQ(Row(w->ValueListEditor, "Время записи"), "0:00:01:00");
        } else {
            EXPECT_EQ(w->SCROLL_GRAPH_BOX->value(), 0);
            EXPECT_FLOAT_EQ(time->Point2PhysA(s->LengthAbsciss(), s, 0), R) << "not scrolled";
            EXPECT_EQ(Row(w->ValueListEditor, "U,В"), "<missing>");
        }
        // The newest time now lies inside the view: no further extension.
        const float index = time->GetIndex(2UL, 1);
        w->TIMER_REDRAW_GRAPH_BOXTimer();
        EXPECT_FLOAT_EQ(time->GetIndex(2UL, 1), index);
        w->FormClose();
        EXPECT_TRUE(PlanCurves(w->PlotPlanName).empty());
    }
}

}  // namespace
