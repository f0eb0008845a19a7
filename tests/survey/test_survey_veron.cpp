// The ВЕРОН survey window: its curves, the decay panel and the column view
// that shows one coil channel over time.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/globals.h"
#include "base/userio.h"
#include "common/support.h"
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
    return FindNamedAs<DATAFLOATDIM>("ЛМкатушка&" + w->DecayPlanName());
}

DATAFLOAT* ColumnOf(TREALTIME_SURVEY_TOOL* w) {
    return FindNamedAs<DATAFLOAT>("ЛМ&" + w->PlotPlanName());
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

// A point of the decay panel over the channel coordinate a, inside its frame.
QPoint DecayPoint(TREALTIME_SURVEY_TOOL* w, float a) {
    DATAFLOATDIM* coil = CoilOf(w);
    PLANSHET* s = FindSurface(w->DecayPlanName());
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
    testsupport::Restore<std::string> keepOptions(CommandLineOptions);
    for (const char* options : {"", "/modbus /all"}) {
        SCOPED_TRACE(options);
        CommandLineOptions = options;
        const bool all = std::string(options).find("/all") != std::string::npos;
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("Опрос", 1200.0L));
        EXPECT_EQ(REALTIME_SURVEY_TOOL, w.get());
        EXPECT_EQ(w->Family(), SurveyFamily::Veron);
        std::vector<DATAFLOAT*> curves = PlanCurves(w->PlotPlanName());
        size_t i = 0;
        for (const VeronCurve& want : kVeron) {
            if (want.allOnly && !all) continue;
            SCOPED_TRACE(want.caption);
            ASSERT_LT(i, curves.size());
            DATAFLOAT* c = curves[i++];
            EXPECT_EQ(c->Name(), std::string(want.caption) + "&" + w->PlotPlanName());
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
        EXPECT_EQ(coil->PlanshetCurrent(), FindSurface(w->DecayPlanName()));
        const DrawBlockFltDim* b = DrawBlockDimOf(coil->PencilCurrent());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->TYPEDRAW, 7);
        EXPECT_FLOAT_EQ(b->BEGGRENO, -500.0f);
        EXPECT_FLOAT_EQ(b->SCALEA, 0.2f);
        EXPECT_FLOAT_EQ(b->SCALEO, 20000.0f);
        EXPECT_EQ(b->CMAX, 0xFF0000u);
        EXPECT_EQ(ColumnOf(w.get())->Hooks.Owner[1], reinterpret_cast<uintptr_t>(coil));

        // The plan names never contain one another.
        EXPECT_EQ(w->DecayPlanName().find(w->PlotPlanName()), std::string::npos);
        const std::string number =
            w->PlotPlanName().substr(std::string("Опрос(").size(),
                                     w->PlotPlanName().size() - std::string("Опрос(").size() - 1);
        EXPECT_EQ(w->DecayPlanName(), "Опрос_planlm_(" + number + ")_planlm_");
        EXPECT_EQ(w->KolibrPlanName(), "Опрос_kolibr_(" + number + ")");
        EXPECT_NEAR(double(w->SurveyStartMinutes()), 20.0, 1e-12);
        EXPECT_EQ(w->SurveyChannel(), 0);
        EXPECT_EQ(w->ValueListEditor->rowCount(), 1);  // only the designed empty row
        EXPECT_TRUE(w->SPAD_GroupBox->isEnabled());
        EXPECT_TRUE(w->SAVE2AGL->isEnabled());
        EXPECT_TRUE(w->SAVE2DAT->isEnabled());
    }
}

TEST(SurveyVeron, RightClickOnDecayPanelPicksTheNearestChannel) {
    Root();
    auto w = Shown(CreateVeronSurveyWindow("pickch", 0));
    FillCoil(CoilOf(w.get()), 5);
    w->Paint();
    w->Plot().SetMode(0);
    RightClick(w->SPAD_GRAPH_BOX, DecayPoint(w.get(), 3.6f));
    EXPECT_EQ(w->SurveyChannel(), 4);
    EXPECT_EQ(w->Plot().Mode(), 0);  // the plot was redrawn with the new channel
    LINK* labels = CoilOf(w.get())->LinkCurrent();
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->NumbElements(), 2u);  // record 0 is the null one
    const LinkRecord& mark = labels->GetLabelPointer()[1];
    EXPECT_NEAR(mark.index, 3.6f, 0.05f);
    EXPECT_STREQ(static_cast<LABEL*>(mark.label)->GetText(), "4");
    DATAFLOAT* view = ColumnOf(w.get());
    const auto* v = static_cast<const float*>(view->GetData(3ul, 1));
    EXPECT_FLOAT_EQ(*v, 204.0f);  // record 3 is the row at index 2
    testsupport::PictureOnFailure picture(w->SPAD_GRAPH_BOX->Canvas()->Image(), "veron_pick.png");
}

// The column view answers as the coil series does, with channel values.
TEST(SurveyVeron, ColumnViewShowsTheChosenChannel) {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("column", 0));
    DATAFLOATDIM* coil = CoilOf(w.get());
    DATAFLOAT* view = ColumnOf(w.get());
    DATA* v = view;

    // Without a row besides the null one nothing is set.
    EXPECT_EQ(ChannelGetIndexOf(v, 0.0f), kUnsetWord);
    EXPECT_EQ(Bits(ChannelMaxValue(v)), kUnsetWord);
    EXPECT_EQ(Bits(ChannelMinIndex(v)), kUnsetWord);

    FillCoil(coil, 6);
    EXPECT_EQ(view->NumbElements(), coil->NumbElements());
    EXPECT_EQ(ChannelGetIndexOf(v, 2.5f), coil->GetIndex(2.5f, 1));
    EXPECT_FLOAT_EQ(ChannelMinIndex(v), 0.0f);
    EXPECT_FLOAT_EQ(ChannelMaxIndex(v), 5.0f);
    EXPECT_EQ(Bits(ChannelGetIndex(v, coil->NumbElements())), kUnsetWord);

    struct Case {
        int channel;
        int shown;  // the channel the window keeps
        float min, max;
    };
    const Case cases[] = {
        {4, 4, 4.0f, 504.0f},         {0, 0, 0.0f, 500.0f},
        {-1, 0, 0.0f, 500.0f},        // never wraps to a channel past the row
        {26, 26, 3.4e38f, -3.4e38f},  // a column without set values
        {300, 26, 3.4e38f, -3.4e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        w->SetSurveyChannel(c.channel);
        EXPECT_EQ(w->SurveyChannel(), c.shown);
        EXPECT_EQ(CoilColumnChannel(v), c.shown);
        EXPECT_FLOAT_EQ(*static_cast<const float*>(view->MinValue()), c.min);
        EXPECT_FLOAT_EQ(*static_cast<const float*>(view->MaxValue()), c.max);
        for (unsigned long i = 1; i < coil->NumbElements(); ++i) {
            const uint32_t want = c.shown == 26 ? kUnsetWord : Bits(float(100 * (i - 1) + c.shown));
            EXPECT_EQ(ChannelGetData(v, i), want);
            EXPECT_EQ(*static_cast<const uint32_t*>(view->GetData(i, 1)), want);
            EXPECT_EQ(ChannelGetDataAt(v, float(i - 1)), want);
            EXPECT_FLOAT_EQ(view->GetIndex(i, 1), float(i - 1));
        }
        EXPECT_EQ(ChannelGetData(v, coil->NumbElements()), kUnsetWord);
    }

    // Each window keeps its own channel.
    std::unique_ptr<TREALTIME_SURVEY_TOOL> other(CreateVeronSurveyWindow("column", 0));
    w->SetSurveyChannel(7);
    other->SetSurveyChannel(2);
    EXPECT_EQ(CoilColumnChannel(v), 7);
    EXPECT_EQ(CoilColumnChannel(ColumnOf(other.get())), 2);
}

// The decay panel belongs to the window: choosing another device type in the
// main window later does not change what a ВЕРОН window shows or does.
TEST(SurveyVeron, KeepsItsDecayPanelAfterAnotherDeviceIsChosen) {
    Root();
    DeviceModelName = "ВЕРОН";
    auto w = Shown(CreateVeronSurveyWindow("family", 0));
    FillCoil(CoilOf(w.get()), 100);
    DeviceModelName = "КЕБ6";

    w->ManualClick();
    const QImage& decay = w->SPAD_GRAPH_BOX->Canvas()->Image();
    testsupport::PictureOnFailure picture(decay, "veron_decay_after_model_change.png");
    EXPECT_EQ(w->Decay().Painted(), 1);
    EXPECT_GT(CountColour(decay, 0xFF0000), 100);  // the coil rows, red pen

    // The list is filled from the newest row and picks its channel.
    w->AUTOSCRL->setChecked(true);
    w->ShowCoilDecayAtCursor();
    EXPECT_EQ(w->ShownDecayRow(), 100);
    ASSERT_EQ(w->SPAD_ValueListEditor->rowCount(), 27);
    EXPECT_EQ(w->SPAD_ValueListEditor->item(5, 1)->text(), "9905");
    EXPECT_EQ(w->SPAD_ValueListEditor->item(26, 1)->text(), "");  // unset
    w->SPAD_ValueListEditor->setCurrentCell(26, 0);
    w->SPAD_ValueListEditorClick();
    EXPECT_EQ(w->SurveyChannel(), 26);
    w->SPAD_ValueListEditor->setCurrentCell(0, 0);
    w->SPAD_ValueListEditorClick();
    EXPECT_EQ(w->SurveyChannel(), 0);
    DeviceModelName = "";
}

// "АМ" on a read-out pass (no live poll) fits the whole pass to the window:
// the index from the pass's start over its span, the values to the curve.
TEST(SurveyVeron, FitToWindowShowsAReadOutPassWhole) {
    Root();
    DeviceModelName = "ВЕРОН";
    auto w = Shown(CreateVeronSurveyWindow("pass", 0));
    std::vector<DATAFLOAT*> filled;
    for (DATAFLOAT* c : PlanCurves(w->PlotPlanName())) {
        if (c == ColumnOf(w.get()) || std::string(c->TypeObj()) != "DATAFLOAT") continue;
        for (int k = 0; k <= 224; ++k) {
            const float v = 50.0f + float(k % 7);
            c->SetData(&v, 30.0f + float(k) / 60.0f);  // 3 min 44 s from minute 30
        }
        filled.push_back(c);
    }
    ASSERT_FALSE(filled.empty());
    w->ManualClick();
    for (DATAFLOAT* c : filled) {
        SCOPED_TRACE(c->NameStr());
        PLANSHET* s = c->PlanshetCurrent();
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(c->Block()->BEGGRENA, 30.0f);
        const double span = double(c->Block()->SCALEA) * s->LengthAbsciss() * s->ResolutionA();
        EXPECT_NEAR(span, 224.0 / 60.0, 0.01 * 224.0 / 60.0);
        EXPECT_LE(c->Block()->BEGGRENO, 50.0f);
    }
    DeviceModelName = "";
}

// With "Авто" off the list follows the plot's cursor time.
TEST(SurveyVeron, DecayListFollowsTheCursorTime) {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(CreateVeronSurveyWindow("cursor", 0));
    FillCoil(CoilOf(w.get()), 200);
    w->AUTOSCRL->setChecked(false);
    w->ValueListEditor->insertRow(0);
    w->ValueListEditor->setItem(0, 0, new QTableWidgetItem("Время записи"));
    w->ValueListEditor->setItem(0, 1, new QTableWidgetItem("0 01:30:00"));
    w->ShowCoilDecayAtCursor();
    EXPECT_EQ(w->ShownDecayRow(), 91);  // the row at index 90 minutes
    EXPECT_EQ(w->SPAD_ValueListEditor->item(3, 1)->text(), "9003");
    w->AUTOSCRL->setChecked(true);
    w->ShowCoilDecayAtCursor();
    EXPECT_EQ(w->ShownDecayRow(), 200);

    // A window of another family lists nothing.
    std::unique_ptr<TREALTIME_SURVEY_TOOL> keb(CreateKeb7SurveyWindow("cursor", 0));
    keb->ShowCoilDecayAtCursor();
    EXPECT_EQ(keb->SPAD_ValueListEditor->rowCount(), 0);
}

// The legend of the coil series answers the pointer like the plot's legends:
// a left click on its title strip asks for a colour and recolours the series.
TEST(SurveyVeron, LegendTitleClickRecoloursTheCoilSeries) {
    Root();
    auto w = Shown(CreateVeronSurveyWindow("legend", 0));
    FillCoil(CoilOf(w.get()), 5);
    w->Paint();
    // Find a point on the title strip of the legend, left of the frame.
    QPoint title(-1, -1);
    for (int x = 0; x < 40 && title.x() < 0; x += 2)
        for (int y = 0; y < w->SPAD_GRAPH_BOX->height() && title.x() < 0; y += 2) {
            HitQuery q;
            q.kind = 1;
            q.x = x;
            q.y = y;
            const std::vector<PickEntry> picks = PickPlanObject(w->DecayPlanName(), true, q);
            if (!picks.empty() && picks[0].kind == kPickDimLegend && picks[0].part == 1)
                title = QPoint(x, y);
        }
    ASSERT_GE(title.x(), 0);
    const auto saved = Io().pickColor;
    Io().pickColor = [](QWidget*, uint32_t) { return std::optional<uint32_t>(0x00FF00); };
    w->SPAD_GRAPH_BOXMouseDown(Qt::LeftButton, Qt::NoModifier, title.x(), title.y());
    Io().pickColor = saved;
    EXPECT_EQ(CoilOf(w.get())->PencilCurrent()->COLOR, 0x00FF00);
}
