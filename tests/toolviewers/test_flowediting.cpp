// Mouse and key editing of the flowmeter and noise-meter windows with real
// events: marks and their numbers, the Ctrl drag's dialogs, the read-out,
// the keys C and S (on press in the flowmeter, on release in the noise
// meter).

#include <gtest/gtest.h>

#include <QStatusBar>

#include "../viewers/editing_support.h"
#include "common/dialog_script.h"
#include "flow_support.h"

using flowtest::Fill;
using flowtest::Frame;
using flowtest::Minutes;
using namespace editingtest;

namespace {

// A flowmeter window at 900 x 600 whose curves hold minutes 0..100: the
// spinner 10 + 0.02 * minute, the locator 5, the battery 3.6 (hidden), one
// minute a millimetre.
QPointer<TDATADEVVISVUR> ShownFlow(const std::string& title = "E") {
    QPointer<TDATADEVVISVUR> v = flowtest::MakeFlowViewer(title);
    flowtest::ShowAt(v);
    const std::vector<float> m = Minutes(0, 100);
    Fill(*v, "Время", m, [](float x) { return x; });
    Fill(*v, "Вертушка", m, [](float x) { return 10 + 0.02f * x; });
    Fill(*v, "Локатор", m, [](float) { return 5.0f; });
    Fill(*v, "U", m, [](float) { return 3.6f; });
    Frame(*v, 1.0f, 8, 0.1f);
    v->FullRedraw();
    return v;
}

class FlowEditing : public ::testing::Test {
  protected:
    void SetUp() override {
        v = ShownFlow();
        time = v->Curve("Время");
        spinner = v->Curve("Вертушка");
        s = v->ViewPlanshet();
        ASSERT_TRUE(time && spinner && s);
    }
    void TearDown() override {
        ResetIo();
        CloseViewer(v);
    }
    int PointOf(float minute) { return spinner->Phys2PointA(minute, s, 0); }
    float ValueOf(unsigned long e) { return DATAFLOAT::ReadValue(spinner->GetData(e, 1)); }

    QPointer<TDATADEVVISVUR> v;
    DATAFLOAT *time = nullptr, *spinner = nullptr;
    PLANSHETWINDOWS98HND* s = nullptr;
};

}  // namespace

// A right click on the spinner marks it with its own pen; 4 points beside
// the mark removes it, 5 points beside adds another. On the hidden battery's
// line the time curve takes the mark, thin and dash-dotted in its colour,
// and the numbers count on over flowmeter and noise windows alike.
TEST_F(FlowEditing, MarksAndTheirNumbers) {
    const QPoint on = At(spinner, 40, 10.8f);
    Click(v, on, Qt::RightButton);
    ASSERT_EQ(Marks(spinner).size(), 1u);
    LABELINTERV* mark = SortedMarks(*spinner)[0];
    EXPECT_EQ(mark->PencilCurrent()->WIDTH, 2);
    EXPECT_EQ(mark->PencilCurrent()->STYLE, 1);
    auto clickAt = [&](int a) {
        const POSITIONPOINT d = s->ConvertAO2Rel(a, spinner->Phys2PointO(10.8f, s, 0));
        Click(v, {d.x, d.y}, Qt::RightButton);
    };
    clickAt(PointOf(mark->First) + 4);
    EXPECT_TRUE(Marks(spinner).empty());
    Click(v, on, Qt::RightButton);
    clickAt(PointOf(Marks(spinner)[0]) + 5);
    EXPECT_EQ(Marks(spinner).size(), 2u);

    QPointer<TDATADEVVISNOISE> noise = flowtest::MakeNoiseViewer("E");
    flowtest::ShowAt(noise);
    Fill(*noise, "Время", Minutes(0, 100), [](float x) { return x; });
    Frame(*noise, 1.0f, 8, 0.1f);
    noise->FullRedraw();
    const uint32_t first = MouseMarkCounter;
    // With Shift held too: Shift on an empty place means nothing here.
    Click(v, At(v->Curve("U"), 70, 3.6f), Qt::RightButton);
    Click(noise, EmptyAt(noise, 60), Qt::RightButton, Qt::ShiftModifier);
    Click(v, EmptyAt(v, 80), Qt::RightButton);
    EXPECT_EQ(Marks(v->Curve("U")).size(), 0u);
    ASSERT_EQ(Marks(time).size(), 2u);
    for (auto [viewer, number] : {std::pair<CurveViewer*, uint32_t>{v.data(), first},
                                  {noise.data(), first + 1},
                                  {v.data(), first + 2}}) {
        const std::string name =
            "Время&" + viewer->ViewPrefix() + "&интервал" + std::to_string(number);
        auto* m = FindNamedAs<LABELINTERV>(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->PencilCurrent()->WIDTH, 0);
        EXPECT_EQ(m->PencilCurrent()->STYLE, 4);
        EXPECT_EQ(m->PencilCurrent()->COLOR, 0x0000FF);
    }
    EXPECT_EQ(MouseMarkCounter, first + 3);
    CloseViewer(noise);
}

// The Ctrl drags ask "Сдвиг по ..." with marks too; cancel changes nothing.
TEST_F(FlowEditing, CtrlDragsCancelled) {
    const struct {
        bool mark;
        Qt::MouseButton button;
        const char* caption;
    } cases[] = {
        {true, Qt::LeftButton, "Сдвиг по времени, мин"},
        {false, Qt::LeftButton, "Сдвиг по времени, мин"},
        {true, Qt::RightButton, "Сдвиг по значениям"},
    };
    MarkAt(time, 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        if (!c.mark) DeleteMarks(*time);
        const Points before = PointsOf(spinner);
        DialogScript script({Press("CancelBtn")});
        Drag(v, At(spinner, 60, 11.2f), At(spinner, 70, 11.4f), c.button, Qt::ControlModifier,
             Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(script.shown, std::vector<std::string>{c.caption});
        EXPECT_TRUE(PointsOf(spinner) == before);
    }
}

// Shift and a left drag move the spinner along the values by what the
// pointer moved; the other curves stay.
TEST_F(FlowEditing, ShiftDragMovesOneCurve) {
    const float low = spinner->Block()->BEGGRENO;
    const float locator = v->Curve("Локатор")->Block()->BEGGRENO;
    Drag(v, At(spinner, 30, 10.6f), At(spinner, 30, 11.6f), Qt::LeftButton, Qt::ShiftModifier,
         Qt::ShiftModifier);
    EXPECT_NEAR(spinner->Block()->BEGGRENO, low - 1, 0.05);
    EXPECT_EQ(spinner->Block()->TYPEDRAW, 7);
    EXPECT_EQ(v->Curve("Локатор")->Block()->BEGGRENO, locator);
    EXPECT_EQ(v->Edit().DraggedCurve, nullptr);
}

// The status bar lists every curve but the time curve (the hidden battery
// too) with the time and the step; at the last element no step.
TEST_F(FlowEditing, ReadOut) {
    auto readOutAt = [&](float minute) {
        // The pointer's point, and the view moved so that it reads minute.
        const QPoint at = EmptyAt(v, minute);
        const float x = time->Point2PhysA(s->ConvertRel2AO(at.x(), at.y()).x, s, 0);
        for (const char* name : {"Время", "Вертушка", "Локатор", "U"})
            v->Curve(name)->Block()->BEGGRENA += minute - x;
        v->FullRedraw();
        Mouse(v, QEvent::MouseMove, at, Qt::NoButton);
        return v->SBDATVIS->currentMessage().toStdString();
    };
    EXPECT_EQ(readOutAt(90.5f), "Вертушка=11.810 Локатор=5.000 U=3.600 вр=00:01:30:30.0 ш=60.0c");
    const std::string last = readOutAt(100);
    // No step past the last element; seconds as "%03.1f" writes them.
    EXPECT_TRUE(last.ends_with("U=3.600 вр=00:01:40:0.0")) << last;
}

// C cuts the pairs out of every curve; S smooths the highlighted curve
// inside them; three marks change nothing.
TEST_F(FlowEditing, KeysCAndS) {
    for (float m : {10.0f, 20.0f, 50.0f}) MarkAt(time, m);
    const Points before = PointsOf(spinner);
    Key(v, Qt::Key_C, "c");
    Mouse(v, QEvent::MouseMove, At(spinner, 30, 10.6f), Qt::NoButton);
    {
        DialogScript none;
        Key(v, Qt::Key_S, "s");
        EXPECT_TRUE(none.shown.empty());
    }
    EXPECT_TRUE(PointsOf(spinner) == before);
    EXPECT_EQ(Marks(time).size(), 3u);

    DeleteMarks(*time);
    for (float m : {4.0f, 8.0f}) MarkAt(time, m);
    Mouse(v, QEvent::MouseMove, At(spinner, 30, 10.6f), Qt::NoButton);
    ASSERT_EQ(v->Edit().HighlightedCurve, spinner);
    {
        DialogScript script({Fill({{"NUMBER", "2"}}, "OKBtn")});
        Key(v, Qt::Key_S, "s");
        EXPECT_EQ(script.shown, std::vector<std::string>{"Количество точек сглаживания"});
    }
    // Elements 5..8 (minutes 4..7) the means of their pair; 9 kept.
    for (unsigned long e = 5; e <= 8; ++e) EXPECT_FLOAT_EQ(ValueOf(e), 10 + 0.02f * (e - 0.5f));
    EXPECT_FLOAT_EQ(ValueOf(9), 10 + 0.02f * 8);
    EXPECT_EQ(Marks(time).size(), 2u);

    DeleteMarks(*time);
    for (float m : {10.0f, 20.0f, 50.0f, 60.0f}) MarkAt(time, m);
    // In the flowmeter the press alone cuts.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
    QApplication::sendEvent(v, &press);
    EXPECT_TRUE(Marks(time).empty());
    // Minutes 0..9, old 21..49 at 11..39, old 61..100 at 41..80.
    EXPECT_EQ(spinner->NumbElements(), 80u);
    EXPECT_EQ(spinner->GetIndex(40UL, 1), 41.0f);
    EXPECT_FLOAT_EQ(DATAFLOAT::ReadValue(spinner->GetData(41.0f, 1)), 10 + 0.02f * 61);
    EXPECT_EQ(*spinner->MaxIndex(), 80.0f);
    EXPECT_EQ(*time->MaxIndex(), 80.0f);
}

// The noise window runs its keys when the key comes up: a press, even held
// down, changes nothing.
TEST(NoiseKeys, CutOnReleaseOnly) {
    QPointer<TDATADEVVISNOISE> v = flowtest::MakeNoiseViewer();
    flowtest::ShowAt(v);
    for (const char* name : {"Время", "F200"})
        Fill(*v, name, Minutes(0, 100), [](float x) { return x; });
    Frame(*v, 1.0f, 0, 0.5f);
    v->FullRedraw();
    DATAFLOAT* time = v->Curve("Время");
    for (float m : {10.0f, 20.0f}) MarkAt(time, m);
    for (bool repeat : {false, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c", repeat);
        QApplication::sendEvent(v, &press);
        if (repeat) {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, "c", true);
            QApplication::sendEvent(v, &up);
        }
    }
    EXPECT_EQ(Marks(time).size(), 2u);
    EXPECT_EQ(*v->Curve("F200")->MaxIndex(), 100.0f);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, "c");
    QApplication::sendEvent(v, &release);
    EXPECT_TRUE(Marks(time).empty());
    EXPECT_EQ(*v->Curve("F200")->MaxIndex(), 90.0f);
    CloseViewer(v);
}
