// The live survey's redraw tick: the view is extended past the newest sample
// and scrolled to it while "Авто" is checked; the read-outs follow only then.
// The hand-over of samples to the window's series.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <memory>

#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "link/surveyflags.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveysession.h"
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
    DATAFLOAT* time = FindNamedAs<DATAFLOAT>("Время&" + w->PlotPlanName());
    for (float x : {0.0f, 1.0f}) time->SetData(&x, x);
    // The read-out rows of counts and times end with the last curve's; all
    // curves hold the same samples here.
    for (DATAFLOAT* c : PlanCurves(w->PlotPlanName())) {
        if (c == time) continue;
        for (int m = 0; m <= 1; ++m) {
            float v = 12.0f + 0.5f * float(m);
            c->SetData(&v, float(m));
        }
    }
    w->Plot().SetMode(1);
    w->Paint();
    return w;
}

TEST(SurveyTick, ExtendsTheViewAndScrollsWhileAuto) {
    for (bool autoScroll : {true, false}) {
        SCOPED_TRACE(autoScroll ? "Авто" : "manual");
        auto w = HourOfSurvey();
        w->AUTOSCRL->setChecked(autoScroll);
        DATAFLOAT* time = FindNamedAs<DATAFLOAT>("Время&" + w->PlotPlanName());
        PLANSHET* s = time->PlanshetCurrent();
        ASSERT_NE(s, nullptr);
        const float L = time->Point2PhysA(0, s, 0), R = time->Point2PhysA(s->LengthAbsciss(), s, 0);
        ASSERT_NEAR(L, 0.0f, 1e-3);
        ASSERT_GT(R, 1.0f);
        // The newest sample a quarter of the view past the right end, so
        // that it lies inside the half view the tick adds, however wide the
        // window's plot came out.
        float newest = R + (R - L) * 0.25f;
        time->SetData(&newest, 2UL);
        SurveyDeviceNumber = 77;
        w->TIMER_REDRAW_GRAPH_BOXTimer();
        EXPECT_FLOAT_EQ(time->GetIndex(2UL, 1), R + (R - L) * 0.5f);
        EXPECT_EQ(Row(w->ValueListEditor, "Номер прибора"), "77");
        if (autoScroll) {
            EXPECT_EQ(w->SCROLL_GRAPH_BOX->value(), 32000);
            EXPECT_EQ(w->Plot().ScrollPos(), 32000);
            // The tick's paint has scrolled the view on to the newest sample.
            EXPECT_EQ(w->Plot().ScrollDrawn(), 32000);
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
        EXPECT_TRUE(PlanCurves(w->PlotPlanName()).empty());
    }
}

// The object tree's root, counting the searches that walk it.
class CountingRoot : public OBJ {
  public:
    explicit CountingRoot(OBJ* outside) : OBJ("HeadObj", outside) {}
    using OBJ::SearchObj;
    OBJ* SearchObj(long i) override {
        ++searches;
        return OBJ::SearchObj(i);
    }
    OBJ* SearchObj(const char* name, const char* type, short mode) override {
        ++searches;
        return OBJ::SearchObj(name, type, mode);
    }
    long searches = 0;
};

// The hand-over finds the window's series once: later samples go to them
// without searching the object tree, and a series deleted meanwhile is
// passed over.
TEST(SurveyHandOver, SamplesGoToTheSeriesFoundOnce) {
    struct Case {
        const char* what;
        TREALTIME_SURVEY_TOOL* (*create)(const std::string&, long double);
        const char* gone;  // deleted after the first sample
    };
    const Case cases[] = {{"КЕБ6", CreateKeb6SurveyWindow, "U,В"},
                          {"ВЕРОН", CreateVeronSurveyWindow, "T,C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ* const outer = Root();
        CountingRoot root(outer);
        SetHeadObj(&root);
        // Other windows' objects make the tree long.
        for (int i = 0; i < 200; ++i) new_OBJ("other&" + std::to_string(i), nullptr);
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(c.create("Передача", 0));
        auto sample = [](int k) {
            SurveySample s;
            s.time = 60 * k;
            s.values = {{"P,МПа", 10.0f + float(k)}, {"U,В", 3.0f}, {"T,C", 20.0f}};
            s.coil.assign(27, float(k));
            return s;
        };
        ApplySurveySample(*w, sample(0));
        OBJ* gone = FindNamed(std::string(c.gone) + "&" + w->PlotPlanName());
        ASSERT_NE(gone, nullptr);
        delete_OBJ(gone);
        const long before = root.searches;
        for (int k = 1; k < 20; ++k) ApplySurveySample(*w, sample(k));
        EXPECT_EQ(root.searches, before);
        DATAFLOAT* pressure = FindNamedAs<DATAFLOAT>("P,МПа&" + w->PlotPlanName());
        ASSERT_NE(pressure, nullptr);
        const auto points = CurvePoints(pressure);
        ASSERT_EQ(points.size(), 20u);
        EXPECT_EQ(points.back(), std::make_pair(19.0f, 29.0f));
        if (!w->DecayPlanName().empty()) {
            OBJ* coil = FindNamed("ЛМкатушка&" + w->DecayPlanName(), DATAFLOATDIM::kClassName);
            ASSERT_NE(coil, nullptr);
            EXPECT_EQ(static_cast<DATAFLOATDIM*>(coil)->NumbElements(), 21u);
        }
        w->FormClose();
        w.reset();
        for (int i = 0; i < 200; ++i) delete_OBJ(FindNamed("other&" + std::to_string(i)));
        SetHeadObj(outer);
    }
}

}  // namespace
