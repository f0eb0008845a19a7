// The survey windows of every instrument at their least size: the plot
// shows each curve's title whole and clear of the range values, with the
// time labels beneath, and every parameter row of the list is in sight or
// within reach of its scroll bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <memory>
#include <string>

#include "base/globals.h"
#include "common/support.h"
#include "common/window_layout.h"
#include "grafon/canvaswidget.h"
#include "grafon/datafloat.h"
#include "grafon/legendflt.h"
#include "grafon/planshetwindows98hnd.h"
#include "library/printed_texts.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

void Fill(TREALTIME_SURVEY_TOOL& w) {
    for (DATAFLOAT* c : PlanCurves(w.PlotPlanName()))
        for (int i = 0; i < 100; ++i) {
            const float v = float(5 + i % 7);
            c->SetData(&v, float(i));
        }
}

TEST(SurveyWindowSizes, AtItsLeastSizeEveryTitleAndRowCanBeRead) {
    Root();
    const struct {
        const char* name;
        TREALTIME_SURVEY_TOOL* (*make)(const std::string&, long double);
    } windows[] = {
        {"ЛОФ3-С", CreateLof3SSurveyWindow},
        {"ЛОФ3-Т", CreateLof3TSurveyWindow},
        {"КЕБ6", CreateKeb6SurveyWindow},
        {"КЕБ7", CreateKeb7SurveyWindow},
    };
    testsupport::Restore<std::string> options(CommandLineOptions);
    for (const auto& c : windows)
        for (const char* option : {"", "/all"}) {
            SCOPED_TRACE(std::string(c.name) + ' ' + option);
            CommandLineOptions = option;
            std::unique_ptr<TREALTIME_SURVEY_TOOL> w(c.make("Наименьшее", 29000000.0L));
            // As a live survey opens without the calibration commands.
            for (QWidget* hidden :
                 {static_cast<QWidget*>(w->CalibrArray), static_cast<QWidget*>(w->CALIBRPROG),
                  static_cast<QWidget*>(w->CALIBRREAD), static_cast<QWidget*>(w->AddDepthAction),
                  static_cast<QWidget*>(w->LinkDepthAction)})
                hidden->hide();
            layout::ShowAtLeastSize(*w);
            Fill(*w);
            w->Paint();
            auto* plot = dynamic_cast<PLANSHETWINDOWS98HND*>(FindSurface(w->PlotPlanName()));
            ASSERT_TRUE(plot);
            PrintedTexts texts = layout::TextsOfPaint(plot, [&] { w->Paint(); });
            texts = layout::FinalTexts(texts);
            testsupport::PictureOnFailure picture(w->grab(), std::string("survey_least_") + c.name +
                                                                 (*option ? "_all" : "") + ".png");
            int titles = 0;
            for (DATAFLOAT* curve : PlanCurves(w->PlotPlanName())) {
                const std::string title = curve->LegParam().TITLEO.value_or("");
                if (title.empty() || title.starts_with("~")) continue;
                ++titles;
                EXPECT_TRUE(layout::Printed(texts, title)) << title;
            }
            EXPECT_GE(titles, 2);
            EXPECT_GE(layout::TimeLabels(texts), 2);
            ExpectTextsClear(texts, w->GRAPH_BOX->rect());
            // The last row of the list is in sight, or the list scrolls to it.
            QTableWidget* list = w->ValueListEditor;
            ASSERT_GT(list->rowCount(), 0);
            const int last = list->rowCount() - 1;
            const bool inSight = list->rowViewportPosition(last) + list->rowHeight(last) <=
                                 list->viewport()->height();
            const bool reachable =
                list->verticalScrollBar()->isVisible() && list->verticalScrollBar()->maximum() > 0;
            EXPECT_TRUE(inSight || reachable)
                << list->rowCount() << " rows in " << list->viewport()->height();
        }
}

}  // namespace
