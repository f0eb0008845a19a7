// The survey window drawn offscreen: painting, picking, zoom toggles.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatvis.h"
#include "grafon/planshetwindows98hnd.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

std::unique_ptr<TREALTIME_SURVEY_TOOL> Shown(TREALTIME_SURVEY_TOOL* w) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(900, 600);
    w->show();
    QApplication::processEvents();
    return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
}

DATAFLOAT* CurveOf(TREALTIME_SURVEY_TOOL* w, const std::string& caption) {
    return FindNamedAs<DATAFLOAT>(caption + "&" + w->PlotPlanName());
}

void Fill(DATAFLOAT* c, int n, float (*f)(int)) {
    for (int i = 0; i < n; ++i) {
        float v = f(i);
        c->SetData(&v, float(i));
    }
}

// Colour 0x00BBGGRR as the image's 0xRRGGBB.
unsigned Rgb(uint32_t gdi) {
    return ((gdi & 0xFF) << 16) | (gdi & 0xFF00) | ((gdi >> 16) & 0xFF);
}

}  // namespace

TEST(SurveyWindow, PlanWithoutCurvesPaintsWhite) {
    Root();
    make_plan plan;
    plan.planshet = "bare(" + std::to_string(NextSurveyPlanNumber()) + ")";
    plan.expression = {"0", "BOTTOM-TOP", "RIGHT-LEFT", "BOTTOM-TOP", "0",     "BOTTOM-TOP",
                       "0", "0",          "LEFT",       "TOP",        "RIGHT", "BOTTOM"};
    PLANSHETWINDOWS98HND* surface = Make_Plan(&plan);
    auto* bare = new TREALTIME_SURVEY_TOOL;
    bare->SetPlotPlanName(plan.planshet);
    bare->GRAPH_BOX->Canvas()->Image().fill(Qt::black);
    auto w = Shown(bare);
    w->Paint();
    const QImage& img = w->GRAPH_BOX->Canvas()->Image();
    ASSERT_GT(img.width(), 100);
    EXPECT_EQ(CountColour(img, 0xFFFFFF), img.width() * img.height());
    EXPECT_EQ(w->Plot().Mode(), 0);
    EXPECT_EQ(w->Plot().Painted(), 1);
    EXPECT_GT(surface->LengthAbsciss(), 100);
    w.reset();
    delete_OBJ(surface);
}

// A curve that never gets a record keeps the draw passes short of the
// number of curves; the picture must still be drawn and shown.
TEST(SurveyWindow, EmptyCurveDoesNotStopThePaint) {
    Root();
    auto w = Shown(CreateLof3SSurveyWindow("one empty", 0));
    Fill(CurveOf(w.get(), "U,В"), 200, [](int i) { return float(i % 50) / 10.0f; });
    Fill(CurveOf(w.get(), "Время"), 200, [](int i) { return float(i); });
    ASSERT_LE(CurveOf(w.get(), "P,МПа")->NumbElements(), 1u);  // the null record only
    // A curve with neither pen nor surface answers 0 to every Draw.
    DATAFLOAT* mute = new_DATAFLOAT("Пусто&" + w->PlotPlanName(), 64, nullptr);
    float v = 1;
    mute->SetData(&v, 1.0f);
    w->ManualClick();
    const QImage& img = w->GRAPH_BOX->Canvas()->Image();
    testsupport::PictureOnFailure picture(img, "survey_empty_curve.png");
    EXPECT_GT(CountColour(img, Rgb(0x787800)), 50);
    EXPECT_EQ(w->Plot().Mode(), 0);
    delete_OBJ(mute);
}

TEST(SurveyWindow, ScrollingBackToStartRestoresThePicture) {
    Root();
    auto w = Shown(CreateLof3SSurveyWindow("scroll", 0));
    Fill(CurveOf(w.get(), "U,В"), 2000, [](int i) { return float(i % 100) / 30.0f; });
    w->ManualClick();
    const QImage start = w->GRAPH_BOX->Canvas()->Image().copy();
    w->SCROLL_GRAPH_BOXScroll(8000);
    PLANSHET* s = FindSurface(w->PlotPlanName());
    EXPECT_NE(s->ScrollOffsetA(), 0);
    w->SCROLL_GRAPH_BOXScroll(0);
    EXPECT_EQ(s->ScrollOffsetA(), 0);
    EXPECT_EQ(w->GRAPH_BOX->Canvas()->Image(), start);
}

TEST(SurveyWindow, CrossHairOverlayIsRestoredByTheNextPaint) {
    Root();
    auto w = Shown(CreateLof3SSurveyWindow("cross", 0));
    Fill(CurveOf(w.get(), "U,В"), 100, [](int i) { return float(i % 10); });
    w->ManualClick();
    const QImage clean = w->GRAPH_BOX->Canvas()->Image().copy();
    w->Plot().SetPointer({300, 200});
    w->Plot().SetMode(2);
    w->Paint();
    const QImage& img = w->GRAPH_BOX->Canvas()->Image();
    testsupport::PictureOnFailure picture(img, "survey_cross.png");
    EXPECT_GT(CountColour(img, 0xFF0000), CountColour(clean, 0xFF0000));
    EXPECT_EQ(w->Plot().Mode(), 0);
    w->Paint();  // mode 0 brings the clean picture back
    EXPECT_EQ(w->GRAPH_BOX->Canvas()->Image(), clean);
    // Pointer outside every surface: nothing drawn, the mode still ends at 0.
    w->Plot().SetPointer({-50, -50});
    w->Plot().SetMode(2);
    w->Paint();
    EXPECT_EQ(w->GRAPH_BOX->Canvas()->Image(), clean);
    EXPECT_EQ(w->Plot().Mode(), 0);
}

// Entries come grouped by kind in the order curve, legend, surface, and a
// curve drawn with a low draw type (the time curve) is never a curve hit.
TEST(SurveyWindow, PickOrder) {
    Root();
    auto w = Shown(CreateLof3SSurveyWindow("pick", 0));
    Fill(CurveOf(w.get(), "U,В"), 300, [](int i) { return float(i % 60) / 20.0f; });
    Fill(CurveOf(w.get(), "Время"), 300, [](int i) { return float(i); });
    w->ManualClick();
    EXPECT_TRUE(PickPlanObject(w->PlotPlanName(), false, HitQuery{1, 10, 10, 0, 0xFF}).empty());
    const auto rank = [](uint8_t kind) {
        return kind == 1 ? 0 : kind == 5 ? 1 : kind == 2 ? 2 : kind == 4 ? 3 : 4;
    };
    bool curve = false, legend = false, all3 = false;  // all3: curve, legend, surface at one point
    const QSize size = w->GRAPH_BOX->size();
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2) {
            auto picks = PickPlanObject(w->PlotPlanName(), true, HitQuery{1, x, y, 0, 0xFF});
            for (size_t i = 1; i < picks.size(); ++i)
                ASSERT_LE(rank(picks[i - 1].kind), rank(picks[i].kind));
            for (const PickEntry& e : picks) {
                if (e.kind == kPickCurve) {
                    curve = true;
                    EXPECT_EQ(e.object, CurveOf(w.get(), "U,В"));
                }
                if (e.kind == kPickLegend) legend = true;
            }
            if (picks.size() == 3 && picks[0].kind == kPickCurve && picks[1].kind == kPickLegend &&
                picks[2].kind == kPickSurface)
                all3 = true;
        }
    EXPECT_TRUE(curve);
    EXPECT_TRUE(legend);
    EXPECT_TRUE(all3);
}

TEST(SurveyWindow, ZoomTogglesExcludeEachOther) {
    Root();
    auto w = Shown(CreateKeb6SurveyWindow("zoom", 0));
    w->SCALEINDEX->click();
    EXPECT_EQ(w->IndexZoomMode(), 1);
    w->SCALEINDEX->click();
    EXPECT_EQ(w->IndexZoomMode(), 0);
    w->SCALEINDEX->click();
    w->SCALEVALUE->click();
    EXPECT_EQ(w->IndexZoomMode(), 0);
    EXPECT_EQ(w->ValueZoomMode(), 1);
    EXPECT_TRUE(w->SCALEVALUE->isChecked());
    EXPECT_FALSE(w->SCALEINDEX->isChecked());
}

TEST(SurveyWindow, CoilChannelIsClampedToTheRow) {
    TREALTIME_SURVEY_TOOL w;
    for (auto [given, kept] : {std::pair{-1, 0}, {4, 4}, {26, 26}, {27, 26}, {300, 26}}) {
        w.SetSurveyChannel(given);
        EXPECT_EQ(w.SurveyChannel(), kept) << given;
    }
    EXPECT_EQ(w.windowTitle(), "Опрос прибора в реальном времени");
    EXPECT_EQ(w.SCROLL_GRAPH_BOX->maximum(), 32000);
    EXPECT_EQ(w.TIMER_REDRAW_GRAPH_BOX->interval(), 800);
    EXPECT_FALSE(w.TIMER_REDRAW_GRAPH_BOX->isActive());
    EXPECT_EQ(w.Plot().Mode(), 1);
    EXPECT_EQ(w.Decay().Mode(), 1);
}

TEST(SurveyWindow, ResizingLaysThePlotOutAgain) {
    Root();
    auto w = Shown(CreateLof3SSurveyWindow("resize", 0));
    PLANSHET* s = FindSurface(w->PlotPlanName());
    const int before = s->LengthAbsciss();
    w->resize(1200, 700);
    QApplication::processEvents();
    w->Paint();
    EXPECT_EQ(w->Plot().LastBox()[3], w->GRAPH_BOX->width());
    EXPECT_EQ(w->Plot().LastBox()[2], w->GRAPH_BOX->height());
    EXPECT_GT(s->LengthAbsciss(), before);
}

// The remembered latest window is forgotten when that window is deleted,
// whoever deletes it; an older window's deletion leaves the newer one.
TEST(SurveyWindow, LatestWindowIsForgottenWithIt) {
    Root();
    auto older = std::unique_ptr<TREALTIME_SURVEY_TOOL>(CreateKeb6SurveyWindow("Старое", 0));
    auto newer = std::unique_ptr<TREALTIME_SURVEY_TOOL>(CreateKeb6SurveyWindow("Новое", 0));
    ASSERT_EQ(REALTIME_SURVEY_TOOL, newer.get());
    older.reset();
    EXPECT_EQ(REALTIME_SURVEY_TOOL, newer.get());
    newer.reset();
    EXPECT_EQ(REALTIME_SURVEY_TOOL, nullptr);
}

// "АМ" fits each curve to its values; a curve that holds records but no
// value (a blank pressure while the calibration is missing) keeps the
// scale it had instead of one around its null value.
TEST(SurveyWindow, FitKeepsTheScaleOfACurveWithoutValues) {
    Root();
    auto w = Shown(CreateVeronSurveyWindow("АМ", 0));
    DATAFLOAT* p = CurveOf(w.get(), "P,МПа");
    DATAFLOAT* t = CurveOf(w.get(), "T,C");
    ASSERT_TRUE(p && t);
    Fill(t, 100, [](int i) { return 20.0f + float(i) / 10.0f; });
    const float blank = p->NullFloat();
    for (int i = 0; i < 100; ++i) {
        float v = blank;
        p->SetData(&v, float(i));
    }
    const DrawBlockFlt before = *p->Block();
    PLANSHET* surface = FindSurface(w->PlotPlanName());
    w->Manual->click();
    EXPECT_EQ(p->Block()->BEGGRENO, before.BEGGRENO);
    EXPECT_EQ(p->Block()->SCALEO, before.SCALEO);
    EXPECT_NEAR(t->Point2PhysO(0, surface, 0), 20.0f, 1e-3);
    EXPECT_NEAR(t->Point2PhysO(surface->LengthOrdinat(), surface, 0), 29.9f, 1e-2);
}
