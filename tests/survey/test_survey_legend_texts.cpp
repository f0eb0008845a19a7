// The legends of a ВЕРОН survey window: range values, titles and tick labels
// of the plot and of the decay panel stay whole and clear of each other on
// both screen sizes. Pictures are saved under the temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/support.h"
#include "grafon/datafloat.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatvis.h"
#include "grafon/planshetwindows98hnd.h"
#include "library/printed_texts.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

// A decay that starts far above the panel's scale and curves whose values
// sit inside theirs.
void Fill(TREALTIME_SURVEY_TOOL* w) {
    auto* coil = FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName());
    ASSERT_TRUE(coil);
    for (int r = 0; r < 50; ++r) {
        float row[27];
        for (int c = 0; c < 27; ++c) row[c] = 660958.31f / float(1 + c) - 500.0f * float(r % 3);
        coil->SetData(row, float(r));
    }
    for (DATAFLOAT* c : PlanCurves(w->PlotPlanName())) {
        if (Caption(c) == "ЛМ") continue;
        for (int i = 0; i < 100; ++i) {
            const float v = float(5 + i % 7);
            c->SetData(&v, float(i));
        }
    }
}

PLANSHETWINDOWS98HND* Surface(const std::string& plan) {
    return dynamic_cast<PLANSHETWINDOWS98HND*>(FindSurface(plan));
}

}  // namespace

TEST(SurveyLegendTexts, PlotAndDecayLegendsShowWholeOnBothScreens) {
    Root();
    // Window sizes that leave room for a title bar and a panel.
    for (const QSize size : {QSize(1366, 700), QSize(1920, 1000)}) {
        SCOPED_TRACE(size.width());
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("Легенды", 29000000.0L));
        w->setWindowState(Qt::WindowNoState);
        w->resize(size);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        Fill(w.get());
        w->Paint();

        PLANSHETWINDOWS98HND* plot = Surface(w->PlotPlanName());
        PLANSHETWINDOWS98HND* decay = Surface(w->DecayPlanName());
        ASSERT_TRUE(plot && decay);
        PrintedTexts plotTexts, decayTexts;
        plot->RecordTexts(&plotTexts);
        decay->RecordTexts(&decayTexts);
        w->Paint();
        plot->RecordTexts(nullptr);
        decay->RecordTexts(nullptr);
        testsupport::PictureOnFailure picture(
            w->grab(), "legend_window_" + std::to_string(size.width()) + ".png");

        // The titles of the plot's strips are there, whole.
        for (const char* title : {" Диэлькометр", " ГК,мкР/ч", " Локатор муфт"}) {
            const PrintedTexts& texts =
                std::string(title) == " Локатор муфт" ? decayTexts : plotTexts;
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) {
                return t.text == title;
            })) << title;
        }
        ASSERT_GT(decayTexts.size(), 4u);
        {
            SCOPED_TRACE("plot");
            ExpectTextsClear(plotTexts, w->GRAPH_BOX->rect());
        }
        {
            SCOPED_TRACE("decay");
            ExpectTextsClear(decayTexts, w->SPAD_GRAPH_BOX->rect());
        }
    }
}
