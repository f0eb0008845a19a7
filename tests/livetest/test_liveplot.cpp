// The live plot offscreen: the series it makes per model, the autoscroll
// that keeps the newest point half a span inside, and the mouse on legends,
// series and the surface.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "common/dialog_script.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "livetest/liveplot.h"

namespace {

class LivePlotTest : public ::testing::Test {
  protected:
    void Make(LivePlotSpec spec) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new grafon::CanvasWidget;
        box->setFixedSize(640, 400);
        scroll = new QScrollBar(Qt::Horizontal);
        scaleO = new QToolButton;
        scaleA = new QToolButton;
        for (QToolButton* b : {scaleO, scaleA}) b->setCheckable(true);
        autoScroll = new QCheckBox("Автоскроллинг");
        for (QWidget* w : std::initializer_list<QWidget*>{box, scroll, scaleO, scaleA, autoScroll})
            layout->addWidget(w);
        window->show();
        plot = std::make_unique<LivePlot>(spec, box, scroll, scaleO, scaleA, autoScroll);
    }
    void TearDown() override {
        plot.reset();
        window.reset();
    }
    // Ticks from..to-1 at minutes tick / 60, each channel's code at its own
    // height above the bottom of its axis (T 5, P 11, TP 17 codes).
    void Ticks(int from, int to) {
        for (int t = from; t < to; ++t) {
            float above = 5;
            for (const LivePlotSeriesSpec& s : plot->Spec().series)
                if (s.name != "TIME") {
                    plot->Append(s.name, float(t) / 60, s.begO + above);
                    above += 6;
                }
        }
        for (int t = from; t < to; ++t) plot->Append("TIME", float(t) / 60, float(t));
    }
    // The box point of a series value.
    QPoint At(DATAFLOAT* s, float minutes, float value) {
        PLANSHET* surface = plot->Surface();
        const POSITIONPOINT p = surface->ConvertAO2Abs(s->Phys2PointA(minutes, surface, 0),
                                                       s->Phys2PointO(value, surface, 0));
        return {p.x, p.y};
    }
    // A box point of the legend zone of a series.
    std::optional<QPoint> Zone(DATAFLOAT* s, uint8_t zone) {
        for (int y = 0; y < box->height(); y += 2)
            for (int x = 0; x < box->width(); x += 2) {
                const LivePlot::Hit h = plot->HitAt(x, y);
                if (h.legend && h.series == s && h.zone == zone) return QPoint(x, y);
            }
        return std::nullopt;
    }

    std::unique_ptr<QWidget> window;
    grafon::CanvasWidget* box = nullptr;
    QScrollBar* scroll = nullptr;
    QToolButton* scaleO = nullptr;
    QToolButton* scaleA = nullptr;
    QCheckBox* autoScroll = nullptr;
    std::unique_ptr<LivePlot> plot;
};

TEST(LivePlotSpec, SeriesPerModel) {
    auto names = [](const std::string& model) {
        std::string out;
        for (const LivePlotSeriesSpec& s : GaugePlotSpec(model).series) out += s.name + " ";
        return out;
    };
    EXPECT_EQ(names("ГОЗ"), "T TIME ");
    EXPECT_EQ(names("КЕБ4"), "T P TP TIME ");
    EXPECT_EQ(names("ДОНК-5.2"), "T P LM TP TIME ");
    EXPECT_EQ(LivePlot::HintText(1234.5678f, 1.5), "1234.568(00:00:01:30)|");
    EXPECT_EQ(LivePlot::HintText(-2, 1440 + 61.5), "-2.000(01:01:01:30)|");
}

TEST_F(LivePlotTest, MakesTheSeriesAndDeletesThemWithItself) {
    Make(GaugePlotSpec("ДОНК-5"));
    DATAFLOAT* t = plot->Series("T");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->NameStr(), "T&RTPTEST");
    EXPECT_EQ(t->PencilCurrent()->NameStr(), "PenT&RTPTEST");
    EXPECT_EQ(t->PencilCurrent()->WIDTH, 2);
    EXPECT_EQ(t->Block()->TYPEDRAW, 3);
    EXPECT_EQ(plot->Series("TIME")->Block()->TYPEDRAW, 2);
    EXPECT_EQ(plot->Series("TIME")->NumbElements(), 2u);  // (0, 0)
    EXPECT_EQ(t->LegParam().TITLEO, "Температура, ед.АЦП");
    EXPECT_EQ(plot->Series("LM")->PencilCurrent()->COLOR, 16773120);
    plot.reset();
    OBJ* root = GetHeadObj();
    for (OBJ* o = root->FirstChild(); o; o = o->NextSibling())
        EXPECT_EQ(o->NameStr().find("RTPTEST"), std::string::npos) << o->NameStr();
}

TEST_F(LivePlotTest, AutoscrollKeepsTheNewestPointHalfASpanInside) {
    Make(GaugePlotSpec("КЕБ4"));
    plot->Paint();
    const double span = plot->VisibleSpan();
    ASSERT_GT(span, 1.0);
    const int ticks = int(span * 60 * 1.5);
    Ticks(0, ticks);
    // Without autoscroll the plot stays at its start.
    plot->Paint();
    EXPECT_EQ(plot->VisibleStart(), 0.0);
    autoScroll->click();
    plot->Paint();
    const double newest = double(ticks - 1) / 60;
    const double point = LivePlot::kStartTimeScale * plot->Surface()->ResolutionA();
    EXPECT_NEAR(plot->VisibleStart() + span - newest, span / 2, 2 * point);
    EXPECT_EQ(scroll->value(), LivePlot::kScrollMax);
    // The newest point is drawn where the middle of the plot now is.
    const QImage image = box->Canvas()->Image();
    const int x = At(plot->Series("T"), float(newest), 32158).x();
    int rightmost = -1;
    for (int c = 0; c < image.width(); ++c)
        for (int r = 0; r < image.height(); ++r)
            if ((image.pixel(c, r) & 0xFFFFFF) == 0xFF0000) rightmost = c;
    EXPECT_NEAR(rightmost, x, 3);
    // Further ticks inside the visible span do not move it.
    const double start = plot->VisibleStart();
    Ticks(ticks, ticks + 10);
    plot->Paint();
    EXPECT_EQ(plot->VisibleStart(), start);
}

TEST_F(LivePlotTest, MouseOnLegendsSeriesAndSurface) {
    Make(GaugePlotSpec("КЕБ4"));
    Ticks(0, 120);
    plot->Paint();
    DATAFLOAT* t = plot->Series("T");
    // A right click on the bracket cycles the draw type 3, 4, 3.
    const std::optional<QPoint> bracket = Zone(t, 1);
    ASSERT_TRUE(bracket);
    for (int want : {4, 3, 4}) {
        QTest::mouseClick(box, Qt::RightButton, {}, *bracket);
        EXPECT_EQ(t->Block()->TYPEDRAW, want);
    }
    // Value mode: a click on the series scales it by 1.25 or 0.8.
    const float scaleO0 = plot->Series("P")->Block()->SCALEO;
    QTest::mouseClick(scaleO, Qt::LeftButton);
    EXPECT_TRUE(plot->ValueMode());
    DATAFLOAT* p = plot->Series("P");
    const QPoint onP = At(p, 1.0f, 520345);
    ASSERT_EQ(plot->HitAt(onP.x(), onP.y()).series, p);
    QTest::mouseClick(box, Qt::LeftButton, {}, onP);
    EXPECT_FLOAT_EQ(p->Block()->SCALEO, scaleO0 * 1.25f);
    QTest::mouseClick(box, Qt::RightButton, {}, At(p, 1.0f, 520345));
    EXPECT_FLOAT_EQ(p->Block()->SCALEO, scaleO0 * 1.25f * 0.8f);
    // Time mode: a click on the empty surface scales time by 1.5 or 2/3.
    QTest::mouseClick(scaleA, Qt::LeftButton);
    EXPECT_TRUE(plot->TimeMode());
    EXPECT_FALSE(plot->ValueMode());
    EXPECT_FALSE(scaleO->isChecked());
    const QPoint empty(box->width() - 20, 20);
    ASSERT_FALSE(plot->HitAt(empty.x(), empty.y()).series);
    ASSERT_TRUE(plot->OnSurface(empty.x(), empty.y()));
    QTest::mouseClick(box, Qt::LeftButton, {}, empty);
    EXPECT_FLOAT_EQ(plot->TimeScale(), LivePlot::kStartTimeScale * 1.5f);
    QTest::mouseClick(box, Qt::RightButton, {}, empty);
    EXPECT_FLOAT_EQ(plot->TimeScale(), LivePlot::kStartTimeScale * 1.5f * 2 / 3);
    QTest::mouseClick(scaleA, Qt::LeftButton);

    // Over a series: highlighted by a doubled width; with the left button
    // held, the hint of its value and time.
    const QPoint onT = At(t, 1.0f, 32158);
    ASSERT_EQ(plot->HitAt(onT.x(), onT.y()).series, t);
    QTest::mouseMove(box, onT);
    QMouseEvent move(QEvent::MouseMove, onT, box->mapToGlobal(onT), Qt::NoButton, {}, {});
    QApplication::sendEvent(box, &move);
    EXPECT_EQ(plot->Highlighted(), t);
    EXPECT_EQ(t->PencilCurrent()->WIDTH, 4);
    QTest::mousePress(box, Qt::LeftButton, {}, onT);
    EXPECT_EQ(plot->Hint().rfind("32158.000(00:00:0", 0), 0u) << plot->Hint();
    QTest::mouseRelease(box, Qt::LeftButton, {}, onT);
    EXPECT_TRUE(plot->Hint().empty());
    QMouseEvent away(QEvent::MouseMove, empty, box->mapToGlobal(empty), Qt::NoButton, {}, {});
    QApplication::sendEvent(box, &away);
    EXPECT_EQ(t->PencilCurrent()->WIDTH, 2);
}

TEST_F(LivePlotTest, LegendBoundsAndFit) {
    Make(GaugePlotSpec("ГОЗ"));
    Ticks(0, 60);
    plot->Paint();
    DATAFLOAT* t = plot->Series("T");
    DrawBlockFlt* b = t->Block();
    PLANSHET* s = plot->Surface();
    const double perScale = double(s->LengthOrdinat()) * s->ResolutionO();
    const double upper = b->BEGGRENO + b->SCALEO * perScale;
    // "Левая граница": the typed lower bound, the upper end where it was.
    const std::optional<QPoint> lower = Zone(t, 2);
    ASSERT_TRUE(lower);
    {
        DialogScript user({Fill({{"NUMBER", "32150"}}, "OKBtn")});
        QTest::mouseClick(box, Qt::LeftButton, {}, *lower);
        EXPECT_EQ(user.shown, std::vector<std::string>{"Левая граница"});
    }
    EXPECT_FLOAT_EQ(b->BEGGRENO, 32150);
    EXPECT_NEAR(b->BEGGRENO + b->SCALEO * perScale, upper, 0.01);
    // A right click fits the series: its codes are all 32158, so the scale is 0.1.
    const std::optional<QPoint> fit = Zone(t, 2);
    ASSERT_TRUE(fit);
    QTest::mouseClick(box, Qt::RightButton, {}, *fit);
    EXPECT_FLOAT_EQ(b->BEGGRENO, 32158);
    EXPECT_FLOAT_EQ(b->SCALEO, 0.1f);
}

TEST_F(LivePlotTest, DrawTypeWrapIsTheWindowsOwn) {
    LivePlotSpec spec = GaugePlotSpec("ГОЗ");
    spec.drawTypeWrap = 2;
    Make(spec);
    Ticks(0, 60);
    plot->Paint();
    DATAFLOAT* t = plot->Series("T");
    const std::optional<QPoint> bracket = Zone(t, 1);
    ASSERT_TRUE(bracket);
    for (int want : {4, 2, 3}) {
        QTest::mouseClick(box, Qt::RightButton, {}, *bracket);
        EXPECT_EQ(t->Block()->TYPEDRAW, want);
    }
}

}  // namespace
