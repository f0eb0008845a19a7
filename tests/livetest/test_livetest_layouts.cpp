// The live-test windows at every size: at their least size the plot keeps
// room for every legend's title beside its range values and for the time
// labels; grown to a maximized window, each row's caption stays by its
// fields; the ТЕВО-42 window's status line is its last line.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "common/support.h"
#include "common/window_layout.h"
#include "devsim/models_bytememory.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "library/printed_texts.h"
#include "link/simulated_port.h"
#include "livetest/cntrfeu.h"
#include "livetest/feuplot.h"
#include "livetest/liveplot.h"
#include "livetest/pel32.h"
#include "livetest/testtev42a.h"
#include "testdev_support.h"

namespace {

using layout::Printed;
using layout::TextsOfPaint;

// Points in every series of the plot, so that each legend has its range.
void Fill(LivePlot& plot) {
    for (const LivePlotSeriesSpec& s : plot.Spec().series) {
        if (s.name == "TIME") continue;
        for (int k = 0; k < 120; ++k)
            plot.Append(s.name, float(k) / 60, float(20000 + 37 * k + (k % 5) * 3));
    }
    for (int k = 0; k < 120; ++k) plot.Append("TIME", float(k) / 60, float(k) / 60);
}

// At the window's least size its plot shows every legend title whole, clear
// of its range values and of every other text, and the time labels.
void ExpectLegibleAtLeastSize(QWidget& window, LivePlot& plot, grafon::CanvasWidget* box,
                              const std::string& picture) {
    layout::ShowAtLeastSize(window);
    Fill(plot);
    plot.RequestRelayout();
    plot.Paint();
    const PrintedTexts texts =
        layout::FinalTexts(TextsOfPaint(plot.Surface(), [&] { plot.Paint(); }));
    testsupport::PictureOnFailure shot(window.grab(), picture);
    for (const LivePlotSeriesSpec& s : plot.Spec().series)
        if (!s.titleO.starts_with("~")) {
            EXPECT_TRUE(Printed(texts, s.titleO)) << s.titleO;
        }
    // The time labels under the plot ("00:00:02:30"), at least two.
    const QRegularExpression time("^ *\\d+:\\d\\d:\\d\\d:\\d\\d *$");
    int timeLabels = 0;
    for (const auto& t : texts)
        timeLabels += !t.ink.isEmpty() && time.match(QString::fromStdString(t.text)).hasMatch();
    EXPECT_GE(timeLabels, 2);
    ExpectTextsClear(texts, box->rect());
}

class GaugeLayout : public testdev::GaugeWindowTest {};

// The heads of the columns stand over the first row's fields, and each
// row's caption by its first field.
void ExpectCaptionsByFields(QLabel* averageHead, QLabel* referenceHead,
                            std::initializer_list<std::pair<QLabel*, QLabel*>> rows,
                            QLineEdit* firstReference) {
    constexpr int kGap = 24;
    layout::ExpectBeside(averageHead, rows.begin()->second, kGap);
    layout::ExpectBeside(referenceHead, firstReference, kGap);
    for (const auto& [caption, field] : rows) layout::ExpectBeside(caption, field, kGap);
}

// ДОНК-5: the widest plot of the window, with the locator's legend too.
TEST_F(GaugeLayout, AtItsLeastSizeThePlotReadsWhole) {
    Open("donk5-memory", "ДОНК-5");
    ExpectLegibleAtLeastSize(*window, *window->Plot(), window->RTPBOXTEST, "gauge_least_size.png");
}

// Grown, the plot takes the room and the value panel keeps its captions by
// their fields.
TEST_F(GaugeLayout, GrownThePanelKeepsItsCaptionsByTheirFields) {
    Open("keb4-memory", "КЕБ4");
    layout::Grow(*window);
    testsupport::PictureOnFailure shot(window->grab(), "gauge_grown.png");
    ExpectCaptionsByFields(window->StaticText7, window->StaticText8,
                           {{window->StaticText1, window->MIDVALT},
                            {window->StaticText2, window->MIDVALP},
                            {window->StaticText3, window->MIDVALTP}},
                           window->PHVALT);
    EXPECT_GT(window->RTPBOXTEST->width(), window->Panel1->width());
}

class MultiSensorLayout : public ::testing::Test {
  protected:
    void SetUp() override { DeleteCalibrationSeries(); }
    void TearDown() override {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    void Open() {
        port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("tevo42-live"),
                                               kLineFormat8N1);
        PortClose();
        DeviceModelName = "ТЕВО-42";
        window = std::make_unique<TRTPTEV42A>();
        window->show();
        window->TIMEPRT->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    }
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TRTPTEV42A> window;
};

TEST_F(MultiSensorLayout, AtItsLeastSizeThePlotReadsWhole) {
    Open();
    ExpectLegibleAtLeastSize(*window, *window->Plot(), window->RTPBOXTEST, "tevo42_least_size.png");
}

// It opens whole on a 1366×768 screen: the size it opens at and its least
// size leave room for a title bar and a panel of the desktop.
TEST_F(MultiSensorLayout, ItOpensWholeOnALaptopScreen) {
    Open();
    constexpr int kTitleAndPanel = 64;
    for (const QSize size : {window->size(), window->minimumSize()}) {
        EXPECT_LE(size.width(), 1366);
        EXPECT_LE(size.height() + kTitleAndPanel, 768) << size.height();
    }
}

// The status line is the window's last line, under the value panel, at
// every size; grown, the panel keeps its captions by their fields.
TEST_F(MultiSensorLayout, TheStatusLineIsAtTheBottomAndCaptionsStayByTheirFields) {
    Open();
    for (const bool grown : {false, true}) {
        SCOPED_TRACE(grown ? "grown" : "least size");
        if (grown)
            layout::Grow(*window);
        else
            layout::ShowAtLeastSize(*window);
        testsupport::PictureOnFailure shot(window->grab(), "tevo42_status.png");
        const QRect status(window->SBTESTDEV->mapTo(window.get(), QPoint()),
                           window->SBTESTDEV->size());
        const QRect panel(window->Panel1->mapTo(window.get(), QPoint()), window->Panel1->size());
        EXPECT_GE(status.top(), panel.bottom());
        EXPECT_GE(status.bottom(),
                  window->height() - 1 - window->layout()->contentsMargins().bottom());
        ExpectCaptionsByFields(window->StaticText7, window->StaticText8,
                               {{window->RowText1, window->MIDVALT},
                                {window->RowText3, window->MIDVALTP},
                                {window->RowText6, window->MIDVALMES}},
                               window->PHVALT);
        // The calibration table takes the width the panel does not need.
        if (grown) {
            EXPECT_GT(window->MEMOKLB->width(), window->Panel1->width());
        }
    }
}

// The gamma live test at its least size: the plot shows "ГК, имп" over its
// range values and the time labels.
class GammaLayout : public ::testing::Test {
  protected:
    void SetUp() override { DeleteCalibrationSeries(); }
    void TearDown() override {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TPEL32> window;
};

TEST_F(GammaLayout, AtItsLeastSizeThePlotReadsWhole) {
    port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("pel32m-memory"),
                                           kLineFormat8N1);
    PortClose();
    DeviceModelName = "ПЕЛ-32М";
    window = std::make_unique<TPEL32>();
    // As the program opens it without the photomultiplier option.
    window->FEUONOFF->hide();
    window->FEU->hide();
    window->show();
    window->TIMEPRT->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    ExpectLegibleAtLeastSize(*window, *window->Plot(), window->RTPBOXTEST, "gamma_least_size.png");
}

// The counting characteristic at its least size: both axis titles whole
// and clear of the scale values, over a plot that shows the sweep.
TEST(CountingLayout, AtItsLeastSizeThePlotReadsWhole) {
    SimulatedPort port(devsim::MakeByteMemoryModel("pel32m-memory"), kLineFormat8N1);
    TCNTRFEU window;
    layout::ShowAtLeastSize(window);
    FeuPlot& plot = *window.Plot();
    plot.StartSweep(1000, 1900);
    for (int u = 1000; u <= 1900; u += 100) plot.AddPoint(float(u), float(u - 900) * 3.5f);
    plot.FitToData(false);
    plot.Paint();
    const PrintedTexts texts =
        layout::FinalTexts(TextsOfPaint(plot.Surface(), [&] { plot.Paint(); }));
    testsupport::PictureOnFailure shot(window.grab(), "counting_least_size.png");
    for (const char* title : {" Напряжение, В", " Число импульсов"})
        EXPECT_TRUE(Printed(texts, title)) << title;
    // The values of the voltage scale, two at least.
    int values = 0;
    for (const auto& t : texts) values += !t.ink.isEmpty() && t.text.find("1") != std::string::npos;
    EXPECT_GE(values, 2);
    ExpectTextsClear(texts, window.PLANFEU->rect());
    EXPECT_GE(window.PLANFEU->width(), window.Panel1->width());
}

// Grown, the КЕБ3 live test shows its calibration table whole beside the
// plot: every line of it within the memo.
TEST_F(GaugeLayout, GrownTheCalibrationTableShowsWhole) {
    Open("keb3-memory", "КЕБ3");
    DeleteCalibrationSeries();
    for (const char* name :
         {"ТемператураДавления&KOLIBR", "Температура&KOLIBR", "Давление10.00&KOLIBR",
          "Давление20.00&KOLIBR", "Давление30.00&KOLIBR"}) {
        DATAFLOAT* d = new_DATAFLOAT(name, 16, nullptr);
        for (int k = 0; k < 5; ++k) {
            const float value = 1234.5f * float(k);
            d->SetData(&value, float(40000 + 100 * k));
        }
    }
    window->FormPaint();
    layout::Grow(*window);
    testsupport::PictureOnFailure shot(window->grab(), "gauge_table_grown.png");
    const QFontMetrics fm(window->MEMOKLB->font());
    int widest = 0;
    for (const QString& line :
         window->MEMOKLB->toPlainText().split(QRegularExpression("[\r\n\u2029]")))
        widest = std::max(widest, fm.horizontalAdvance(line));
    EXPECT_GT(widest, 400);
    EXPECT_LE(widest, window->MEMOKLB->viewport()->width());
    EXPECT_GT(window->RTPBOXTEST->width(), 420);
    DeleteCalibrationSeries();
}

}  // namespace
