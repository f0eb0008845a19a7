// labels: memory
// "Добавить глубину" and "Привязать к глубине" of "Дефектоскоп ОРП": the
// pairs of marks of the time curve, the copies of the curves, of the colour
// maps and of the channel curves (which read their pair's map copy), one
// point per depth in every copy at a stop, "Отменить" and "Прервать" leaving
// the view as it was, and the depth load with its fits.

#include <gtest/gtest.h>

#include <QEvent>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/progressform.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "defectoscope_editing.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/legendflt.h"
#include "viewers/tuneinterval.h"

using namespace deftest;
namespace fs = std::filesystem;

namespace {

// A shown ФЕЛ-А window: the coils, "Время", "T", "P" and "TP" over minutes
// 0 .. 100, one sample a minute; "БД" channel c of minute m is 1000 c + m,
// "МД" 2000 c + m; the curves' values the minute plus 10.
struct DepthWindow {
    testsupport::TempDir dir;
    testsupport::Restore<fs::path> data{DataFolder, dir.path()};
    QPointer<TDATVIS_DEFORP> v;

    DepthWindow() {
        v = MakeDefectoscope("ФЕЛ-А");
        ShowAt(v);
        FillCoil(*v, "БД", 101, [](int i, int c) { return float(1000 * c + i); });
        FillCoil(*v, "МД", 101, [](int i, int c) { return float(2000 * c + i); });
        for (const char* name : {"Время", "T", "P", "TP"}) {
            DATAFLOAT* c = v->Curve(name);
            for (int m = 0; m <= 100; ++m) {
                const float y = name == std::string("Время") ? float(m) : float(m + 10);
                c->SetData(&y, float(m));
            }
        }
        v->FullRedraw();
    }
    ~DepthWindow() {
        ResetIo();
        CloseViewer(v);
    }
    void Mark(float minute) { MarkAt(v->Curve("Время"), minute); }
    // The depth curve from a table of (seconds, metres) rows.
    void Depth(const std::string& rows) {
        testsupport::WriteFileBytes(dir.path() / "depth.txt", rows);
        DialogScript script({[this](QDialog& d) {
            d.findChild<QRadioButton*>("RadioButtonFile")->click();
            Edit(d, "PATHOFFILE")
                ->setText(QString::fromStdString((dir.path() / "depth.txt").string()));
            Click(d, "OKBtn");
        }});
        v->LOADDEPTH->click();
        ASSERT_NE(v->Curve("Глубина"), nullptr);
    }
    std::vector<std::string> Bind(std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        v->SETDEPTH->click();
        return script.shown;
    }
    DATAFLOATDIM* Map(const std::string& name) const {
        return FindNamedAs<DATAFLOATDIM>(name + "&" + v->ViewPrefix());
    }
};

// 1000 m at minute 0, one metre deeper a minute, to minute 100.
std::string SteadyRows() {
    std::string rows;
    for (int m = 0; m <= 100; ++m)
        rows += std::to_string(60 * m) + " " + std::to_string(1000 + m) + "\n";
    return rows;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<float> Indices(DATA* s) {
    std::vector<float> out;
    for (unsigned long e = 1; s && e < s->NumbElements(); ++e) out.push_back(s->GetIndex(e, 1));
    return out;
}

// The time-indexed series the binding copies.
std::vector<std::string> Copied(const TDATVIS_DEFORP& v) {
    std::vector<std::string> out;
    for (const std::string& n : CurveNames(v))
        if (n != "Время" && n != "Глубина") out.push_back(n);
    return out;
}

// What the viewer window goes through: its hiding, with whether the depth
// curve was loaded by then, and its showing, with "T"'s abscissa start then.
class WindowWatch : public QObject {
  public:
    explicit WindowWatch(TDATVIS_DEFORP& v) : v_(&v) { v.installEventFilter(this); }
    ~WindowWatch() override {
        if (v_) v_->removeEventFilter(this);
    }
    std::vector<std::string> seen;
    bool loadedAtHide = false;
    float beginAtShow = -1;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) {
            seen.push_back("hide");
            loadedAtHide = v_->Curve("Глубина") != nullptr;
        } else if (e->type() == QEvent::Show) {
            seen.push_back("show");
            beginAtShow = v_->Curve("T")->Block()->BEGGRENA;
        }
        return false;
    }

  private:
    QPointer<TDATVIS_DEFORP> v_;
};

}  // namespace

// Three marks bind one pair, four marks two: a "(k)" copy of every curve,
// map and channel curve per pair, the time-indexed series and the depth
// curve gone, the depth axis over the first pair's depths; the copies of
// "A1" read the channel "А1" names of their own pair's "БД" copy, and follow
// it when it changes.
TEST(DefectoscopeDepth, PairsCopyEverySeries) {
    for (int marks : {3, 4}) {
        SCOPED_TRACE(marks);
        DepthWindow w;
        const std::vector<std::string> originals = Copied(*w.v);
        ASSERT_NE(std::find(originals.begin(), originals.end(), "A1"), originals.end());
        w.Depth(SteadyRows());
        w.v->PB->setText("3");
        w.v->UpDownSBClick();
        for (int i = 0; i < marks; ++i) w.Mark(10.0f * float(i + 1));
        const int pairs = marks / 2;
        std::vector<DialogScript::Step> steps(size_t(pairs), Press("OKBtn"));
        const std::vector<std::string> shown = w.Bind(steps);
        EXPECT_EQ(shown.size(), size_t(pairs));
        EXPECT_EQ(shown.front(), "Интервал 1");

        std::vector<std::string> expected = {"Глубина"};
        for (int k = 1; k <= pairs; ++k)
            for (const std::string& n : originals)
                expected.push_back("(" + std::to_string(k) + ")" + n);
        EXPECT_EQ(Sorted(CurveNames(*w.v)), Sorted(expected));
        EXPECT_EQ(Indices(w.v->Curve("Глубина")).front(), 1010);
        EXPECT_EQ(Indices(w.v->Curve("Глубина")).back(), 1020);

        const std::string k = "(" + std::to_string(pairs) + ")";
        DATAFLOATDIM* big = w.Map(k + "БД");
        ASSERT_NE(big, nullptr);
        EXPECT_STREQ(big->TypeIndex(), "глубина");
        const std::vector<float> depths = Indices(big);
        ASSERT_EQ(depths.size(), 11u);
        EXPECT_EQ(depths.front(), pairs == 1 ? 1010 : 1030);
        DATAFLOAT* a1 = w.v->Curve(k + "A1");
        ASSERT_NE(a1, nullptr);
        EXPECT_EQ(Indices(a1), depths);
        const float minute = depths.front() - 1000;
        EXPECT_EQ(DATAFLOAT::ReadValue(a1->GetData(1UL, 1)), 3000 + minute);
        w.v->PB->setText("5");
        w.v->UpDownSBClick();
        EXPECT_EQ(w.v->ChannelA1(), 5);
        EXPECT_EQ(DATAFLOAT::ReadValue(a1->GetData(1UL, 1)), 5000 + minute);
        DATAFLOAT* t = w.v->Curve(k + "T");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(DATAFLOAT::ReadValue(t->GetData(1UL, 1)), minute + 10);
        EXPECT_EQ(t->LegParam().TITLEO, " Температура,°С(" + std::to_string(pairs) + ")");
        EXPECT_EQ(w.v->PaintEnabled(), 1);
    }
}

// The interval applied is the one the dialog shows: "T" keeps each minute a
// unit of the last place later than the depth curve does, and its copy
// still runs from the sample at ОТ (1010 m) to the one at ДО (1020 m).
TEST(DefectoscopeDepth, ACopyRunsFromTheSampleAtTheDepthShown) {
    DepthWindow w;
    w.Depth(SteadyRows());
    DATAFLOAT* t = w.v->Curve("T");
    t->DelData(1UL, t->NumbElements() - 1);
    for (int m = 0; m <= 100; ++m) {
        const float y = float(m + 10);
        t->SetData(&y, std::nextafter(float(m), FLT_MAX));
    }
    w.Mark(10.3f);
    w.Mark(20.3f);
    w.Bind({Press("OKBtn")});
    DATAFLOAT* copy = w.v->Curve("(1)T");
    ASSERT_NE(copy, nullptr);
    const std::vector<float> depths = Indices(copy);
    ASSERT_EQ(depths.size(), 11u);
    EXPECT_EQ(depths.front(), 1010);
    EXPECT_EQ(depths.back(), 1020);
    EXPECT_EQ(DATAFLOAT::ReadValue(copy->GetData(1UL, 1)), 20);
}

// The tool stands at 1000 m to minute 20, then goes down a metre a minute:
// every copy, maps too, keeps one point per depth.
TEST(DefectoscopeDepth, AStopKeepsOnePointPerDepthInEveryCopy) {
    DepthWindow w;
    std::string rows;
    for (int m = 0; m <= 30; ++m)
        rows += std::to_string(60 * m) + " " + std::to_string(1000 + std::max(0, m - 20)) + "\n";
    w.Depth(rows);
    w.Mark(10);
    w.Mark(25);
    w.Bind({Press("OKBtn")});
    const std::vector<float> depths = {1000, 1001, 1002, 1003, 1004, 1005};
    for (const char* name : {"(1)T", "(1)P", "(1)TP", "(1)A1", "(1)A2"}) {
        const std::vector<float> got = Indices(w.v->Curve(name));
        ASSERT_EQ(got.size(), depths.size()) << name;
        for (size_t i = 0; i < depths.size(); ++i) EXPECT_NEAR(got[i], depths[i], 1e-3) << name;
    }
    for (const char* name : {"(1)БД", "(1)МД"})
        EXPECT_EQ(Indices(w.Map(name)).size(), depths.size()) << name;
}

// "Отменить" in pair 2 (after pair 1 moved its marks), and "Прервать" while
// pair 2 copies: the view as before, its series, depth curve and marks.
TEST(DefectoscopeDepth, CancelAndBreakLeaveTheView) {
    for (bool useBreak : {false, true}) {
        SCOPED_TRACE(useBreak);
        DepthWindow w;
        w.Depth(SteadyRows());
        for (float m : {10.f, 20.f, 30.f, 40.f}) w.Mark(m);
        const std::vector<std::string> before = CurveNames(*w.v);
        const std::vector<float> marks = Marks(w.v->Curve("Время"));
        auto moved = [](QDialog& d) {
            auto* t = dynamic_cast<TTUNEINTERVAL*>(&d);
            ASSERT_NE(t, nullptr);
            t->INCDECBEGClick(true);
            Click(d, "OKBtn");
        };
        auto second = [useBreak](QDialog& d) { Click(d, useBreak ? "OKBtn" : "CancelBtn"); };
        // "Прервать" pressed as the second pair's progress window shows.
        struct Breaker : QObject {
            int shown = 0;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (auto* f = qobject_cast<TProgressForm*>(o); f && e->type() == QEvent::Show)
                    if (++shown == 2) f->ButtonBreakClick();
                return false;
            }
        } breaker;
        if (useBreak) qApp->installEventFilter(&breaker);
        w.Bind({moved, second});
        qApp->removeEventFilter(&breaker);
        if (useBreak) {
            EXPECT_EQ(breaker.shown, 2);
        }
        EXPECT_EQ(CurveNames(*w.v), before);
        EXPECT_EQ(w.Map("(1)БД"), nullptr);
        EXPECT_NE(w.Map("БД"), nullptr);
        EXPECT_EQ(Marks(w.v->Curve("Время")), marks);
        EXPECT_EQ(w.v->PaintEnabled(), 1);
        EXPECT_EQ(w.v->Edit().ViewerBusy, 0);
    }
}

// The depth load: "Закрыть" keeps the old depth curve; the load hides the
// window once the table is read and shows it again only after it has fitted
// the view from the smallest start to the largest end, the maps with the
// curves, each from its own start.
TEST(DefectoscopeDepth, LoadFitsAndKeepsTheOldCurveOnClose) {
    DepthWindow w;
    DATAFLOAT* t = w.v->Curve("T");
    t->DelData(1UL, 5UL);  // "T" now starts at minute 5
    t->Block()->BEGGRENA = -1;
    {
        WindowWatch watch(*w.v);
        w.Depth(SteadyRows());
        EXPECT_EQ(watch.seen, (std::vector<std::string>{"hide", "show"}));
        EXPECT_TRUE(watch.loadedAtHide);
        EXPECT_EQ(watch.beginAtShow, 5);
    }
    DATAFLOAT* depth = w.v->Curve("Глубина");
    {
        DialogScript closed({Press("CancelBtn")});
        w.v->LOADDEPTH->click();
    }
    EXPECT_EQ(w.v->Curve("Глубина"), depth);
    EXPECT_EQ(w.v->IndexMin(), 0);
    EXPECT_EQ(w.v->IndexMax(), 100);
    EXPECT_EQ(t->Block()->BEGGRENA, *t->MinIndex());
    EXPECT_GT(t->Block()->BEGGRENA, 0);
    DrawBlockFltDim* map = DrawBlockDimOf(w.v->BigCoil()->PencilCurrent());
    EXPECT_EQ(map->BEGGRENA, 0);
    EXPECT_EQ(map->SCALEA, t->Block()->SCALEA);
    EXPECT_TRUE(w.v->isVisible());
}

// Nothing to bind: no depth, or a single mark: told, the view unchanged.
TEST(DefectoscopeDepth, NothingToBind) {
    DepthWindow w;
    w.Mark(10);
    w.Mark(20);
    const std::vector<std::string> before = CurveNames(*w.v);
    {
        DialogScript script;
        w.v->SETDEPTH->click();
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_NE(script.messages[0].find("Глубина не загружена"), std::string::npos);
    }
    EXPECT_EQ(CurveNames(*w.v), before);
}

// A second "Привязать к глубине" while a pair copies is not taken: the
// button is off and the command itself asks nothing; the binding's copies
// still come, and the button is on again.
TEST(DefectoscopeDepth, SecondBindWhileCopyingIsNotTaken) {
    DepthWindow w;
    w.Depth(SteadyRows());
    w.Mark(10);
    w.Mark(20);
    // From the window's events once the pair's progress window shows.
    struct Again : QObject {
        QPointer<TDATVIS_DEFORP> v;
        int tries = 0;
        bool buttonOff = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (auto* f = qobject_cast<TProgressForm*>(o); f && e->type() == QEvent::Show)
                QTimer::singleShot(0, f, [this] {
                    ++tries;
                    buttonOff = !v->SETDEPTH->isEnabled();
                    v->SETDEPTH->click();
                    v->SETDEPTHClick();
                });
            return false;
        }
    } again;
    again.v = w.v;
    qApp->installEventFilter(&again);
    const std::vector<std::string> shown = w.Bind({Press("OKBtn")});
    qApp->removeEventFilter(&again);
    EXPECT_EQ(again.tries, 1);
    EXPECT_TRUE(again.buttonOff);
    EXPECT_EQ(shown, std::vector<std::string>{"Интервал 1"});
    ASSERT_NE(w.Map("(1)БД"), nullptr);
    EXPECT_EQ(Indices(w.Map("(1)БД")).size(), 11u);
    EXPECT_EQ(w.Map("БД"), nullptr);
    EXPECT_TRUE(w.v->SETDEPTH->isEnabled());
    EXPECT_EQ(w.v->Edit().ViewerBusy, 0);
}
