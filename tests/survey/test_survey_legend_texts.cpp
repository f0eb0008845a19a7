// The legends of a ВЕРОН survey window: range values, titles and tick labels
// of the plot and of the decay panel stay whole and clear of each other on
// both screen sizes. Pictures are saved under the temporary folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/support.h"
#include "common/window_layout.h"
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

// The ВЕРОН pass window at its least size: the plot's legends show every
// title (ЛМ, Диэлькометр, ГК among them) whole and clear of the range
// values, with the time labels beneath, and the decay panel its own.
TEST(SurveyLegendTexts, AtItsLeastSizeTheVeronWindowShowsEveryLegend) {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("Наименьшее", 29000000.0L));
    layout::ShowAtLeastSize(*w);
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
    plotTexts = layout::FinalTexts(plotTexts);
    decayTexts = layout::FinalTexts(decayTexts);
    testsupport::PictureOnFailure picture(w->grab(), "veron_least_size.png");

    int titles = 0;
    for (DATAFLOAT* c : PlanCurves(w->PlotPlanName())) {
        const std::string title = c->LegParam().TITLEO.value_or("");
        if (title.empty() || title.starts_with("~")) continue;
        ++titles;
        EXPECT_TRUE(layout::Printed(plotTexts, title)) << title;
    }
    EXPECT_GE(titles, 6);
    EXPECT_TRUE(layout::Printed(decayTexts, " Локатор муфт"));
    const QRegularExpression time("^ *\\d+:\\d\\d:\\d\\d:\\d\\d *$");
    int timeLabels = 0;
    for (const auto& t : plotTexts)
        timeLabels += !t.ink.isEmpty() && time.match(QString::fromStdString(t.text)).hasMatch();
    EXPECT_GE(timeLabels, 2);
    {
        SCOPED_TRACE("plot");
        ExpectTextsClear(plotTexts, w->GRAPH_BOX->rect());
    }
    {
        SCOPED_TRACE("decay");
        ExpectTextsClear(decayTexts, w->SPAD_GRAPH_BOX->rect());
    }
}

// A title keeps its curve's colour; where that colour melts into the grey
// strip (КЕБ6's cyan voltage) the title stands on black, and a dark title
// keeps the strip's grey.
TEST(SurveyLegendTexts, TitlesStandOnABackgroundTheyCanBeReadOn) {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateKeb6SurveyWindow("Перья", 29000000.0L));
    w->setWindowState(Qt::WindowNoState);
    w->resize(1366, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    for (DATAFLOAT* c : PlanCurves(w->PlotPlanName()))
        for (int i = 0; i < 100; ++i) {
            const float v = float(5 + i % 7);
            c->SetData(&v, float(i));
        }
    PLANSHETWINDOWS98HND* plot = Surface(w->PlotPlanName());
    ASSERT_TRUE(plot);
    w->Paint();
    PrintedTexts texts;
    plot->RecordTexts(&texts);
    w->Paint();
    plot->RecordTexts(nullptr);
    const QImage image = w->GRAPH_BOX->Canvas()->Image().copy();
    testsupport::PictureOnFailure picture(image, "legend_backgrounds.png");

    struct Case {
        const char* title;
        unsigned ink, background;  // 0xRRGGBB
    };
    for (const Case& c : {Case{" Напряжение, В", 0x00FFFF, 0x000000},
                          Case{" Давление, МПа", 0x000000, 0xC8C8C8}}) {
        SCOPED_TRACE(c.title);
        const auto t = std::find_if(texts.begin(), texts.end(),
                                    [&](const auto& p) { return p.text == c.title; });
        ASSERT_NE(t, texts.end());
        const QRect box = t->box.intersected(image.rect());
        ASSERT_FALSE(box.isEmpty());
        int ink = 0, background = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const unsigned p = image.pixel(x, y) & 0xFFFFFF;
                ink += p == c.ink;
                background += p == c.background;
            }
        const int area = box.width() * box.height();
        EXPECT_GT(ink, 10) << "the title in its curve's colour";
        EXPECT_GT(background, area / 2) << "on the background it can be read on";
    }
}
