// The same mouse and key editing in viewers that differ from the device-data
// viewer by their options: the converted-curves viewer's and one without
// marks (the depth recorder's).

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QVBoxLayout>

#include "common/dialog_script.h"
#include "editing_support.h"
#include "grafon/canvaswidget.h"
#include "viewers/visform.h"

using namespace editingtest;

namespace {

// A bare viewer of its options: a paint box, a scroll bar, the time curve
// and P (or the curve named), and the read-out it shows.
class OptionViewer : public CurveViewer {
  public:
    explicit OptionViewer(CurveViewerOptions options, const char* curve = "P")
        : CurveViewer(std::move(options)) {
        auto* layout = new QVBoxLayout(this);
        box_ = new grafon::CanvasWidget(this);
        bar_ = new QScrollBar(Qt::Horizontal, this);
        layout->addWidget(box_, 1);
        layout->addWidget(bar_);
        AttachView(box_, bar_, nullptr, nullptr);
        for (const char* name : {"Время", curve}) {
            make_datafloat r = DefaultCurveRecord();
            r.series = name;
            r.capacity = 1024;
            r.TYPEDRAW = name[0] == 'P' ? 7 : 2;
            Make_DataFloatVis(&r);
        }
        FinishConstruction();
    }
    void ShowReadOut(const std::string& text) override { readOut = text; }
    std::string readOut;

  private:
    grafon::CanvasWidget* box_;
    QScrollBar* bar_;
};

QPointer<OptionViewer> Make(CurveViewerOptions o, const char* title, const char* curve = "P") {
    viewertest::Root();
    RecordInHand.RecordTitle = title;
    QPointer<OptionViewer> v = new OptionViewer(std::move(o), curve);
    ShowFilled(v, {"Время", curve});
    return v;
}

}  // namespace

// The converted-curves viewer: no busy guard, its own mark numbers, marks
// with Shift, shift captions for both Ctrl drags, a flat curve restored at
// 0.01, no N key.
TEST(ViewerOptions, ConvertedCurvesViewer) {
    QPointer<OptionViewer> v = Make(ConvertedCurvesViewerOptions(), "/data/a.las");
    DATAFLOAT* time = v->Curve("Время");
    DATAFLOAT* p = v->Curve("P");
    EXPECT_EQ(v->ViewPrefix(), "/data/a.las (" + std::to_string(ViewerCaptionCounter - 1) + ")");
    v->Edit().ViewerBusy = 1;
    const uint32_t device = MarkCounter, converted = ConvertedMarkCounter;
    Click(v, EmptyAt(v, 70), Qt::RightButton, Qt::ShiftModifier);
    ASSERT_EQ(Marks(time).size(), 1u);
    EXPECT_NE(FindNamedAs<LABELINTERV>("Время&" + v->ViewPrefix() + "&интервал" +
                                       std::to_string(converted)),
              nullptr);
    EXPECT_EQ(MarkCounter, device);
    EXPECT_EQ(ConvertedMarkCounter, converted + 1);

    {
        DialogScript script({Press("CancelBtn")});
        Drag(v, At(p, 80, 11.6f), At(p, 90, 11.8f), Qt::LeftButton, Qt::ControlModifier,
             Qt::ControlModifier);
        EXPECT_EQ(script.shown, std::vector<std::string>{"Сдвиг по времени, мин"});
    }

    for (unsigned long e = 1; e < p->NumbElements(); ++e) {
        const float flat = 5;
        p->SetData(&flat, e);
    }
    Drag(v, At(p, 30, 11), At(p, 25, 11.5f), Qt::LeftButton, Qt::NoModifier, Qt::NoModifier);
    EXPECT_EQ(p->Block()->SCALEO, 0.01f);
    EXPECT_EQ(time->Block()->BEGGRENA, 0.0f);

    DialogScript none;
    Key(v, Qt::Key_N, "n");
    EXPECT_TRUE(none.shown.empty());
    CloseViewer(v);
}

// Without marks a right click changes nothing and a Ctrl drag is a plain
// rubber band; Shift and a left click on an empty place reach the viewer's
// hook.
TEST(ViewerOptions, NoMarksAndTheShiftHook) {
    CurveViewerOptions o;
    o.prefixStem = "DEPTH";
    o.edit.marks = false;
    int hooked = 0;
    bool ctrlSeen = false;
    o.edit.shiftLeftEmpty = [&](CurveView&, bool ctrl) {
        ++hooked;
        ctrlSeen = ctrl;
    };
    QPointer<OptionViewer> v = Make(o, "D");
    DATAFLOAT* p = v->Curve("P");
    Click(v, EmptyAt(v, 70), Qt::RightButton);
    EXPECT_TRUE(Marks(v->Curve("Время")).empty());
    const Points before = PointsOf(p);
    DialogScript none;
    Click(v, EmptyAt(v, 70), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(hooked, 1);
    EXPECT_TRUE(ctrlSeen);
    Click(v, At(p, 50, 11), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(hooked, 1);  // on a curve: the value drag, not the hook
    Drag(v, At(p, 80, 11.6f), At(p, 90, 11.8f), Qt::LeftButton, Qt::ControlModifier,
         Qt::ControlModifier);
    EXPECT_TRUE(none.shown.empty());
    EXPECT_TRUE(PointsOf(p) == before);
    EXPECT_EQ(v->WindowZoomed(), 1);
    CloseViewer(v);
}

// The read-out under the pointer by each viewer's rule: an ADC curve as a
// whole number in the device-data viewer, with decimals elsewhere, or the
// viewer's own text.
TEST(ViewerOptions, ReadOutRules) {
    struct Case {
        const char* what;
        ReadOutRule rule;
        bool own;
        const char* starts;
    };
    const Case cases[] = {
        {"device data", ReadOutRule::DeviceData, false, "PАЦП=11 вр=00:00:"},
        {"converted", ReadOutRule::Converted, false, "PАЦП=1"},
        {"flowmeter", ReadOutRule::Flowmeter, false, "PАЦП=1"},
        {"own", ReadOutRule::DeviceData, true, "своё"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurveViewerOptions o;
        o.prefixStem = "R";
        o.edit.readOut = c.rule;
        if (c.own) o.edit.readOutText = [](CurveView&, POSITIONPOINT) { return "своё"; };
        QPointer<OptionViewer> v = Make(o, "R", "PАЦП");
        Mouse(v, QEvent::MouseMove, EmptyAt(v, 50), Qt::NoButton);
        EXPECT_EQ(v->readOut.rfind(c.starts, 0), 0u) << v->readOut;
        if (c.rule != ReadOutRule::DeviceData) {
            EXPECT_NE(v->readOut.find('.'), std::string::npos) << v->readOut;
        }
        CloseViewer(v);
    }
}
