// "Добавить глубину" and "Привязать к глубине" of the device-data viewer:
// a depth curve loaded through the record dialog, and the time curves turned
// into depth-indexed copies interval by interval.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <cfloat>
#include <cmath>

#include "base/buttonkeys.h"
#include "base/lasfile.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "plot/intervalmarks.h"
#include "records/depthload.h"
#include "records/lasexport.h"
#include "viewers/depthlinking.h"
#include "viewers/tuneinterval.h"

using namespace editingtest;
namespace fs = std::filesystem;

namespace {

class Linking : public ::testing::Test {
  protected:
    void SetUp() override {
        v_ = Shown();
        prefix_ = v_->ViewPrefix();
    }
    void TearDown() override { CloseViewer(v_); }

    // The depth curve from a generic table of (seconds, metres) rows.
    void DepthTable(const std::string& rows) {
        testsupport::WriteFileBytes(dir_ / "depth.txt", rows);
        std::string fault, note;
        ASSERT_NE(LoadDepthCurve(dir_ / "depth.txt", prefix_, fault, note), nullptr) << fault;
    }
    // 1000 m at minute 0, one metre deeper a minute, to minute 100.
    void SteadyDepth() {
        std::string rows;
        for (int m = 0; m <= 100; ++m)
            rows += std::to_string(60 * m) + " " + std::to_string(1000 + m) + "\n";
        DepthTable(rows);
    }

    // "Привязать к глубине" with the interval dialogs answered in order.
    std::vector<std::string> Link(std::vector<DialogScript::Step> steps) {
        DialogScript script(std::move(steps));
        v_->SETDEPTH->click();
        return script.shown;
    }

    QPointer<TDATADEVVIS> v_;
    std::string prefix_;
    testsupport::TempDir dir_;
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// Three marks: one interval; copies of P and of the hidden T indexed by
// depth, the depth axis curve over the depths linked, no time curve left.
TEST_F(Linking, ThreeMarksOneInterval) {
    SteadyDepth();
    for (float m : {10.f, 20.f, 30.f}) MarkAt(v_->Curve("Время"), m);
    EXPECT_EQ(Link({Press("OKBtn")}), std::vector<std::string>{"Интервал 1"});
    EXPECT_EQ(Sorted(CurveNames(*v_)), (std::vector<std::string>{"(1)P", "(1)T", "Глубина"}));
    DATAFLOAT* p = v_->Curve("(1)P");
    EXPECT_STREQ(p->TypeIndex(), "глубина");
    ASSERT_EQ(p->NumbElements(), 12u);
    EXPECT_FLOAT_EQ(p->GetIndex(1UL, 1), 1010);
    EXPECT_FLOAT_EQ(p->Value(1015.f, 1), 10 + 0.02f * 15);
    DATAFLOAT* t = v_->Curve("(1)T");
    EXPECT_EQ(t->Block()->TYPEDRAW, 7);
    EXPECT_EQ(t->LegParam().TITLEO, "Температура, град.С(1)");  // its "~" dropped
    DATAFLOAT* axis = v_->Curve("Глубина");
    EXPECT_STREQ(axis->TypeIndex(), "глубина");
    EXPECT_EQ(PointsOf(axis), (Points{{1010, 1020}, {1010, 1020}}));
    EXPECT_EQ(v_->PaintEnabled(), 1);
    EXPECT_EQ(v_->Edit().ViewerBusy, 0);
}

// Four marks: two dialogs, two copies of every time curve. The second
// interval's ends are moved on the depth curve before "Применить".
TEST_F(Linking, FourMarksAndTheEndsMoved) {
    DepthTable("0 1000\n1200 1020\n2400 1040\n3600 1060\n4800 1080\n6000 1100\n");
    for (float m : {20.f, 40.f, 60.f, 80.f}) MarkAt(v_->Curve("Время"), m);
    const std::vector<std::string> shown =
        Link({Press("OKBtn"), [](QDialog& d) {
                  auto& dialog = static_cast<TTUNEINTERVAL&>(d);
                  EXPECT_EQ(dialog.TIMEBEG->text(), "00д:01ч:00м:00с");
                  EXPECT_EQ(dialog.DEPTHBEG->text(), "1060.00м");
                  dialog.INCDECBEGClick(false);
                  Click(d, "OKBtn");
              }});
    EXPECT_EQ(shown, (std::vector<std::string>{"Интервал 1", "Интервал 2"}));
    EXPECT_EQ(Sorted(CurveNames(*v_)),
              (std::vector<std::string>{"(1)P", "(1)T", "(2)P", "(2)T", "Глубина"}));
    EXPECT_FLOAT_EQ(v_->Curve("(2)P")->GetIndex(1UL, 1), 1040);
    EXPECT_EQ(PointsOf(v_->Curve("Глубина")), (Points{{1020, 1080}, {1020, 1080}}));
}

// A tool standing still: one point per depth.
TEST_F(Linking, StandingStillKeepsOnePointPerDepth) {
    DepthTable("0 1000\n600 1010\n1200 1010\n1800 1020\n");
    MarkAt(v_->Curve("Время"), 0);
    MarkAt(v_->Curve("Время"), 30);
    Link({Press("OKBtn")});
    const Points p = PointsOf(v_->Curve("(1)P"));
    ASSERT_FALSE(p.index.empty());
    for (size_t i = 1; i < p.index.size(); ++i) EXPECT_LT(p.index[i - 1], p.index[i]);
    EXPECT_EQ(std::count(p.index.begin(), p.index.end(), 1010.f), 1);
    EXPECT_FLOAT_EQ(v_->Curve("(1)P")->Value(1010.f, 1), 10 + 0.02f * 10);
}

// The interval applied is the interval the dialog shows: P's samples keep
// each minute as a float a unit of the last place off the depth curve's own
// (two curves of one record round one moment apart), and the copy runs from
// the sample at ОТ to the one at ДО, never from the sample a minute before;
// the LAS export of the linked view, read back, starts at ОТ.
TEST_F(Linking, TheCopyAndItsLasRunFromTheDepthShown) {
    for (const float toward : {FLT_MAX, -FLT_MAX}) {
        SCOPED_TRACE(toward > 0 ? "P a unit later" : "P a unit earlier");
        if (v_) CloseViewer(v_);
        v_ = Shown();
        prefix_ = v_->ViewPrefix();
        SteadyDepth();
        DATAFLOAT* p = v_->Curve("P");
        p->DelData(1UL, p->NumbElements() - 1);
        for (int m = 0; m <= 100; ++m) {
            const float value = 10 + 0.02f * float(m);
            p->SetData(&value, std::nextafter(float(m), toward));
        }
        MarkAt(v_->Curve("Время"), 10.3f);
        MarkAt(v_->Curve("Время"), 20.3f);
        std::string from, to;
        Link({[&](QDialog& d) {
            auto& dialog = static_cast<TTUNEINTERVAL&>(d);
            from = dialog.DEPTHBEG->text().toStdString();
            to = dialog.DEPTHEND->text().toStdString();
            Click(d, "OKBtn");
        }});
        EXPECT_EQ(from, "1010.00м");
        EXPECT_EQ(to, "1020.00м");
        DATAFLOAT* copy = v_->Curve("(1)P");
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->NumbElements(), 12u);
        EXPECT_NEAR(*copy->MinIndex(), 1010, 0.001);
        EXPECT_NEAR(*copy->MaxIndex(), 1020, 0.001);
        EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(copy->GetData(1UL, 1)), 10.2f);

        const LasExportPlan plan = PlanLasExport({prefix_, {{copy, true}}, "100", 0, 0});
        ASSERT_EQ(plan.error, "");
        const fs::path file = dir_.path() / "linked.las";
        ASSERT_EQ(WriteLasExport(plan, file).error, "");
        const LasLog log = ReadLasFile(file);
        ASSERT_EQ(log.error, "");
        EXPECT_DOUBLE_EQ(log.start, 1010);
        EXPECT_DOUBLE_EQ(log.stop, 1020);
        ASSERT_EQ(log.rows.size(), 11u);
        EXPECT_DOUBLE_EQ(log.rows.front()[0], 1010);
        EXPECT_NEAR(log.rows.front()[1], 10.2, 0.001);
        EXPECT_NEAR(log.rows.back()[1], 10.4, 0.001);
    }
}

// Enter in "Интервал 1" does what the frame shows: the dialog opens with the
// focus on the framed "Применить", and Enter applies the interval shown
// (it used to press the unframed "◀" that had the focus, moving the start
// back at each press). Tab onto an arrow takes the frame off "Применить":
// Enter then steps that end, as the focus shows.
TEST_F(Linking, EnterDoesWhatTheFrameShows) {
    // Enter on a focused button presses it, as in the program.
    InstallButtonKeys();
    for (const bool tabToArrow : {false, true}) {
        SCOPED_TRACE(tabToArrow ? "Tab onto the arrow first" : "Enter at once");
        if (v_) CloseViewer(v_);
        v_ = Shown();
        prefix_ = v_->ViewPrefix();
        SteadyDepth();
        MarkAt(v_->Curve("Время"), 10);
        MarkAt(v_->Curve("Время"), 20);
        std::string shown;
        Link({[&](QDialog& d) {
            auto& dialog = static_cast<TTUNEINTERVAL&>(d);
            // The keys go where a user's would: the dialog is the active window.
            d.activateWindow();
            QApplication::setActiveWindow(&d);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            EXPECT_EQ(d.focusWidget(), dialog.OKBtn);
            EXPECT_TRUE(dialog.OKBtn->isDefault());
            if (tabToArrow) {
                const auto tabTo = [&](const char* name) {
                    for (int i = 0; i < 8 && d.focusWidget()->objectName() != name; ++i)
                        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
                    return d.focusWidget()->objectName() == name;
                };
                ASSERT_TRUE(tabTo("INCDECBEGPrevious"));  // the start's "◀"
                ASSERT_TRUE(d.focusWidget()->hasFocus());
                EXPECT_FALSE(dialog.OKBtn->isDefault());
                QTest::keyClick(d.focusWidget(), Qt::Key_Return);
                ASSERT_TRUE(d.isVisible());
                ASSERT_TRUE(tabTo("OKBtn"));
                EXPECT_TRUE(dialog.OKBtn->isDefault());
            }
            shown = dialog.DEPTHBEG->text().toStdString();
            PressEnter(d);
        }});
        EXPECT_EQ(shown, tabToArrow ? "1009.00м" : "1010.00м");
        DATAFLOAT* copy = v_->Curve("(1)P");
        ASSERT_NE(copy, nullptr);
        EXPECT_NEAR(*copy->MinIndex(), tabToArrow ? 1009 : 1010, 0.001);
        EXPECT_NEAR(*copy->MaxIndex(), 1020, 0.001);
    }
}

// "Отменить" in the second dialog leaves the view as it was: its curves,
// its marks where they were, nothing made.
TEST_F(Linking, CancelLeavesTheViewAsItWas) {
    SteadyDepth();
    for (float m : {10.f, 20.f, 30.f, 40.f}) MarkAt(v_->Curve("Время"), m);
    const std::vector<std::string> before = CurveNames(*v_);
    const Points p = PointsOf(v_->Curve("P"));
    Link({[](QDialog& d) {
              static_cast<TTUNEINTERVAL&>(d).INCDECENDClick(true);
              Click(d, "OKBtn");
          },
          Press("CancelBtn")});
    EXPECT_EQ(CurveNames(*v_), before);
    EXPECT_EQ(Marks(v_->Curve("Время")), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(PointsOf(v_->Curve("P")), p);
    EXPECT_STREQ(v_->Curve("Глубина")->TypeIndex(), "время");
    EXPECT_EQ(v_->Edit().ViewerBusy, 0);
}

// Without a depth curve or a pair of marks the linking says why and changes
// nothing.
TEST_F(Linking, NothingToLink) {
    MarkAt(v_->Curve("Время"), 10);
    MarkAt(v_->Curve("Время"), 20);
    const float scale = v_->AbscissaScale();
    {
        DialogScript script;
        v_->SETDEPTH->click();
        EXPECT_EQ(script.messages, std::vector<std::string>{"Глубина не загружена. Сначала "
                                                            "загрузите её кнопкой «Добавить "
                                                            "глубину»"});
    }
    SteadyDepth();
    v_->Curve("Время")->LinkCurrent()->DelLabel(1UL, 1UL);
    {
        DialogScript script;
        v_->SETDEPTH->click();
        EXPECT_TRUE(script.shown.empty());
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].rfind("Нет интервала для привязки", 0), 0u);
    }
    EXPECT_EQ(v_->AbscissaScale(), scale);
    EXPECT_EQ(SortedMarks(*v_->Curve("Время")).size(), 1u);
    EXPECT_EQ(Sorted(CurveNames(*v_)), (std::vector<std::string>{"P", "T", "Время", "Глубина"}));
}

// "Добавить глубину": a loaded table becomes the depth curve and the view is
// refitted; "Закрыть" keeps the old curve.
TEST_F(Linking, LoadReplacesOnlyWithANewCurve) {
    SteadyDepth();
    testsupport::WriteFileBytes(dir_ / "new.dep", "500 10:00:00\n510 10:10:00\n");
    {
        DialogScript script({Press("CancelBtn")});
        v_->LOADDEPTH->click();
        EXPECT_EQ(script.shown, std::vector<std::string>{"Загрузка глубины"});
    }
    EXPECT_EQ(v_->Curve("Глубина")->NumbElements(), 102u);
    const fs::path file = dir_ / "new.dep";
    DialogScript script({ChooseFile(file)});
    v_->LOADDEPTH->click();
    DATAFLOAT* depth = v_->Curve("Глубина");
    EXPECT_EQ(PointsOf(depth), (Points{{600, 610}, {500, 510}}));
    EXPECT_EQ(depth->Block()->BEGGRENA, 600);
    EXPECT_EQ(v_->Curve("P")->Block()->BEGGRENA, 0);
    EXPECT_EQ(v_->ScrollDatVis->value(), 0);
    EXPECT_EQ(v_->WindowZoomed(), 0);
}

// The interval dialog's buttons stay within the depth curve's elements; its
// time text counts days.
TEST(TuneInterval, ButtonsAtTheirBoundsAndTheTimeText) {
    viewertest::Root();
    Objfloat("Глубина&TUNE");
    DATAFLOAT* d = FindNamedAs<DATAFLOAT>("Глубина&TUNE");
    for (float t : {0.f, 1.f, 1500.5f}) d->SetData(&t, t);
    TTUNEINTERVAL dialog;
    dialog.DepthCurve = d;
    dialog.BeginElement = 1;
    dialog.EndElement = 3;
    dialog.INCDECBEGClick(false);
    dialog.INCDECENDClick(true);
    EXPECT_EQ(dialog.BeginElement, 1u);
    EXPECT_EQ(dialog.EndElement, 3u);
    EXPECT_EQ(dialog.TIMEEND->text(), "01д:01ч:00м:30с");
    EXPECT_EQ(dialog.DEPTHEND->text(), "1500.50м");
    dialog.INCDECENDClick(false);
    dialog.INCDECBEGClick(true);
    EXPECT_EQ(dialog.BeginElement, 2u);
    EXPECT_EQ(dialog.EndElement, 2u);
    delete_DATAFLOAT(d);
}
