// The counting characteristic's plot offscreen: its series, the rubber band
// (zoom into it, show everything, a band of no width ignored), the value
// and voltage scale modes, and the read-out and voltage pick of the pointer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "livetest/feuplot.h"

namespace {

class FeuPlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new grafon::CanvasWidget;
        box->setFixedSize(640, 400);
        scroll = new QScrollBar(Qt::Horizontal);
        scaleO = new QToolButton;
        scaleA = new QToolButton;
        for (QToolButton* b : {scaleO, scaleA}) b->setCheckable(true);
        for (QWidget* w : std::initializer_list<QWidget*>{box, scroll, scaleO, scaleA})
            layout->addWidget(w);
        window->show();
        plot = std::make_unique<FeuPlot>(box, scroll, scaleO, scaleA);
        plot->Paint();
    }
    void TearDown() override {
        plot.reset();
        window.reset();
    }
    // A plateau: counts rising from 100 at 1000 V to 1000 at 1900 V.
    void Sweep() {
        plot->StartSweep(1000, 1900);
        for (int u = 1000; u <= 1900; u += 100) plot->AddPoint(float(u), float(u - 900));
        plot->FitToData();
        plot->Paint();
    }
    DATAFLOAT* Feu() { return plot->Feu(); }
    DrawBlockFlt* Block() { return Feu()->Block(); }
    PLANSHET* Surface() { return plot->Surface(); }
    // The box point of a voltage and a count, and back.
    QPoint At(float volts, float count) {
        const POSITIONPOINT p = Surface()->ConvertAO2Abs(Feu()->Phys2PointA(volts, Surface(), 0),
                                                         Feu()->Phys2PointO(count, Surface(), 0));
        return {p.x, p.y};
    }
    float VoltsAt(QPoint p) {
        return Feu()->Point2PhysA(Surface()->ConvertAbs2AO(p.x(), p.y()).x, Surface(), 0);
    }
    float CountAt(QPoint p) {
        return Feu()->Point2PhysO(Surface()->ConvertAbs2AO(p.x(), p.y()).y, Surface(), 0);
    }
    void Move(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, p, box->mapToGlobal(p), Qt::NoButton, buttons, {});
        QApplication::sendEvent(box, &move);
    }
    void Band(QPoint from, QPoint to) {
        QTest::mousePress(box, Qt::LeftButton, {}, from);
        Move(to, Qt::LeftButton);
        QTest::mouseRelease(box, Qt::LeftButton, {}, to);
    }

    std::unique_ptr<QWidget> window;
    grafon::CanvasWidget* box = nullptr;
    QScrollBar* scroll = nullptr;
    QToolButton* scaleO = nullptr;
    QToolButton* scaleA = nullptr;
    std::unique_ptr<FeuPlot> plot;
};

TEST_F(FeuPlotTest, TheSeriesBeforeAnySweepAndAfterOne) {
    ASSERT_TRUE(Feu());
    EXPECT_EQ(Feu()->NameStr(), "FEU&PLANFEU");
    EXPECT_STREQ(Feu()->TypeIndex(), "напряжение");
    EXPECT_EQ(Feu()->PencilCurrent()->WIDTH, 1);
    EXPECT_EQ(Feu()->PencilCurrent()->COLOR, 255);
    EXPECT_EQ(Feu()->LegParam().TITLEA, " Напряжение, В");
    EXPECT_EQ(Feu()->LegParam().TYPEDRAWA, 0);
    EXPECT_EQ(Feu()->LegParam().TYPEDRAWO, 1);  // the count strip shows its range values
    EXPECT_FLOAT_EQ(plot->TimeScale(), 0.5f);
    using Points = std::vector<std::pair<float, float>>;
    EXPECT_EQ(plot->Points(), (Points{{0, 0}}));
    Sweep();
    EXPECT_EQ(plot->Points().size(), 10u);
    // The fit: 1000..1900 V over the width and 100..1000 over the height, less 5 points.
    EXPECT_FLOAT_EQ(Block()->BEGGRENA, 1000);
    EXPECT_FLOAT_EQ(Block()->BEGGRENO, 100);
    EXPECT_NEAR(plot->TimeScale() * (Surface()->LengthAbsciss() - 5) * Surface()->ResolutionA(),
                900, 0.01);
    EXPECT_NEAR(Block()->SCALEO * (Surface()->LengthOrdinat() - 5) * Surface()->ResolutionO(), 900,
                0.01);
    // The count strip shows the counts at the plot's bottom and top.
    const LEGENDFLT* legend = Feu()->LegendFlt();
    ASSERT_NE(legend, nullptr);
    EXPECT_NEAR(legend->LowerValue, 100, 0.5);
    EXPECT_GT(legend->UpperValue, 1000);
    EXPECT_LT(legend->UpperValue, 1100);
}

TEST_F(FeuPlotTest, RubberBandZoomsIntoItsRectangleAndBackLeftward) {
    Sweep();
    const float scaleA0 = plot->TimeScale(), scaleO0 = Block()->SCALEO;
    // Upper left (1200 V, 700) to lower right (1500 V, 300).
    const QPoint from = At(1200, 700), to = At(1500, 300);
    const float u0 = VoltsAt(from), u1 = VoltsAt(to);
    const float n0 = CountAt(from), n1 = CountAt(to);
    Band(from, to);
    EXPECT_TRUE(plot->Zoomed());
    plot->Paint();
    // The rectangle now fills the plot: its left edge at the abscissa's
    // start, its right one at its end, its bottom at the ordinate's start.
    const int la = Surface()->LengthAbsciss(), lo = Surface()->LengthOrdinat();
    EXPECT_NEAR(Feu()->Phys2PointA(u0, Surface(), 0), 0, 1);
    EXPECT_NEAR(Feu()->Phys2PointA(u1, Surface(), 0), la, 1);
    EXPECT_FLOAT_EQ(Block()->BEGGRENO, n1);
    EXPECT_NEAR(Feu()->Phys2PointO(n0, Surface(), 0), lo, 1);
    EXPECT_GT(scroll->value(), 0);
    // A band of no width changes nothing.
    const float zoomedA = plot->TimeScale(), zoomedO = Block()->SCALEO;
    Band(QPoint(300, 100), QPoint(300, 250));
    EXPECT_FLOAT_EQ(plot->TimeScale(), zoomedA);
    EXPECT_FLOAT_EQ(Block()->SCALEO, zoomedO);
    // Right to left: the whole characteristic again.
    Band(QPoint(400, 200), QPoint(100, 220));
    EXPECT_FALSE(plot->Zoomed());
    EXPECT_FLOAT_EQ(plot->TimeScale(), scaleA0);
    EXPECT_FLOAT_EQ(Block()->SCALEO, scaleO0);
    EXPECT_EQ(scroll->value(), 0);
    plot->Paint();
    EXPECT_NEAR(Feu()->Phys2PointA(1000, Surface(), 0), 0, 1);
}

TEST_F(FeuPlotTest, ScaleModesMultiplyByAQuarterAndBack) {
    Sweep();
    const float scaleO0 = Block()->SCALEO;
    QTest::mouseClick(scaleO, Qt::LeftButton);
    ASSERT_TRUE(plot->ValueMode());
    for (int i = 0; i < 3; ++i) {
        const QPoint on = At(1400, 500);
        ASSERT_EQ(plot->HitAt(on.x(), on.y()).series, Feu());
        QTest::mouseClick(box, Qt::LeftButton, {}, on);
    }
    EXPECT_FLOAT_EQ(Block()->SCALEO, scaleO0 * 1.953125f);
    QTest::mouseClick(box, Qt::RightButton, {}, At(1400, 500));
    EXPECT_FLOAT_EQ(Block()->SCALEO, scaleO0 * 1.953125f * 0.8f);
    // The voltage mode: anywhere on the surface.
    QTest::mouseClick(scaleA, Qt::LeftButton);
    ASSERT_TRUE(plot->TimeMode());
    const float scaleA0 = plot->TimeScale();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(500, 50));
    EXPECT_FLOAT_EQ(plot->TimeScale(), scaleA0 * 1.25f);
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(500, 50));
    EXPECT_FLOAT_EQ(plot->TimeScale(), scaleA0 * 1.25f * 0.8f);
}

TEST_F(FeuPlotTest, ReadOutAndRightClickGiveTheVoltageUnderThePointer) {
    Sweep();
    // From 1000 V, the 400th point is 1532.6 V.
    plot->SetVoltageScale(532.6f / (400 * Surface()->ResolutionA()));
    plot->Paint();
    const int x = Surface()->ConvertAO2Abs(400, 0).x;
    // Well above the curve, which would be highlighted (and its plot moved
    // by the wider pen).
    const QPoint p(x, At(1532.6f, 990).y());
    ASSERT_NEAR(VoltsAt(p), 1532.6f, 0.01f);
    QSignalSpy status(plot.get(), &FeuPlot::StatusText);
    QSignalSpy picked(plot.get(), &FeuPlot::VoltagePicked);
    Move(p);
    ASSERT_FALSE(status.isEmpty());
    // The count between 1500 V (600) and 1600 V (700).
    EXPECT_EQ(status.last().at(0).toString().toStdString(),
              "Напряжение ФЭУ=1533(В) Счёт ФЭУ=633(имп/сек)");
    QTest::mouseClick(box, Qt::RightButton, {}, p);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.last().at(0).toInt(), 1532);
    // Beyond the last point: the caption.
    plot->FitToData();
    plot->SetVoltageScale(plot->TimeScale() * 2);
    plot->Paint();
    const QPoint beyond = At(2500, 500);
    ASSERT_LT(beyond.x(), box->width());
    Move(beyond);
    EXPECT_TRUE(status.last().at(0).toString().isEmpty());
}

TEST_F(FeuPlotTest, CrossHairFollowsThePointer) {
    Sweep();
    const QPoint p = At(1250, 900);
    Move(p);
    const QImage image = box->Canvas()->Image();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(p.x(), y) & 0xFFFFFF) == 0xFF0000) ++red;
    EXPECT_GT(red, 20);
}

}  // namespace
