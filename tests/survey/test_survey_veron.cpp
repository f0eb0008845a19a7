// The ВЕРОН survey window: its curves, the decay panel and the column view
// that shows one coil channel over time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <cstring>
#include <memory>

#include "devlink/globals.h"
#include "grafon/datafloatdim.h"
#include "grafon/datafloatdimvis.h"
#include "grafon/datafloatvis.h"
#include "grafon/label.h"
#include "grafon/link.h"
#include "grafon/pencil.h"
#include "grafon/planshetwindows98hnd.h"
#include "survey/coilcolumn.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

std::unique_ptr<TREALTIME_SURVEY_TOOL> Shown(TREALTIME_SURVEY_TOOL* w) {
    w->setWindowState(Qt::WindowNoState);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    return std::unique_ptr<TREALTIME_SURVEY_TOOL>(w);
}

DATAFLOATDIM* CoilOf(TREALTIME_SURVEY_TOOL* w) {
    return FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName);
}

DATAFLOAT* ColumnOf(TREALTIME_SURVEY_TOOL* w) {
    return FindNamedAs<DATAFLOAT>("ЛМ&" + w->PlotPlanName);
}

// Row r holds 100 * r + channel in every channel, but channel 26 is unset.
void FillCoil(DATAFLOATDIM* coil, int rows) {
    for (int r = 0; r < rows; ++r) {
        float row[27];
        for (int c = 0; c < 27; ++c) row[c] = float(100 * r + c);
        std::memcpy(&row[26], &kUnsetWord, 4);
        coil->SetData(row, float(r));
    }
}

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float ValueOf(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A point of the decay panel over the channel coordinate a, inside its frame.
QPoint DecayPoint(TREALTIME_SURVEY_TOOL* w, float a) {
    DATAFLOATDIM* coil = CoilOf(w);
    PLANSHET* s = FindSurface(w->DecayPlanName);
    const POSITIONPOINT p = s->ConvertAO2Abs(coil->Phys2PointA(a, s, 0), 0);
    return {p.x, w->SPAD_GRAPH_BOX->height() / 2};
}

void RightClick(QWidget* box, QPoint p) {
    QMouseEvent press(QEvent::MouseButtonPress, p, box->mapToGlobal(p), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, box->mapToGlobal(p), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &release);
}

}  // namespace

struct VeronCurve {
    const char* caption;
    bool allOnly;
    uint32_t colour;
    float begO;
    float scaleO;
    const char* titleO;
};

// Captions byte for byte: Latin P, T, U, I, A, N, C and the p of "Tp";
// the titles of "Tp,C" and "T,C" start with a Cyrillic Т, the "Р" of the
// first ADC title is Cyrillic too.
const VeronCurve kVeron[] = {
    {"Время", false, 0x0000FF, -2.0f, 0.25f, "~"},
    {"P,ед.ацп", true, 0x0FF0FF, 520000.0f, 200000.0f / 15, " \xD0\xA0,ед.ацп"},
    {"Tp,ед.ацп", true, 0x077070, 45000.0f, 800.0f, " Tp,ед.ацп"},
    {"T,ед.ацп", true, 0xFFFF0F, 30000.0f, 10000.0f / 15, " T,ед.ацп"},
    {"Tp,C", true, 0x00FF0F, -30.0f, 26.0f / 15, " \xD0\xA2p,\xD0\xA1"},
    {"Nизм", true, 0x0770F0, 20000.0f, 2000.0f, " Nизм"},
    {"Nоп", true, 0x804020, 20000.0f, 2000.0f, " Nоп"},
    {"Диэлькометр,ед", true, 0x7F00FF, -1.0f, 0.08f, " Диэлькометр,ед"},
    {"ГК,ед", true, 0x776600, -1.0f, 200.0f / 15, " ГК,ед"},
    {"I,A", true, 0xFF00F0, -1.0f, 0.4f / 15, " I,A"},
    {"U,\xD0\x92", false, 0x000000, -1.0f, 4.0f / 15, " U,В"},
    {"P,МПа", false, 0x0000FF, -1.0f, 20.0f / 15, " P,МПа"},
    {"T,C", false, 0x00FF00, -30.0f, 26.0f / 15, " \xD0\xA2,\xD0\xA1"},
    {"ГК,мкР/ч", false, 0xFF0000, -1.0f, 20.0f / 15, " ГК,мкР/ч"},
    {"Диэлькометр", false, 0xFF00FF, -1.0f, 22.0f / 15, " Диэлькометр"},
    {"ЛМ", false, 0x0000FF, -200.0f, 8000.0f, " ЛМ"},
};

TEST(SurveyVeron, PresetCurvesWithAndWithoutAllOption) {
    Root();
    for (const char* options : {"", "/modbus /all"}) {
        SCOPED_TRACE(options);
        CommandLineOptions = options;
        const bool all = std::string(options).find("/all") != std::string::npos;
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("Опрос", 1200.0L));
        EXPECT_EQ(REALTIME_SURVEY_TOOL, w.get());
        EXPECT_EQ(w->Family(), SurveyFamily::Veron);
        std::vector<DATAFLOAT*> curves = PlanCurves(w->PlotPlanName);
        size_t i = 0;
        for (const VeronCurve& want : kVeron) {
            if (want.allOnly && !all) continue;
            SCOPED_TRACE(want.caption);
            ASSERT_LT(i, curves.size());
            DATAFLOAT* c = curves[i++];
            EXPECT_EQ(c->Name(), std::string(want.caption) + "&" + w->PlotPlanName);
            EXPECT_EQ(uint32_t(c->PencilCurrent()->COLOR), want.colour);
            EXPECT_EQ(c->Block()->TYPEDRAW, i == 1 ? 2 : 7);
            EXPECT_FLOAT_EQ(c->Block()->BEGGRENO, want.begO);
            EXPECT_FLOAT_EQ(c->Block()->SCALEO, want.scaleO);
            EXPECT_FLOAT_EQ(c->Block()->SCALEA, 0.02f);
            EXPECT_EQ(c->LegParam().TITLEO.value_or("<unset>"), want.titleO);
            const char* titleA = i == 1 ? " Время" : Caption(c) == "ЛМ" ? "~" : "~ ";
            EXPECT_EQ(c->LegParam().TITLEA.value_or("<unset>"), titleA);
            EXPECT_EQ(c->LegParam().TYPEDRAWA, 1);
            EXPECT_EQ(c->LegParam().TYPEDRAWO, 2);
            EXPECT_STREQ(c->TypeIndex(), "время");
        }
        EXPECT_EQ(i, curves.size());
        EXPECT_EQ(curves.size(), all ? 16u : 7u);

        DATAFLOATDIM* coil = CoilOf(w.get());
        ASSERT_NE(coil, nullptr);
        EXPECT_EQ(coil->NumbFltEl(), 27u);
        EXPECT_EQ(coil->PlanshetCurrent(), FindSurface(w->DecayPlanName));
        const DrawBlockFltDim* b = DrawBlockDimOf(coil->PencilCurrent());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->TYPEDRAW, 7);
        EXPECT_FLOAT_EQ(b->BEGGRENO, -500.0f);
        EXPECT_FLOAT_EQ(b->SCALEA, 0.2f);
        EXPECT_FLOAT_EQ(b->SCALEO, 20000.0f);
        EXPECT_EQ(b->CMAX, 0xFF0000u);
        EXPECT_EQ(ColumnOf(w.get())->Hooks.Owner[1], reinterpret_cast<uintptr_t>(coil));

        // The plan names never contain one another.
        EXPECT_EQ(w->DecayPlanName.find(w->PlotPlanName), std::string::npos);
        const std::string number =
            w->PlotPlanName.substr(std::string("Опрос(").size(),
                                   w->PlotPlanName.size() - std::string("Опрос(").size() - 1);
        EXPECT_EQ(w->DecayPlanName, "Опрос_planlm_(" + number + ")_planlm_");
        EXPECT_EQ(w->KolibrPlanName, "Опрос_kolibr_(" + number + ")");
        EXPECT_NEAR(double(w->SurveyStartMinutes), 20.0, 1e-12);
        EXPECT_EQ(w->SurveyChannel(), 0);
        EXPECT_EQ(w->ValueListEditor->rowCount(), 1);  // only the designed empty row
        EXPECT_TRUE(w->SPAD_GroupBox->isEnabled());
        EXPECT_TRUE(w->SAVE2AGL->isEnabled());
        EXPECT_TRUE(w->SAVE2DAT->isEnabled());
    }
    CommandLineOptions = "";
}

TEST(SurveyVeron, RightClickOnDecayPanelPicksTheNearestChannel) {
    Root();
    auto w = Shown(CreateVeronSurveyWindow("pickch", 0));
    FillCoil(CoilOf(w.get()), 5);
    w->Paint();
    w->PlotPlanMode = 0;
    RightClick(w->SPAD_GRAPH_BOX, DecayPoint(w.get(), 3.6f));
    EXPECT_EQ(w->SurveyChannel(), 4);
    EXPECT_EQ(w->PlotPlanMode, 0);  // the plot was redrawn with the new channel
    LINK* labels = CoilOf(w.get())->LinkCurrent();
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->NumbElements(), 2u);  // record 0 is the null one
    const LinkRecord& mark = labels->GetLabelPointer()[1];
    EXPECT_NEAR(mark.index, 3.6f, 0.05f);
    EXPECT_STREQ(static_cast<LABEL*>(mark.label)->GetText(), "4");
    DATAFLOAT* view = ColumnOf(w.get());
    const auto* v = static_cast<const float*>(view->GetData(3ul, 1));
    EXPECT_FLOAT_EQ(*v, 204.0f);  // record 3 is the row at index 2
    w->SPAD_GRAPH_BOX->Canvas()->Image().save("/tmp/veron_pick.png");
}
