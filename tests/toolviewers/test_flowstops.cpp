// "U", "Интервалы" and "Осреднение" of the flowmeter window: the battery
// curve and the fit, the stops found on the depth curve, the means per pair
// of marks.

#include <gtest/gtest.h>

#include <cmath>

#include "../viewers/editing_support.h"
#include "common/dialog_script.h"
#include "flow_support.h"
#include "grafon/canvaswidget.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "toolviewers/flowstops.h"

using flowtest::AddDepthCurve;
using flowtest::Fill;
using flowtest::Frame;
using flowtest::Minutes;
using namespace editingtest;

namespace {

class FlowStops : public ::testing::Test {
  protected:
    void SetUp() override {
        v = flowtest::MakeFlowViewer("S");
        flowtest::ShowAt(v);
        time = v->Curve("Время");
    }
    void TearDown() override {
        ResetIo();
        CloseViewer(v);
    }
    // The four curves over minutes first..last: the spinner 10 + minute.
    void FillAll(int first, int last) {
        const std::vector<float> m = Minutes(first, last);
        Fill(*v, "Время", m, [](float x) { return x; });
        Fill(*v, "Вертушка", m, [](float x) { return 10 + x; });
        Fill(*v, "Локатор", m, [](float) { return 5.0f; });
        Fill(*v, "U", m, [](float) { return 3.6f; });
        Frame(*v, 1.0f, 0, 0.5f);
        v->FullRedraw();
    }
    // The four curves emptied and filled again.
    void RefillAll(int first, int last) {
        for (const char* name : {"Время", "Вертушка", "Локатор", "U"}) {
            DATAFLOAT* curve = v->Curve(name);
            if (curve->NumbElements() > 1) curve->DelData(1UL, curve->NumbElements() - 1);
        }
        FillAll(first, last);
    }
    void SetMarks(const std::vector<float>& minutes) {
        DeleteMarks(*time);
        for (float m : minutes) MarkAt(time, m);
    }

    QPointer<TDATADEVVISVUR> v;
    DATAFLOAT* time = nullptr;
};

// Pixels of the curve's colour within 4 points of its point (minute, value)
// on the window's canvas.
int CountAround(TDATADEVVISVUR& w, DATAFLOAT* c, float minute, float value) {
    const QImage image = w.DVBOX->Canvas()->Image();
    const QPoint at = At(c, minute, value);
    PENCIL* pen = c->PencilCurrent();
    const uint32_t gdi = uint32_t(pen->COLOR);
    const unsigned rgb = ((gdi & 0xFF) << 16) | (gdi & 0xFF00) | ((gdi >> 16) & 0xFF);
    int n = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == rgb) ++n;
    return n;
}

std::vector<float> Repeat(float value, int n, std::vector<float> tail = {}) {
    std::vector<float> out(n, value);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

}  // namespace

// A stop is a run of equal depths lasting the typed minutes; its two marks
// sit a third and two thirds in. Earlier marks go in every case.
TEST_F(FlowStops, StopsOfTheDepthCurve) {
    struct Case {
        const char* what;
        std::vector<float> depth;  // one a minute from 0
        const char* typed;
        std::vector<float> marks;
    };
    const Case cases[] = {
        {"seven minutes at 100, 5 typed", Repeat(100, 7, {105}), "5", {2, 4}},
        {"seven minutes at 100, 7 typed", Repeat(100, 7, {105}), "7", {}},
        {"a stop to the end", Repeat(100, 8), "1", {}},
        {"a stop between moves", {100, 101, 101, 101, 101, 101, 101, 102, 100}, "3", {2, 3}},
        {"two stops", Repeat(100, 4, Repeat(110, 4, {120})), "2,5", {1, 2, 5, 6}},
    };
    FillAll(0, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (DATAFLOAT* old = v->Curve("Глубина")) delete_OBJ(old);
        AddDepthCurve(*v, c.depth);
        SetMarks({9});
        const uint32_t first = MouseMarkCounter;
        DialogScript script({Fill({{"NUMBER", c.typed}}, "OKBtn")});
        v->BitBtn1->click();
        EXPECT_EQ(script.shown, std::vector<std::string>{"Длительность стоянки, мин"});
        EXPECT_EQ(Marks(time), c.marks);
        EXPECT_EQ(MouseMarkCounter, first + c.marks.size());
        for (LABELINTERV* m : SortedMarks(*time)) {
            EXPECT_EQ(m->PencilCurrent()->COLOR, 0xFF0000);
            EXPECT_EQ(m->PencilCurrent()->WIDTH, 1);
            EXPECT_EQ(m->PencilCurrent()->STYLE, 3);
            EXPECT_TRUE(
                std::string(m->Name()).starts_with("Время&" + v->ViewPrefix() + "&интервал"));
        }
    }
    // The stop marks are numbered as the mouse's are: no two share a name.
    Click(v, EmptyAt(v, 8), Qt::RightButton);
    std::set<std::string> names;
    for (LABELINTERV* m : SortedMarks(*time)) names.insert(m->Name());
    EXPECT_EQ(names.size(), 5u);
}

// Cancel, an empty text and 0 change nothing; a text that is no number is
// refused with a word; without a time curve only a repaint.
TEST_F(FlowStops, StopsRefused) {
    FillAll(0, 10);
    AddDepthCurve(*v, Repeat(100, 7, {105}));
    SetMarks({9});
    struct Case {
        DialogScript::Step step;
        size_t messages;
    };
    const Case cases[] = {{Press("CancelBtn"), 0},
                          {Fill({{"NUMBER", ""}}, "OKBtn"), 0},
                          {Fill({{"NUMBER", "0"}}, "OKBtn"), 0},
                          {Fill({{"NUMBER", "пять"}}, "OKBtn"), 1}};
    for (const Case& c : cases) {
        DialogScript script({c.step});
        v->BitBtn1->click();
        EXPECT_EQ(script.messages.size(), c.messages);
        EXPECT_EQ(Marks(time), std::vector<float>{9});
    }
    delete_OBJ(time);
    {
        DialogScript script({Fill({{"NUMBER", "5"}}, "OKBtn")});
        v->BitBtn1->click();
    }
    v->SREDNEEIN->click();
    EXPECT_EQ(v->Curve("Вертушка")->NumbElements(), 12u);
}

// "Интервалы" reads the stops off the depth curve: without one (or with one
// that holds no point) it asks nothing, keeps the marks the user set and
// says where the depth comes from. "Осреднение" without a pair of marks
// changes nothing and says what it needs.
TEST_F(FlowStops, WhatIntervalsAndAveragingNeedIsSaid) {
    FillAll(0, 10);
    ASSERT_EQ(v->Curve("Глубина"), nullptr);
    for (bool emptyDepth : {false, true}) {
        SCOPED_TRACE(emptyDepth);
        if (emptyDepth) AddDepthCurve(*v, {});
        SetMarks({3, 9});
        DialogScript script;
        v->BitBtn1->click();
        EXPECT_EQ(script.shown, std::vector<std::string>{});
        EXPECT_EQ(script.messages, std::vector<std::string>{kStopsNeedDepth});
        EXPECT_EQ(Marks(time), (std::vector<float>{3, 9}));
    }
    const Points spinner = PointsOf(v->Curve("Вертушка"));
    for (const std::vector<float>& marks : {std::vector<float>{}, std::vector<float>{9}}) {
        SCOPED_TRACE(marks.size());
        SetMarks(marks);
        DialogScript script;
        v->SREDNEEIN->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{kAveragingNeedsPairs});
        EXPECT_EQ(Marks(time), marks);
        EXPECT_EQ(PointsOf(v->Curve("Вертушка")), spinner);
    }
}

// One point per curve per pair, at the pair's middle, the mean of the
// elements after the first mark's up to the second's; the marks go.
TEST_F(FlowStops, Averaging) {
    struct Case {
        const char* what;
        std::vector<float> marks;
        std::vector<float> at, spinner;
    };
    const Case cases[] = {
        {"two pairs", {10, 20, 50, 60}, {15, 55}, {25.5f, 65.5f}},
        {"an odd mark left out", {10, 20, 50}, {15}, {25.5f}},
        {"a pair on one element", {10.2f, 10.7f, 50, 60}, {55}, {65.5f}},
        {"only a pair on one element", {30.1f, 30.2f}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefillAll(0, 100);
        SetMarks(c.marks);
        {
            // What was averaged is told (OnePairIsDrawnAndTold).
            DialogScript script;
            v->SREDNEEIN->click();
            EXPECT_EQ(script.messages.size(), 1u);
        }
        EXPECT_TRUE(Marks(time).empty());
        const Points spinner = PointsOf(v->Curve("Вертушка"));
        EXPECT_EQ(spinner.index, c.at);
        EXPECT_EQ(spinner.value, c.spinner);
        for (const char* name : {"Время", "Локатор", "U"}) {
            const Points p = PointsOf(v->Curve(name));
            EXPECT_EQ(p.index, c.at) << name;
            for (float value : p.value) EXPECT_TRUE(std::isfinite(value)) << name;
        }
    }
}

// One pair: every curve becomes one mean point, which no line joins to
// anything, so it is drawn as a mark of its own where it stands; the window
// says which marks and curves were averaged, and which pair gave a curve
// no point.
TEST_F(FlowStops, OnePairIsDrawnAndTold) {
    struct Case {
        std::vector<float> marks;
        std::vector<std::string> told;  // parts of the message
    };
    const Case cases[] = {
        {{10, 20}, {"пар 1 (10.00–20.00 мин)", "Вертушка", "Локатор"}},
        {{10, 20, 30}, {"пар 1 (10.00–20.00 мин)", "Последняя отметка осталась без пары"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marks.size());
        RefillAll(0, 100);
        SetMarks(c.marks);
        {
            DialogScript script;
            v->SREDNEEIN->click();
            ASSERT_EQ(script.messages.size(), 1u);
            for (const std::string& part : c.told)
                EXPECT_NE(script.messages[0].find(part), std::string::npos) << script.messages[0];
        }
        const Points spinner = PointsOf(v->Curve("Вертушка"));
        ASSERT_EQ(spinner.index, std::vector<float>{15});
        EXPECT_EQ(spinner.value, std::vector<float>{25.5f});
        v->FullRedraw();
        // The spinner's colour where its point stands.
        EXPECT_GE(CountAround(*v, v->Curve("Вертушка"), 15, 25.5f), 8);
    }
}

// "U" shows and hides the battery; a second click restores title and draw
// type. With a zoom mode no scale changes; otherwise the view is fitted
// over its span, also when it does not start near 0; with no data at all the
// abscissa scale stays.
TEST_F(FlowStops, BatteryCurveAndFit) {
    DATAFLOAT* battery = v->Curve("U");
    auto state = [&] {
        return std::make_pair(battery->LegParam().TITLEO.value_or(""), battery->Block()->TYPEDRAW);
    };
    v->POWER->click();
    EXPECT_EQ(state(), std::make_pair(std::string(" Батарея"), 7));
    EXPECT_EQ(v->AbscissaScale(), 0.04f);
    v->POWER->click();
    EXPECT_EQ(state(), std::make_pair(std::string("~Батарея"), 1));
    EXPECT_EQ(v->AbscissaScale(), 0.04f);

    FillAll(1000, 1100);
    PLANSHET* s = v->ViewPlanshet();
    v->ZOOMO->click();
    v->POWER->click();
    EXPECT_EQ(battery->Block()->TYPEDRAW, 7);
    EXPECT_EQ(v->Curve("Вертушка")->Block()->SCALEA, 1.0f);
    v->ZOOMO->click();
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        v->POWER->click();
        // The battery's legend strip takes room from the abscissa.
        const double axis = double(s->LengthAbsciss() - 5) * s->ResolutionA();
        for (const char* name : {"Время", "Вертушка", "U"}) {
            const DrawBlockFlt* b = v->Curve(name)->Block();
            EXPECT_EQ(b->BEGGRENA, 1000.0f) << name;
            EXPECT_NEAR(b->SCALEA * axis, 100, 1e-3) << name;
        }
        EXPECT_EQ(v->Curve("Вертушка")->Block()->BEGGRENO, 1010.0f);
        EXPECT_EQ(v->Curve("Локатор")->Block()->SCALEO, 0.1f);  // flat
    }
    EXPECT_EQ(state(), std::make_pair(std::string(" Батарея"), 7));
}

// Without a time curve the depth curve is the reference of the fit, its
// axis labelled as depth.
TEST_F(FlowStops, DepthCurveIsTheReferenceWithoutATimeCurve) {
    FillAll(0, 10);
    DATAFLOAT* depth = AddDepthCurve(*v, {1000, 1001, 1002, 1003, 1004});
    delete_OBJ(time);
    v->POWER->click();
    EXPECT_EQ(depth->LegParam().TYPEDRAWA, 3);
    EXPECT_EQ(depth->Block()->BEGGRENO, 1000.0f);
    EXPECT_EQ(v->Curve("Вертушка")->Block()->BEGGRENA, 0.0f);
}
