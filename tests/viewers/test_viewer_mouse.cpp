// Mouse editing of the device-data viewer, with real events on the shown
// window: marks, Ctrl drags and their dialogs, the rubber band, the zoom
// buttons' clicks, the highlight and the read-out.

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStatusBar>

#include "common/dialog_script.h"
#include "common/support.h"
#include "editing_support.h"
#include "grafon/legendflt.h"
#include "viewers/viewermouse.h"

using namespace editingtest;

namespace {

class ViewerMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        v = Shown();
        time = v->Curve("Время");
        p = v->Curve("P");
        s = v->ViewPlanshet();
        ASSERT_TRUE(time && p && s);
    }
    void TearDown() override {
        ResetIo();
        if (v) CloseViewer(v);
    }
    int PointOf(float minute) { return p->Phys2PointA(minute, s, 0); }

    QPointer<TDATADEVVIS> v;
    DATAFLOAT *time = nullptr, *p = nullptr;
    PLANSHETWINDOWS98HND* s = nullptr;
};

}  // namespace

// A right click on a curve marks it with its own pen; another click 4 points
// away removes the mark, 5 points away adds a second one. On an empty place
// the time curve takes thin dash-dotted marks, numbered on across windows.
TEST_F(ViewerMouse, RightClicksPutAndRemoveMarks) {
    const QPoint onP = At(p, 40, 10.8f);
    Click(v, onP, Qt::RightButton);
    ASSERT_EQ(Marks(p).size(), 1u);
    LABELINTERV* mark = SortedMarks(*p)[0];
    EXPECT_EQ(mark->PencilCurrent()->WIDTH, 2);
    EXPECT_EQ(mark->PencilCurrent()->STYLE, 1);
    EXPECT_EQ(mark->PencilCurrent()->COLOR, p->PencilCurrent()->COLOR);
    const int markPoint = PointOf(mark->First);
    auto clickAt = [&](int a) {
        const POSITIONPOINT d = s->ConvertAO2Rel(a, p->Phys2PointO(10.8f, s, 0));
        Click(v, {d.x, d.y}, Qt::RightButton);
    };
    clickAt(markPoint + 4);
    EXPECT_TRUE(Marks(p).empty());
    Click(v, onP, Qt::RightButton);
    clickAt(PointOf(Marks(p)[0]) + 5);
    EXPECT_EQ(Marks(p).size(), 2u);

    // Busy: the handlers stay out.
    v->Edit().ViewerBusy = 1;
    Click(v, EmptyAt(v, 70), Qt::RightButton);
    EXPECT_TRUE(Marks(time).empty());
    v->Edit().ViewerBusy = 0;

    QPointer<TDATADEVVIS> second = Shown("F");
    const uint32_t first = MarkCounter;
    Click(v, EmptyAt(v, 70), Qt::RightButton);
    Click(second, EmptyAt(second, 60), Qt::RightButton);
    Click(v, EmptyAt(v, 80), Qt::RightButton);
    ASSERT_EQ(Marks(time).size(), 2u);
    for (auto [viewer, number] :
         {std::pair{v.data(), first}, {second.data(), first + 1}, {v.data(), first + 2}}) {
        const std::string name =
            "Время&" + viewer->ViewPrefix() + "&интервал" + std::to_string(number);
        auto* m = FindNamedAs<LABELINTERV>(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->PencilCurrent()->WIDTH, 0);
        EXPECT_EQ(m->PencilCurrent()->STYLE, 4);
    }
    EXPECT_EQ(MarkCounter, first + 3);
    CloseViewer(second);
}

// A mark's line runs over the whole plot: a right click on it away from its
// curve removes that mark rather than putting a second one on the time
// curve; away from every mark the time curve takes one, as before.
TEST_F(ViewerMouse, RightClickOnAMarksLineAwayFromItsCurveRemovesIt) {
    Click(v, At(p, 40, 10.8f), Qt::RightButton);
    ASSERT_EQ(Marks(p).size(), 1u);
    const float at = Marks(p)[0];
    Click(v, Empty(v, PointOf(at) + 3), Qt::RightButton);
    EXPECT_TRUE(Marks(p).empty());
    EXPECT_TRUE(Marks(time).empty());

    Click(v, EmptyAt(v, 60), Qt::RightButton);
    ASSERT_EQ(Marks(time).size(), 1u);
    Click(v, At(p, 40, 10.8f), Qt::RightButton);
    Click(v, Empty(v, PointOf(Marks(time)[0]) - 2), Qt::RightButton);
    EXPECT_TRUE(Marks(time).empty());
    EXPECT_EQ(Marks(p).size(), 1u) << "the other mark stays";
}

// Marks put and taken away in a zoomed view leave the view where it was,
// also after a Shift + left click whose message box took the release.
TEST_F(ViewerMouse, RightClicksKeepTheZoom) {
    Drag(v, At(p, 20, 12), At(p, 40, 10), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    ASSERT_EQ(v->WindowZoomed(), 1);
    {
        DialogScript script;
        Mouse(v, QEvent::MouseButtonPress, EmptyAt(v, 35), Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(script.messages.size(), 1u) << "no marks: the protocol says what is missing";
    }
    struct View {
        float scaleA, scaleO, begO, begin, scroll;
        int bar;
        bool operator==(const View&) const = default;
    };
    auto view = [&] {
        return View{p->Block()->SCALEA, p->Block()->SCALEO,  p->Block()->BEGGRENO,
                    s->BegAGren(),      v->ScrollPosition(), v->ScrollDatVis->value()};
    };
    const View zoomed = view();
    const QImage picture = v->DVBOX->Canvas()->Image();
    Click(v, EmptyAt(v, 30), Qt::RightButton);
    ASSERT_EQ(Marks(time).size(), 1u);
    EXPECT_TRUE(view() == zoomed);
    EXPECT_EQ(v->WindowZoomed(), 1);
    Click(v, At(p, 25, 10.5f), Qt::RightButton);
    EXPECT_EQ(Marks(p).size(), 1u);
    Click(v, EmptyAt(v, 30), Qt::RightButton);
    Click(v, At(p, 25, 10.5f), Qt::RightButton);
    EXPECT_TRUE(Marks(time).empty());
    EXPECT_TRUE(Marks(p).empty());
    EXPECT_TRUE(view() == zoomed);
    EXPECT_EQ(v->DVBOX->Canvas()->Image(), picture);
}

// Ctrl + left drag with one mark on the time curve: without Shift at the
// release the elements from the mark on move by the typed time and those
// that would not pass the mark's element go; with Shift the curve stretches
// about the mark.
TEST_F(ViewerMouse, CtrlLeftDragWithOneMark) {
    MarkAt(time, 50);
    const QPoint from = At(p, 60, 11.2f), to = At(p, 70, 11.4f);
    {
        DialogScript script({Fill({{"NUMBER", "-5"}}, "OKBtn")});
        Drag(v, from, to, Qt::LeftButton, Qt::ControlModifier, Qt::ControlModifier);
        EXPECT_EQ(script.shown, std::vector<std::string>{"Растяжение по времени, мин"});
    }
    // 50..55 would land at or before 50: gone; 56..100 now 51..95.
    EXPECT_EQ(p->NumbElements(), 96u);
    EXPECT_EQ(p->GetIndex(50UL, 1), 49.0f);
    EXPECT_EQ(p->GetIndex(51UL, 1), 51.0f);
    EXPECT_EQ(*p->MaxIndex(), 95.0f);
    EXPECT_EQ(v->Edit().DragMode, 0);
    EXPECT_EQ(v->Edit().DraggedCurve, nullptr);

    const float xa = p->Point2PhysA(s->ConvertRel2AO(from.x(), from.y()).x, s, 0);
    {
        DialogScript script({Fill({{"NUMBER", "10"}}, "OKBtn")});
        Drag(v, from, to, Qt::LeftButton, Qt::ControlModifier,
             Qt::ControlModifier | Qt::ShiftModifier);
    }
    const double k = (xa + 10 - 50.0) / (xa - 50.0);
    EXPECT_NEAR(*p->MaxIndex(), 50 + (95 - 50) * k, 1e-3);
    EXPECT_EQ(p->GetIndex(48UL, 1), 47.0f);  // before the mark: untouched
}

// Cancel in each of the three dialogs changes nothing; a stretch pressed on
// the mark itself is refused with a message.
TEST_F(ViewerMouse, CancelAndImpossibleStretchChangeNothing) {
    struct Case {
        bool mark;
        Qt::MouseButton button;
        const char* caption;
        const char* press;
        bool onMark;
    };
    const Case cases[] = {
        {true, Qt::LeftButton, "Растяжение по времени, мин", "CancelBtn", false},
        {false, Qt::LeftButton, "Сдвиг по времени, мин", "CancelBtn", false},
        {false, Qt::RightButton, "Сдвиг по значениям", "CancelBtn", false},
        {true, Qt::LeftButton, "Растяжение по времени, мин", "OKBtn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        LINK* link = time->LinkCurrent();
        if (link->NumbElements() > 1) link->DelLabel(1UL, link->NumbElements() - 1);
        const QPoint from = At(p, 60, 11.2f), to = At(p, 70, 11.4f);
        if (c.mark) MarkAt(time, p->Point2PhysA(s->ConvertRel2AO(from.x(), from.y()).x, s, 0));
        const Points before = PointsOf(p);
        DialogScript script({Press(c.press)});
        Drag(v, from, to, c.button, Qt::ControlModifier,
             Qt::ControlModifier | (c.onMark ? Qt::ShiftModifier : Qt::NoModifier));
        EXPECT_EQ(script.shown, std::vector<std::string>{c.caption});
        EXPECT_EQ(script.messages.size(), c.onMark ? 1u : 0u);
        EXPECT_TRUE(PointsOf(p) == before);
    }
}

// Ctrl + right drag with two marks shifts the values between them, the
// element at the second mark excluded.
TEST_F(ViewerMouse, CtrlRightDragShiftsValuesBetweenTwoMarks) {
    MarkAt(time, 20);
    MarkAt(time, 30);
    DialogScript script({Fill({{"NUMBER", "5"}}, "OKBtn")});
    Drag(v, At(p, 60, 11.2f), At(p, 60, 12), Qt::RightButton, Qt::ControlModifier,
         Qt::ControlModifier);
    auto value = [&](unsigned long e) { return DATAFLOAT::ReadValue(p->GetData(e, 1)); };
    EXPECT_FLOAT_EQ(value(20), 10 + 0.02f * 19);  // element 20 is minute 19
    EXPECT_FLOAT_EQ(value(21), 15 + 0.02f * 20);
    EXPECT_FLOAT_EQ(value(30), 15 + 0.02f * 29);
    EXPECT_FLOAT_EQ(value(31), 10 + 0.02f * 30);
}

// A band to the right zooms into it and scrolls there; one to the left shows
// everything again; a band without width changes nothing and says why.
TEST_F(ViewerMouse, RubberBandBothWays) {
    Drag(v, At(p, 20, 12), At(p, 40, 10), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(v->WindowZoomed(), 1);
    const float width = 20.0f / (s->ResolutionA() * s->LengthAbsciss());
    EXPECT_NEAR(p->Block()->SCALEA, width, width * 0.02);
    EXPECT_NEAR(p->Block()->BEGGRENO, 10, 0.05);
    EXPECT_NEAR(s->BegAGren(), 20, 0.5);
    EXPECT_GT(v->ScrollDatVis->value(), 0);
    EXPECT_NEAR(v->ScrollPosition(), 20, 0.5);

    Drag(v, At(p, 30, 11), At(p, 25, 11.5f), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(v->WindowZoomed(), 0);
    EXPECT_EQ(v->ScrollDatVis->value(), 0);
    EXPECT_EQ(p->Block()->BEGGRENA, 0.0f);
    EXPECT_EQ(p->Block()->BEGGRENO, 10.0f);
    EXPECT_EQ(v->AbscissaScale(), p->Block()->SCALEA);
    EXPECT_NEAR(p->Block()->SCALEA * s->ResolutionA() * (s->LengthAbsciss() - 5), 100, 1e-3);

    const float scale = p->Block()->SCALEA;
    DialogScript script;
    Drag(v, At(p, 30, 11), At(p, 30, 10), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(p->Block()->SCALEA, scale);
}

// With a zoom button down a click scales instead of marking: the abscissa of
// every curve, with the scroll bar put where the view begins, or the
// ordinate of the curve under the pointer only.
TEST_F(ViewerMouse, ZoomButtonClicks) {
    v->ZOOMA->click();
    const float a = p->Block()->SCALEA, ta = time->Block()->SCALEA;
    Click(v, EmptyAt(v, 50), Qt::LeftButton);
    EXPECT_FLOAT_EQ(p->Block()->SCALEA, a * 1.25f);
    EXPECT_FLOAT_EQ(time->Block()->SCALEA, ta * 1.25f);
    EXPECT_EQ(v->ScrollPosition(), s->BegAGren());
    EXPECT_EQ(v->ScrollDatVis->value(), int(s->BegAGren() * 32767 / 100));
    Click(v, EmptyAt(v, 50), Qt::RightButton);
    EXPECT_FLOAT_EQ(p->Block()->SCALEA, a * 1.25f * 0.8f);
    EXPECT_TRUE(Marks(time).empty());

    v->ZOOMO->click();
    const float o = p->Block()->SCALEO, t = v->Curve("T")->Block()->SCALEO;
    Click(v, At(p, 30, 10.6f), Qt::LeftButton);
    EXPECT_FLOAT_EQ(p->Block()->SCALEO, o * 1.25f);
    EXPECT_EQ(v->Curve("T")->Block()->SCALEO, t);
    EXPECT_EQ(v->Edit().BandArmed, 0);
}

// The curve under the pointer is drawn twice as wide over the saved picture;
// leaving it puts the picture back as it was.
TEST_F(ViewerMouse, HighlightDoublesThePenAndRestores) {
    const QImage clean = v->DVBOX->Canvas()->Image();
    Mouse(v, QEvent::MouseMove, At(p, 30, 10.6f), Qt::NoButton);
    EXPECT_EQ(v->Edit().HighlightedCurve, p);
    EXPECT_EQ(p->PencilCurrent()->WIDTH, 2);
    auto thickness = [&](const QImage& img) {
        const QPoint at = At(p, 70, 11.4f);
        int n = 0;
        for (int y = at.y() - 6; y <= at.y() + 6; ++y)
            n += (img.pixel(at.x(), y) & 0xFFFFFF) == 0x0000FF;
        return n;
    };
    EXPECT_GT(thickness(v->DVBOX->Canvas()->Image()), thickness(clean));
    Mouse(v, QEvent::MouseMove, Empty(v, 0) + QPoint(-200, 0), Qt::NoButton);
    EXPECT_EQ(v->Edit().HighlightedCurve, nullptr);
    EXPECT_EQ(p->PencilCurrent()->WIDTH, 1);
    EXPECT_EQ(v->DVBOX->Canvas()->Image(), clean);
}

// The values under the pointer go to the status bar; left of every curve the
// caption does.
TEST_F(ViewerMouse, ReadOut) {
    const double step = 60;
    EXPECT_EQ(TimeReadOut(1500.5, &step), "вр=01:01:00:30.0 ш=60.0c");
    EXPECT_EQ(TimeReadOut(1500.5, nullptr), "вр=01:01:00:30.0");
    EXPECT_EQ(DepthReadOut(12.345, &step), "гл=12.35 шаг=60.00м");

    Mouse(v, QEvent::MouseMove, EmptyAt(v, 50), Qt::NoButton);
    const QString text = v->SBDATVIS->currentMessage();
    EXPECT_TRUE(text.startsWith("P=1")) << text.toStdString();
    EXPECT_TRUE(text.contains(" T=20.000 вр=00:00:")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" ш=60.0c")) << text.toStdString();
    DrawBlockFlt* b = p->Block();
    b->BEGGRENA = time->Block()->BEGGRENA = v->Curve("T")->Block()->BEGGRENA = -50;
    v->FullRedraw();
    Mouse(v, QEvent::MouseMove, Empty(v, 2), Qt::NoButton);
    EXPECT_EQ(v->SBDATVIS->currentMessage().toStdString(), v->Caption());
}

// Clicks on the parts of a curve's legend: colour, range ends, visibility,
// automatic range and scale; numbers are checked, and a scale that would be
// 0 is refused with a message.
TEST_F(ViewerMouse, LegendParts) {
    auto partAt = [&](uint8_t part) -> std::optional<QPoint> {
        for (int x = 0; x < v->DVBOX->width(); x += 2)
            for (int y = 0; y < v->DVBOX->height(); y += 2) {
                HitQuery q;
                q.kind = 1;
                q.x = x;
                q.y = y;
                if (p->LegendFlt()->FindObj(LEGENDFLT::kClassName, &q) && q.zone == part)
                    return QPoint(x, y);
            }
        return std::nullopt;
    };
    const float perAxis = s->ResolutionO() * s->LengthOrdinat();
    struct Case {
        Qt::MouseButton button;
        uint8_t part;
        const char* typed;  // null: no number dialog
        const char* caption;
        float begO, scaleO;
        int32_t typeDraw;
        size_t messages;
    };
    const Case cases[] = {
        {Qt::LeftButton, 2, "9,5", "Левая граница", 9.5f, 0.1f, 7, 0},
        {Qt::LeftButton, 3, "21", "Правая граница", 8, 13 / perAxis, 7, 0},
        {Qt::LeftButton, 3, "8", "Правая граница", 8, 0.1f, 7, 1},
        {Qt::LeftButton, 3, "двадцать", "Правая граница", 8, 0.1f, 7, 1},
        {Qt::RightButton, 3, "0.2", "Масштаб", 8, 0.2f, 7, 0},
        {Qt::RightButton, 3, "0", "Масштаб", 8, 0.1f, 7, 1},
        {Qt::RightButton, 2, nullptr, "", 10, 2 / perAxis, 7, 0},
        {Qt::RightButton, 1, nullptr, "", 8, 0.1f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.part));
        DrawBlockFlt* b = p->Block();
        b->BEGGRENO = 8;
        b->SCALEO = 0.1f;
        b->TYPEDRAW = 7;
        v->FullRedraw();
        const std::optional<QPoint> at = partAt(c.part);
        ASSERT_TRUE(at);
        DialogScript script(
            c.typed ? std::vector<DialogScript::Step>{Fill({{"NUMBER", c.typed}}, "OKBtn")}
                    : std::vector<DialogScript::Step>{});
        Click(v, *at, c.button);
        EXPECT_EQ(script.shown.size(), c.typed ? 1u : 0u);
        if (c.typed) {
            EXPECT_EQ(script.shown[0], c.caption);
        }
        EXPECT_EQ(script.messages.size(), c.messages);
        EXPECT_FLOAT_EQ(b->BEGGRENO, c.begO);
        EXPECT_NEAR(b->SCALEO, c.scaleO, 1e-6);
        EXPECT_EQ(b->TYPEDRAW, c.typeDraw);
    }
    Io().pickColor = [](QWidget*, uint32_t initial) -> std::optional<uint32_t> {
        EXPECT_EQ(initial, 0xFF0000u);
        return 0x00FF00u;
    };
    Click(v, *partAt(1), Qt::LeftButton);
    EXPECT_EQ(p->PencilCurrent()->COLOR, 0x00FF00);
    EXPECT_EQ(p->LegParam().COLORO, 0x00FF00);
}

// Shift and a left drag on a curve move it up and down with the pointer;
// only its display changes, and the release ends the drag.
TEST_F(ViewerMouse, ValueDragMovesTheCurve) {
    const Points before = PointsOf(p);
    const float begin = p->Block()->BEGGRENO;
    const QPoint from = At(p, 50, 11);
    Drag(v, from, from + QPoint(0, -40), Qt::LeftButton, Qt::ShiftModifier, Qt::ShiftModifier);
    // The pointer went 40 points up: the curve's value there went with it.
    EXPECT_NEAR(At(p, 50, 11).y(), from.y() - 40, 1);
    EXPECT_LT(p->Block()->BEGGRENO, begin);
    EXPECT_TRUE(PointsOf(p) == before);
    EXPECT_EQ(v->Edit().ValueDragArmed, 0);
    EXPECT_EQ(v->Edit().DraggedCurve, nullptr);
}

// Alt and a left click start the curve text round trip of the curve under
// the pointer, or of every curve on an empty place.
TEST_F(ViewerMouse, AltClickStartsTheTextRoundTrip) {
    testsupport::TempDir dir;
    testsupport::Restore data(DataFolder, dir.path());
    for (bool onCurve : {true, false}) {
        SCOPED_TRACE(onCurve);
        DialogScript script({[](QDialog& d) { d.reject(); }});
        std::vector<std::string> edited;
        Io().editText = [&](QWidget*, const std::filesystem::path& file, bool) {
            edited.push_back(file.filename().string());
            return false;
        };
        Click(v, onCurve ? At(p, 30, 10.6f) : EmptyAt(v, 30), Qt::LeftButton, Qt::AltModifier);
        EXPECT_EQ(script.shown, std::vector<std::string>{"Шаг отбражения"});
        EXPECT_EQ(edited, std::vector<std::string>{onCurve ? "P.txt" : "AllCurves.txt"});
    }
}
