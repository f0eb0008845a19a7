// The plot of the survey window under the pointer and the held tool keys,
// driven with real events on the offscreen window.

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

#include "base/plotkeys.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "plot/paintplan.h"
#include "pointer_support.h"
#include "survey/plancommand.h"
#include "survey/presets.h"
#include "survey/valuelist.h"
#include "survey_support.h"

using namespace surveytest;
using namespace pointertest;

namespace {

unsigned long Labels(DATA* c) {
    return c->LinkCurrent() ? c->LinkCurrent()->NumbElements() - 1 : 0;
}

// A ЛОФ3-С window with 60 minutes of samples: "U,В" flat at 2, "P,МПа" a
// slow ramp well apart from it, the time series one sample a minute.
class PlotPointer : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        w = Shown(CreateLof3SSurveyWindow("pointer", 0));
        time = CurveOf(w.get(), "Время");
        u = CurveOf(w.get(), "U,В");
        p = CurveOf(w.get(), "P,МПа");
        for (int i = 0; i <= 60; ++i) {
            const float t = float(i), flat = 2.0f, ramp = 10.0f + float(i) / 10.0f;
            time->SetData(&t, t);
            u->SetData(&flat, t);
            p->SetData(&ramp, t);
        }
        w->AUTOSCRL->setChecked(false);
        w->ManualClick();
        box = w->GRAPH_BOX;
        empty = FindPoint(w->PlotPlanName(), box, [](const std::vector<PickEntry>& e) {
                    return !e.empty() && e[0].kind == kPickSurface;
                }).value_or(QPoint(-1, -1));
        ASSERT_GE(empty.x(), 0);
    }
    void TearDown() override { ResetIo(); }

    std::unique_ptr<TREALTIME_SURVEY_TOOL> w;
    DATAFLOAT *time = nullptr, *u = nullptr, *p = nullptr;
    QWidget* box = nullptr;
    QPoint empty;
};

}  // namespace

TEST(PlotKeys, LetterKeysUnderEveryLayout) {
    struct Case {
        int key;
        quint32 scanCode;
        int16_t expected;
    };
    const Case cases[] = {
        {Qt::Key_A, 0, 'A'},       {Qt::Key_Z, 0, 'Z'},
        {0x0424, 0, 'A'},   // Ф, the key A under the Russian layout
        {0x0448, 0, 'I'},   // ш in lower case
        {0x042F, 0, 'Z'},   // Я
        {0x042C, 0, 'M'},   // Ь
        {0x0414, 0, 'L'},   // Д
        {0x0406, 31, 'I'},  // І of the Ukrainian layout, known by its key
        {0x0406, 0, 0xFF},  // the same letter from nowhere in particular
        {Qt::Key_Shift, 50, 0x10}, {Qt::Key_Control, 37, 0x11},
        {Qt::Key_5, 0, '5'},       {Qt::Key_F1, 67, 0xFF},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, Qt::NoModifier, c.scanCode, 0, 0);
        EXPECT_EQ(VirtualKeyOf(e), c.expected) << std::hex << c.key;
    }
}

// The form sees a key before the control that has the focus, and holds it
// until the key's one real release.
TEST_F(PlotPointer, HeldKeyReachesTheWindowFromAnyControl) {
    Key(w->ValueListEditor, QEvent::KeyPress, 0x0428, "ш");
    EXPECT_EQ(w->ToolKey(), 'I');
    Key(w->ValueListEditor, QEvent::KeyRelease, 0x0428, "ш", 0, true);  // auto-repeat
    EXPECT_EQ(w->ToolKey(), 'I');
    Key(w->ValueListEditor, QEvent::KeyPress, 0x0428, "ш", 0, true);
    Key(w->ValueListEditor, QEvent::KeyRelease, 0x0428, "ш");
    EXPECT_EQ(w->ToolKey(), 0);
    // Released while a dialog had the focus: forgotten with the focus.
    Key(w->STEPSAVE, QEvent::KeyPress, Qt::Key_Control);
    EXPECT_EQ(w->ToolKey(), 0x11);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(w.get(), &deactivate);
    EXPECT_EQ(w->ToolKey(), 0);
}

TEST_F(PlotPointer, PressBeforeTheFirstPaintIsIgnored) {
    std::unique_ptr<TREALTIME_SURVEY_TOOL> fresh(CreateLof3SSurveyWindow("unpainted", 0));
    ASSERT_EQ(fresh->Plot().Painted(), 0);
    fresh->GRAPH_BOXMouseDown(Qt::RightButton, Qt::NoModifier, 120, 80);
    EXPECT_EQ(fresh->Plot().Press().x, 0);
    EXPECT_EQ(Labels(CurveOf(fresh.get(), "Время")), 0u);
}

// One label per right click on the empty plot, on the time series; a second
// click at the same place takes it away; none while any key is held.
TEST_F(PlotPointer, RightClickTogglesOneIntervalLabel) {
    Click(box, empty, Qt::RightButton);
    ASSERT_EQ(Labels(time), 1u);
    auto* label = static_cast<LABELINTERV*>(*time->LinkCurrent()->GetLabel(1UL));
    EXPECT_NEAR(label->First, IndexUnderPoint(time, empty.x(), empty.y()), 0.01);
    Click(box, empty + QPoint(1, 0), Qt::RightButton);
    EXPECT_EQ(Labels(time), 0u);

    Key(box, QEvent::KeyPress, Qt::Key_Shift);
    Click(box, empty, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(Labels(time), 0u);
    // Shift and a right click on the surface ask for the verification report,
    // which ends the key's selection.
    EXPECT_EQ(w->ToolKey(), 0);
    Key(box, QEvent::KeyPress, Qt::Key_M, "m");
    Click(box, empty, Qt::RightButton);
    EXPECT_EQ(Labels(time), 0u);
    Key(box, QEvent::KeyRelease, Qt::Key_M, "m");
    Click(box, empty, Qt::RightButton);
    EXPECT_EQ(Labels(time), 1u);
}

// Holding 'I' and dragging with the left button shows the index band, and
// the release zooms the index axis to it and moves the scroll bar where the
// band begins.
TEST_F(PlotPointer, IndexBandDragZoomsAndMovesTheScrollBar) {
    const QPoint from(100, 50), to(300, 200);
    const QImage clean = box->grab().toImage();
    auto redIn = [](const QImage& img, int x) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF0000) ++n;
        return n;
    };
    Key(w.get(), QEvent::KeyPress, 0x0428, "Ш");  // 'I' under the Russian layout
    Mouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A plain move draws the cross-hair; with the key and the button held the
    // rubber band stands between the press and the pointer.
    MoveTo(box, to, Qt::LeftButton);
    const QImage band = w->GRAPH_BOX->Canvas()->Image().copy();
    testsupport::PictureOnFailure picture(band, "survey_index_band.png");
    for (int x : {from.x(), to.x()}) {
        const int before = std::max({redIn(clean, x - 1), redIn(clean, x), redIn(clean, x + 1)});
        const int after = std::max({redIn(band, x - 1), redIn(band, x), redIn(band, x + 1)});
        EXPECT_GT(after, before + box->height() / 2) << x;
    }

    const float xa = IndexUnderPoint(u, from.x(), from.y());
    const float xb = IndexUnderPoint(u, to.x(), to.y());
    const double k = 32000.0 / (double(w->Plot().IndexMax()) - w->Plot().IndexMin());
    const int out = int((double(xa) - w->Plot().IndexMin()) * k);
    Mouse(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->ToolKey(), 0);
    EXPECT_EQ(w->SCROLL_GRAPH_BOX->value(), out);
    EXPECT_EQ(w->Plot().ScrollPos(), out);
    EXPECT_GT(out, 0);
    // The band now spans the whole axis.
    PLANSHET* s = u->PlanshetCurrent();
    EXPECT_NEAR(u->Point2PhysA(0, s, 0), xa, 0.2);
    EXPECT_NEAR(u->Point2PhysA(s->LengthAbsciss(), s, 0) - u->Point2PhysA(0, s, 0), xb - xa, 0.2);
}

// The curve under the pointer is drawn one pixel wider; only one at a time.
TEST_F(PlotPointer, HoverWidensOnlyTheCurveUnderThePointer) {
    const int wu = u->PencilCurrent()->WIDTH, wp = p->PencilCurrent()->WIDTH;
    MoveTo(box, CurvePoint(u, 30));
    EXPECT_EQ(u->PencilCurrent()->WIDTH, wu + 1);
    MoveTo(box, CurvePoint(p, 30));
    EXPECT_EQ(u->PencilCurrent()->WIDTH, wu);
    EXPECT_EQ(p->PencilCurrent()->WIDTH, wp + 1);
    MoveTo(box, empty);
    EXPECT_EQ(p->PencilCurrent()->WIDTH, wp);
    EXPECT_FALSE(w->Plot().Hover());
}

TEST_F(PlotPointer, ReadOutOnlyWhileAutoIsOff) {
    MoveTo(box, CurvePoint(p, 30.5f));
    const QString value = RowValue(w->ValueListEditor, "P,МПа");
    EXPECT_NEAR(value.toDouble(), 13.05, 0.02);
    EXPECT_EQ(value.section('.', 1).size(), 4);
    EXPECT_EQ(RowValue(w->ValueListEditor, "Измерений"), "61");
    EXPECT_EQ(RowValue(w->ValueListEditor, "Шаг регистрации"), "60 сек");
    const QString at = RowValue(w->ValueListEditor, "Время записи");
    EXPECT_TRUE(at.startsWith("0:00:30:")) << at.toStdString();

    w->AUTOSCRL->setChecked(true);
    MoveTo(box, CurvePoint(p, 50));
    EXPECT_EQ(RowValue(w->ValueListEditor, "P,МПа"), value);
    EXPECT_EQ(RowValue(w->ValueListEditor, "Время записи"), at);
}

// Holding 'M', a left drag moves the highlighted curve with the pointer.
TEST_F(PlotPointer, MoveToolDragsTheCurve) {
    const QPoint on = CurvePoint(u, 20);
    MoveTo(box, on);
    ASSERT_TRUE(w->Plot().Hover());
    Key(box, QEvent::KeyPress, 0x042C, "ь");  // 'M' under the Russian layout
    Mouse(box, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    MoveTo(box, on + QPoint(0, -15), Qt::LeftButton);
    MoveTo(box, on + QPoint(0, -30), Qt::LeftButton);
    EXPECT_NEAR(CurvePoint(u, 20).y(), on.y() - 30, 1);
    Mouse(box, QEvent::MouseButtonRelease, on + QPoint(0, -30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w->ToolKey(), 0);
    EXPECT_FALSE(w->Plot().Moved());
}

// Ctrl and a left click on either end of a legend's value scale ask for
// that end; the typed text is checked before it is used.
TEST_F(PlotPointer, LegendLimitDialogs) {
    struct Case {
        uint8_t part;
        const char* typed;
        const char* caption;
        std::optional<float> expectedEnd;
    };
    const Case cases[] = {
        {2, "2,5", "Левая граница", 2.5f},
        {3, " 40.25 ", "Правая граница", 40.25f},
        {2, "2.5x", "Левая граница", std::nullopt},
        {3, "", "Правая граница", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w->ManualClick();
        const std::optional<QPoint> at =
            FindPoint(w->PlotPlanName(), box, [&](const std::vector<PickEntry>& e) {
                return !e.empty() && e[0].kind == kPickLegend && e[0].part == c.part &&
                       static_cast<LEGENDFLT*>(e[0].object)->Curve == p;
            });
        ASSERT_TRUE(at);
        PLANSHET* s = p->PlanshetCurrent();
        auto end = [&] { return p->Point2PhysO(c.part == 2 ? 0 : s->LengthOrdinat(), s, 0); };
        const float before = end();
        DialogScript script({Fill({{"NUMBER", c.typed}}, "OKBtn")});
        w->GRAPH_BOXMouseDown(Qt::LeftButton, Qt::ControlModifier, at->x(), at->y());
        ASSERT_EQ(script.shown, std::vector<std::string>{c.caption});
        if (c.expectedEnd) {
            EXPECT_NEAR(end(), *c.expectedEnd, 1e-3);
            EXPECT_TRUE(script.messages.empty());
        } else {
            EXPECT_FLOAT_EQ(end(), before);
            EXPECT_EQ(script.messages.size(), 1u);
        }
    }
}
