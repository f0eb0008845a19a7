// Survey windows as the instrument families' presets build them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/globals.h"
#include "common/support.h"
#include "grafon/datafloatvis.h"
#include "grafon/pencil.h"
#include "survey/presets.h"
#include "survey/realtime_survey_tool.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

// Checks the windows built by the survey presets against one table of expected looks. Cases()
// holds a row per family with its factory, and two tests walk that table: one with the
// command-line options empty, for the short curve list and the form's controls, the other with
// "/all", for each curve's pen, block and legend. The options are a global, so they are set before
// a factory runs. The last two tests call factories directly, for the start time and for plan
// names among windows alive together.
struct CurveLook {
    const char* caption;
    uint32_t colour;
    float begO;
    float scaleO;
    const char* titleO;
};

// The factory returns a raw pointer that the tests take over in a unique_ptr. The caption list is
// compared whole, so its order matters as much as its content.
struct PresetCase {
    const char* family;
    std::function<TREALTIME_SURVEY_TOOL*(const std::string&)> create;
    std::vector<const char*> withoutAll;
    // Entry 0 must be the time series: the test expects TYPEDRAW 2 and the title " Время" at index
    // 0, and 7 and "~ " at the others.
    std::vector<CurveLook> withAll;  // every curve, in creation order
    float scaleA;
    int32_t typeDrawA, typeDrawO;
    int valueRows;  // rows above the empty one
    bool agl;
};

// Captions are compared byte for byte: Latin P, T, U, C, p; Cyrillic Т and
// С in the КЕБ temperatures.
const std::vector<PresetCase>& Cases() {
    // Built on the first call and shared by both tests. The lambdas give the factories one
    // signature, as the dielectric one takes no start time. In captions spelled in bytes, a hex
    // escape runs on while hex digits follow; the comma and "p" end it, but a letter from A to F
    // typed there would be swallowed.
    static const std::vector<PresetCase> cases = {
        {"ЛОФ3-С",
         [](const std::string& t) { return CreateLof3SSurveyWindow(t, 600.0L); },
         {"Время", "U,В", "P,МПа"},
         {{"Время", 0x0000FF, -2.0f, 0.25f, "~"},
          {"P,ед.ацп", 0x0000FF, -1.0f, 120000.0f, " Давление, ед.ацп"},
          {"Tp,ед.ацп", 0x00FF00, -1.0f, 500.0f, " Температура датчика давления, ед.ацп"},
          {"U,В", 0x787800, -1.0f, 0.05f, " Напряжение, В"},
          {"P,МПа", 0xFF00FF, -1.0f, 0.5f, " Давление, МПа"}},
         0.01f,
         2,
         1,
         2,
         false},
        {"ЛОФ3-Т",
         [](const std::string& t) { return CreateLof3TSurveyWindow(t, 600.0L); },
         {"Время", "U,В", "P,МПа", "T,C"},
         {{"Время", 0x0000FF, -2.0f, 0.25f, "~"},
          {"P,ед.ацп", 0x0000FF, -1.0f, 120000.0f, " Давление, ед.ацп"},
          {"Tp,ед.ацп", 0x00FF00, -1.0f, 500.0f, " Температура датчика давления, ед.ацп"},
          {"T,ед.ацп", 0xFF0000, -1.0f, 500.0f, " Температура, ед.ацп"},
          {"U,В", 0x787800, -1.0f, 0.05f, " Напряжение, В"},
          {"P,МПа", 0xFF00FF, -1.0f, 0.5f, " Давление, МПа"},
          {"T,C", 0xFF0000, -1.0f, 0.5f, " Температура, С"}},
         0.01f,
         2,
         1,
         2,
         false},
        {"ДИЭЛЬКОМЕТР",
         [](const std::string& t) { return CreateDielectricSurveyWindow(t); },
         {"Время", "Показания_прибора"},
         {{"Время", 0x0000FF, -2.0f, 0.25f, "~"},
          {"Счётчик_опорный", 0x0000FF, -2.0f, 0.25f, " Счётчик_опорный"},
          {"Счётчик_измерительный", 0x00FF00, -2.0f, 0.25f, " Счётчик_измерительный"},
          {"Показания_прибора", 0xFF0000, -2.0f, 0.25f, " Показания_прибора"}},
         1.0f,
         1,
         1,
         1,
         false},
        {"КЕБ6",
         [](const std::string& t) { return CreateKeb6SurveyWindow(t, 600.0L); },
         {"Время", "U,В", "P,МПа", "\xD0\xA2,\xD0\xA1"},
         {{"Время", 0x0000FF, -2.0f, 0.25f, "~"},
          {"P,ед.ацп", 0x787800, -1.0f, 120000.0f, " Давление, ед.ацп"},
          {"Tp,ед.ацп", 0x00FF00, -1.0f, 500.0f, " Температура датчика давления, ед.ацп"},
          {"T,ед.ацп", 0xFF0000, -1.0f, 500.0f, " Температура, ед.ацп"},
          {"\xD0\xA2p,\xD0\xA1", 0xFF00FF, -1.0f, 0.5f, " Температура датчика давления, С"},
          {"U,В", 0xFFFF00, -1.0f, 0.05f, " Напряжение, В"},
          {"P,МПа", 0x000000, -1.0f, 0.5f, " Давление, МПа"},
          {"\xD0\xA2,\xD0\xA1", 0x0F00F0, -1.0f, 0.5f, " Температура, С"}},
         0.01f,
         1,
         2,
         1,
         true},
        {"КЕБ7",
         [](const std::string& t) { return CreateKeb7SurveyWindow(t, 600.0L); },
         {"Время", "U,В", "P,МПа", "\xD0\xA2,\xD0\xA1", "ЛМ"},
         {{"Время", 0x0000FF, -2.0f, 0.25f, "~"},
          {"P,ед.ацп", 0x787800, -1.0f, 120000.0f, " Давление, ед.ацп"},
          {"Tp,ед.ацп", 0x00FF00, -1.0f, 500.0f, " Температура датчика давления, ед.ацп"},
          {"T,ед.ацп", 0xFF0000, -1.0f, 500.0f, " Температура, ед.ацп"},
          {"\xD0\xA2p,\xD0\xA1", 0xFF00FF, -1.0f, 0.5f, " Температура датчика давления, С"},
          {"U,В", 0xFFFF00, -1.0f, 0.05f, " Напряжение, В"},
          {"P,МПа", 0x000000, -1.0f, 0.5f, " Давление, МПа"},
          {"\xD0\xA2,\xD0\xA1", 0x0F00F0, -1.0f, 0.5f, " Температура, С"},
          {"ЛМ", 0x0F00F0, -1.0f, 0.5f, " ЛМ"}},
         0.01f,
         1,
         2,
         1,
         true},
    };
    return cases;
}

// Keeps the order of PlanCurves, so a comparison fails on a swapped or repeated curve as well as
// on a missing one.
std::vector<std::string> Captions(const std::string& plan) {
    std::vector<std::string> out;
    for (DATAFLOAT* c : PlanCurves(plan)) out.push_back(Caption(c));
    return out;
}

}  // namespace

TEST(SurveyPresets, ChannelsWithoutAllOption) {
    Root();
    testsupport::Restore options(CommandLineOptions, "");
    for (const PresetCase& pc : Cases()) {
        SCOPED_TRACE(pc.family);
        // The window is destroyed at the end of each pass, before the next family's is built.
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(pc.create("Опрос прибора в реальном времени"));
        EXPECT_EQ(REALTIME_SURVEY_TOOL, w.get());
        // Copied into strings so that the comparison is by content; const char* elements would
        // compare addresses.
        std::vector<std::string> expected(pc.withoutAll.begin(), pc.withoutAll.end());
        EXPECT_EQ(Captions(w->PlotPlanName()), expected);
        // For ЛОФ3-С, valueRows 2 means three rows in all, with "Номер прибора" at row 1 and the
        // empty one at row 2.
        EXPECT_EQ(w->ValueListEditor->rowCount(), pc.valueRows + 1);
        EXPECT_EQ(w->ValueListEditor->item(pc.valueRows - 1, 0)->text(), "Номер прибора");
        EXPECT_EQ(w->SAVE2AGL->isEnabled(), pc.agl);
        EXPECT_FALSE(w->SPAD_GroupBox->isEnabled());
    }
}

TEST(SurveyPresets, EveryCurveWithAllOption) {
    Root();
    // "/all" stands second here, so it has to be recognised behind another option too.
    testsupport::Restore options(CommandLineOptions, "/modbus /all");
    for (const PresetCase& pc : Cases()) {
        SCOPED_TRACE(pc.family);
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(pc.create("Опрос прибора в реальном времени"));
        std::vector<DATAFLOAT*> curves = PlanCurves(w->PlotPlanName());
        // Must stop the test: the loop indexes withAll by curve number, and an extra curve would
        // read past its end.
        ASSERT_EQ(curves.size(), pc.withAll.size());
        for (size_t i = 0; i < curves.size(); ++i) {
            const CurveLook& want = pc.withAll[i];
            DATAFLOAT* c = curves[i];
            SCOPED_TRACE(want.caption);
            // With a plan named X, the curve "U,В" is "U,В&X" and its pen "PenU,В&X".
            EXPECT_EQ(c->Name(), std::string(want.caption) + "&" + w->PlotPlanName());
            ASSERT_NE(c->PencilCurrent(), nullptr);
            EXPECT_EQ(c->PencilCurrent()->Name(), std::string("Pen") + c->Name());
            EXPECT_EQ(uint32_t(c->PencilCurrent()->COLOR), want.colour);
            EXPECT_EQ(c->PencilCurrent()->WIDTH, 2);
            ASSERT_NE(c->Block(), nullptr);
            EXPECT_EQ(c->Block()->TYPEDRAW, i == 0 ? 2 : 7);
            EXPECT_FLOAT_EQ(c->Block()->BEGGRENO, want.begO);
            EXPECT_FLOAT_EQ(c->Block()->SCALEO, want.scaleO);
            EXPECT_FLOAT_EQ(c->Block()->SCALEA, pc.scaleA);
            EXPECT_FLOAT_EQ(c->Block()->BEGGRENA, 0.0f);
            // A title never set shows up as "<unset>" in the failure, where reading the empty
            // optional would be undefined.
            EXPECT_EQ(c->LegParam().TITLEO.value_or("<unset>"), want.titleO);
            EXPECT_EQ(c->LegParam().TITLEA.value_or("<unset>"), i == 0 ? " Время" : "~ ");
            EXPECT_EQ(c->LegParam().TYPEDRAWA, pc.typeDrawA);
            EXPECT_EQ(c->LegParam().TYPEDRAWO, pc.typeDrawO);
            EXPECT_FLOAT_EQ(c->LegParam().DELTAB, 25.0f);
            EXPECT_EQ(c->LegParam().BGCOLORO, 0xC8C8C8);
            EXPECT_EQ(c->PlanshetCurrent(), FindSurface(w->PlotPlanName()));
        }
    }
}

TEST(SurveyPresets, StartTimeBecomesMinutes) {
    Root();
    std::unique_ptr<TREALTIME_SURVEY_TOOL> lof(CreateLof3SSurveyWindow("t", 1200.0L));
    // The factory takes seconds: 1200 / 60 = 20 minutes.
    EXPECT_NEAR(double(lof->SurveyStartMinutes()), 20.0, 1e-12);
    EXPECT_EQ(lof->windowTitle(), "t");
    std::unique_ptr<TREALTIME_SURVEY_TOOL> diel(CreateDielectricSurveyWindow("t"));
    EXPECT_EQ(diel->SurveyStartMinutes(), 0.0L);
}

// Windows of different presets with the same title must never share a plan
// name, or find each other's curves by substring.
TEST(SurveyPresets, PlanNamesOfLiveWindowsAreDistinct) {
    Root();
    // All the windows stay alive until the end, since the names must differ among windows open at
    // once.
    std::vector<std::unique_ptr<TREALTIME_SURVEY_TOOL>> windows;
    // Even passes build ЛОФ3-С and odd ones КЕБ6, six of each. Twelve also covers names ending in
    // a counter, where one ending in 1 would be found inside one ending in 11.
    for (int i = 0; i < 12; ++i) {
        windows.emplace_back(i % 2 ? CreateKeb6SurveyWindow("A", 0)
                                   : CreateLof3SSurveyWindow("A", 0));
    }
    // Both orders of each pair are checked, 12 * 11 = 132 searches, because a shorter name may lie
    // inside a longer one but not the reverse.
    for (size_t i = 0; i < windows.size(); ++i) {
        for (size_t j = 0; j < windows.size(); ++j) {
            if (i != j) {
                EXPECT_EQ(windows[j]->PlotPlanName().find(windows[i]->PlotPlanName()),
                          std::string::npos)
                    << windows[i]->PlotPlanName() << " in " << windows[j]->PlotPlanName();
            }
        }
    }
    // Everything after the first '&' must be the window's own plan name. Without an '&', find
    // gives npos, npos + 1 wraps to 0, and the whole curve name is compared.
    for (auto& w : windows)
        for (DATAFLOAT* c : PlanCurves(w->PlotPlanName()))
            EXPECT_EQ(std::string(c->Name()).substr(std::string(c->Name()).find('&') + 1),
                      w->PlotPlanName());
}
