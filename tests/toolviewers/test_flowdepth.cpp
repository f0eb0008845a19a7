// labels: memory
// "Добавить глубину" and "Привязать к глубине" of the flowmeter and
// noise-meter windows: every time curve copied per marked pair (the time
// curve too), a copy for every curve at a stop, a cancelled pair linked with
// its marks as they were, a depth load that replaces the old depth curve only
// with a new one and fits the view from one common origin, the noise window
// hidden while it fits, and the views that have nothing to link.

#include <gtest/gtest.h>

#include <QEvent>
#include <algorithm>

#include "flowdepth_support.h"
#include "grafon/legendflt.h"
#include "viewers/tuneinterval.h"

using namespace flowtest;

namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The depth curve of the window from a table of (seconds, metres) rows.
void DepthTable(FlowWindow& w, const std::string& rows) {
    testsupport::WriteFileBytes(w / "depth.txt", rows);
    DialogScript script({LoadFile(w / "depth.txt")});
    w.v->LOADDEPTH->click();
    ASSERT_NE(w.Curve("Глубина"), nullptr);
}

// 1000 m at minute 0, one metre deeper a minute, to minute 100.
std::string SteadyRows() {
    std::string rows;
    for (int m = 0; m <= 100; ++m)
        rows += std::to_string(60 * m) + " " + std::to_string(1000 + m) + "\n";
    return rows;
}

std::vector<std::string> Link(FlowWindow& w, std::vector<DialogScript::Step> steps) {
    DialogScript script(std::move(steps));
    w.v->SETDEPTH->click();
    return script.shown;
}

const std::vector<std::string> kFlowCurves = {"Вертушка", "Время", "Локатор", "U"};

}  // namespace

// Two pairs over the four curves: eight copies, the time curve's and the
// hidden battery's among them (drawn, titled without '~'), the depth axis
// over every depth linked, no time curve left, one common origin.
TEST(FlowDepth, TwoPairsCopyEveryCurve) {
    FlowWindow w;
    DepthTable(w, SteadyRows());
    for (float m : {10.f, 20.f, 30.f, 40.f}) w.Mark(m);
    EXPECT_EQ(Link(w, {Press("OKBtn"), Press("OKBtn")}),
              (std::vector<std::string>{"Интервал 1", "Интервал 2"}));
    std::vector<std::string> expected = {"Глубина"};
    for (const char* k : {"(1)", "(2)"})
        for (const std::string& c : kFlowCurves) expected.push_back(k + c);
    EXPECT_EQ(Sorted(CurveNames(*w.v)), Sorted(expected));
    EXPECT_EQ(PointsOf(w.Curve("Глубина")), (Points{{1010, 1040}, {1010, 1040}}));
    for (const char* name : {"(1)Вертушка", "(2)Время", "(2)U"}) {
        DATAFLOAT* c = w.Curve(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_STREQ(c->TypeIndex(), "глубина") << name;
        EXPECT_EQ(c->Block()->BEGGRENA, 1010) << name;
        EXPECT_EQ(c->Block()->SCALEA, w.Curve("(1)Вертушка")->Block()->SCALEA) << name;
    }
    EXPECT_EQ(PointsOf(w.Curve("(2)Вертушка")).index.front(), 1030);
    EXPECT_EQ(PointsOf(w.Curve("(2)Вертушка")).index.size(), 11u);
    DATAFLOAT* u = w.Curve("(1)U");
    EXPECT_EQ(u->Block()->TYPEDRAW, 7);
    EXPECT_EQ(u->LegParam().TITLEO, "Батарея(1)");
    EXPECT_EQ(w.v->PaintEnabled(), 1);
}

// At a stop every curve gets its point at the stop's depth, and each copy
// only one point per depth: the tool stands at 1000 m to minute 20, then goes
// down a metre a minute.
TEST(FlowDepth, AStopGivesEveryCurveItsPoint) {
    FlowWindow w;
    std::string rows;
    for (int m = 0; m <= 30; ++m)
        rows += std::to_string(60 * m) + " " + std::to_string(1000 + std::max(0, m - 20)) + "\n";
    DepthTable(w, rows);
    w.Mark(10);
    w.Mark(25);
    Link(w, {Press("OKBtn")});
    const std::vector<float> depths = {1000, 1001, 1002, 1003, 1004, 1005};
    for (const std::string& c : kFlowCurves) {
        const Points p = PointsOf(w.Curve("(1)" + c));
        ASSERT_EQ(p.index.size(), depths.size()) << c;
        for (size_t i = 0; i < depths.size(); ++i) EXPECT_NEAR(p.index[i], depths[i], 1e-3) << c;
    }
    EXPECT_EQ(PointsOf(w.Curve("(1)Вертушка")).value.front(), 20);  // minute 10
}

// "Отменить" in pair 2 after its begin was moved: pair 2 is linked with its
// marks where they were, and the linking goes on to the end.
TEST(FlowDepth, CancelledPairLinksWithItsMarksAsTheyWere) {
    FlowWindow w;
    DepthTable(w, SteadyRows());
    for (float m : {10.f, 20.f, 30.f, 40.f}) w.Mark(m);
    auto movedThenCancelled = [](QDialog& d) {
        auto* t = dynamic_cast<TTUNEINTERVAL*>(&d);
        ASSERT_NE(t, nullptr);
        t->INCDECBEGClick(true);
        t->INCDECBEGClick(true);
        Click(d, "CancelBtn");
    };
    Link(w, {Press("OKBtn"), movedThenCancelled});
    const Points p = PointsOf(w.Curve("(2)Локатор"));
    ASSERT_FALSE(p.index.empty());
    EXPECT_EQ(p.index.front(), 1030);
    EXPECT_EQ(p.index.back(), 1040);
    EXPECT_EQ(w.Curve("Время"), nullptr);
}

// Depth loaded twice: one depth curve, the second; "Закрыть" and a file that
// does not read leave the view as it was, fits and depth curve alike. A load
// fits every curve from the earliest index over the common span.
TEST(FlowDepth, LoadReplacesOnlyWithANewCurveAndFitsInCommon) {
    FlowWindow w;
    // Minutes 50 to 150: the depth begins after the record does.
    DepthTable(w, "3000 500\n9000 600\n");
    testsupport::WriteFileBytes(w / "second.txt", "0 700\n6000 800\n");
    {
        DialogScript script({LoadFile(w / "second.txt")});
        w.v->LOADDEPTH->click();
    }
    const std::vector<std::string> names = CurveNames(*w.v);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Глубина"), 1);
    DATAFLOAT* depth = w.Curve("Глубина");
    EXPECT_EQ(PointsOf(depth), (Points{{0, 100}, {700, 800}}));
    for (const std::string& c : kFlowCurves)
        EXPECT_EQ(w.Curve(c)->Block()->BEGGRENA, 0) << c;
    EXPECT_EQ(depth->Block()->BEGGRENA, 0);
    EXPECT_EQ(depth->Block()->SCALEA, w.Curve("Вертушка")->Block()->SCALEA);
    EXPECT_EQ(depth->Block()->SCALEA, w.v->AbscissaScale());

    const DrawBlockFlt before = *w.Curve("Вертушка")->Block();
    w.Curve("Вертушка")->Block()->BEGGRENA = 42;
    {
        DialogScript closed({Press("CancelBtn")});
        w.v->LOADDEPTH->click();
        EXPECT_EQ(closed.shown, std::vector<std::string>{"Загрузка глубины"});
    }
    testsupport::WriteFileBytes(w / "bad.txt", "no depth here\n");
    {
        auto fileThenClose = [&w](QDialog& d) {
            LoadFile(w / "bad.txt")(d);
            if (d.isVisible()) Click(d, "CancelBtn");
        };
        DialogScript bad({fileThenClose});
        w.v->LOADDEPTH->click();
        EXPECT_FALSE(bad.messages.empty());
    }
    EXPECT_EQ(w.Curve("Глубина"), depth);
    EXPECT_EQ(PointsOf(depth), (Points{{0, 100}, {700, 800}}));
    EXPECT_EQ(w.Curve("Вертушка")->Block()->BEGGRENA, 42);
    EXPECT_EQ(w.Curve("Вертушка")->Block()->SCALEA, before.SCALEA);
}

// The noise window hides while a loaded depth is fitted and comes back in
// front; the flowmeter window stays shown.
TEST(FlowDepth, NoiseWindowHiddenWhileItFits) {
    struct Hides : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            hides += e->type() == QEvent::Hide;
            return false;
        }
    };
    for (bool noise : {false, true}) {
        FlowWindow w(noise);
        w.v->show();
        QApplication::processEvents();
        Hides seen;
        w.v->installEventFilter(&seen);
        DepthTable(w, SteadyRows());
        w.v->removeEventFilter(&seen);
        EXPECT_EQ(seen.hides > 0, noise) << noise;
        EXPECT_TRUE(w.v->isVisible()) << noise;
    }
}

// Nothing to link: no depth curve, no time curve, or a single mark; the view
// stays as it was and paints again.
TEST(FlowDepth, NothingToLinkChangesNothing) {
    struct Case {
        bool depth;
        int marks;
        bool dropTime;
    };
    for (const Case c : {Case{false, 2, false}, Case{true, 1, false}, Case{true, 2, true}}) {
        FlowWindow w;
        if (c.depth) DepthTable(w, SteadyRows());
        for (int k = 0; k < c.marks; ++k) w.Mark(10.f + 10 * k);
        if (c.dropTime) delete_DATAFLOAT(w.Curve("Время"));
        const std::vector<std::string> names = CurveNames(*w.v);
        EXPECT_EQ(Link(w, {}), std::vector<std::string>{});
        EXPECT_EQ(CurveNames(*w.v), names);
        EXPECT_EQ(w.v->PaintEnabled(), 1);
    }
}
