// labels: thread
// links: orvik_mainwindow
// Preparing the tool for a new run from a live survey, and the live survey as
// the main window's "Прибор" runs it; both ask before unsaved samples go.

#include <gtest/gtest.h>

#include <QStatusBar>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/clearmemoryyesno.h"
#include "base/globals.h"
#include "base/toolsetupwindows.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_live.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "mainwindow/deviceactions.h"
#include "mainwindow/zultmain.h"
#include "survey/livesurvey.h"
#include "survey/preparetool.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveysession.h"
#include "survey_support.h"

using namespace surveytest;

namespace {

std::string StatusLog(devsim::Simulator& sim) {
    return sim.WithModel([](devsim::Model& m) {
        std::string out;
        for (const devsim::StatusAccess& a : static_cast<devsim::LiveModel&>(m).statusLog)
            out += (out.empty() ? "" : " ") + std::string(1, a.kind) + std::to_string(a.value);
        return out;
    });
}

class PrepareTool : public ::testing::Test {
  protected:
    void SetUp() override {
        Root();
        cd_ = std::make_unique<testsupport::ChangeDir>(dir_.path());
        main_ = std::make_unique<TZULTMAIN>();
        SetupWindows().pollingPeriod = [this] { setups.push_back("period"); };
        SetupWindows().schedule = [this] { setups.push_back("schedule"); };
    }
    void TearDown() override {
        ResetSetupWindows();
        DeviceModelName.clear();
        main_.reset();
        PortClose();
    }
    // A live survey of the model, polling until its first sample.
    std::unique_ptr<TREALTIME_SURVEY_TOOL> Polling(SurveyFamily family) {
        std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(family));
        w->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() > 0; }, 4000));
        return w;
    }
    std::string Status() const { return main_->SBMAIN->currentMessage().toStdString(); }

    std::vector<std::string> setups;

  private:
    testsupport::RestoreWorkFolders folders_;
    testsupport::Restore<std::chrono::milliseconds> ready_{ToolReadyBound};
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChangeDir> cd_;
    std::unique_ptr<TZULTMAIN> main_;
};

struct ClearCase {
    const char* device;
    const char* model;
    SurveyFamily family;
    bool yes;
    uint8_t statusAfterClear;
    const char* status;       // the main window's status line afterwards
    const char* setupWindow;  // "" for none
    bool enter = false;       // Enter on "Очистка памяти" instead of a button
};

class PrepareToolCases : public PrepareTool, public ::testing::WithParamInterface<ClearCase> {};

// The poll thread is stopped before anything is sent; the clear waits out
// the busy bits before and after its command, the final status decides, and
// the model's set-up window follows whatever the answer.
TEST_P(PrepareToolCases, ClearsThroughTheCommandRegister) {
    const ClearCase& c = GetParam();
    DeviceModelName = c.device;
    auto model = devsim::MakeLiveModel(c.model);
    model->statusAfterClear = c.statusAfterClear;
    SimulatedPort port(std::move(model));
    auto w = Polling(c.family);
    {
        // ВЕРОН's own measurements use the same register: they are kept out
        // of the log by holding the thread idle until the button stops it.
        SurveyPauseScope quiet;
        port.sim().WithModel([](devsim::Model& m) {
            auto& live = static_cast<devsim::LiveModel&>(m);
            live.statusLog.clear();
            live.busyReads = 2;  // busy (0x04) for two reads before the command
            live.busyBits = 0x04;
        });
        DialogScript user(
            {c.enter ? DialogScript::Step(PressEnter) : Press(c.yes ? "OKBtn" : "CancelBtn")},
            {true});
        w->PREPARE_TOOLClick();
        EXPECT_EQ(user.shown, std::vector<std::string>{"Очистка памяти"});
        ASSERT_EQ(user.questions.size(), 1u);
        EXPECT_EQ(user.questions[0].rfind("Предупреждение: Данные опроса не сохранены", 0), 0u)
            << "the samples are asked about before the survey ends: " << user.questions[0];
    }
    EXPECT_FALSE(w->PollSession()->Running());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(PlanCurves(w->PlotPlanName()).empty()) << "the window was closed";
    if (c.yes)
        EXPECT_EQ(StatusLog(port.sim()), "R4 R4 R0 W1 R1 R1 R" +
                                             std::to_string(c.statusAfterClear) + " R" +
                                             std::to_string(c.statusAfterClear));
    else
        EXPECT_EQ(StatusLog(port.sim()), "") << "nothing is sent after \"Нет\"";
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(setups, c.setupWindow[0] ? std::vector<std::string>{c.setupWindow}
                                       : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Answers, PrepareToolCases,
                         ::testing::Values(ClearCase{"КЕБ6", "keb6-live", SurveyFamily::Keb6, true,
                                                     0x00, "Память очищена", "schedule"},
                                           ClearCase{"ЛОФ3-Т", "lof3t-live", SurveyFamily::Lof3T,
                                                     true, 0x08, "Ошибка очистки памяти", "period"},
                                           ClearCase{"ЛОФ3-С", "lof3s-live", SurveyFamily::Lof3S,
                                                     false, 0x00, kMemoryNotCleared, "period"},
                                           ClearCase{"ВЕРОН", "veron-live", SurveyFamily::Veron,
                                                     true, 0x00, "Память очищена", ""},
                                           ClearCase{"КЕБ7", "keb7-live", SurveyFamily::Keb7, false,
                                                     0x00, kMemoryNotCleared, "schedule", true}));

// "Нет" to the question about unsaved samples leaves the survey as it was:
// still shown and polling, nothing sent, no set-up window; the window closes
// later as usual.
TEST_F(PrepareTool, NoToUnsavedSamplesKeepsTheSurvey) {
    DeviceModelName = "КЕБ6";
    SimulatedPort port(devsim::MakeLiveModel("keb6-live"));
    auto w = Polling(SurveyFamily::Keb6);
    port.sim().ClearReceived();
    {
        DialogScript user({}, {false});
        w->PREPARE_TOOLClick();
        EXPECT_EQ(user.questions.size(), 1u);
        EXPECT_TRUE(user.shown.empty()) << user.shown.front();
    }
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->PollSession()->Running());
    EXPECT_EQ(SurveyStop.load(), 0);
    const size_t applied = w->PollSession()->SamplesApplied();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() > applied; }, 4000))
        << "the survey goes on";
    EXPECT_TRUE(setups.empty());
    EXPECT_EQ(Status(), "");
    {
        DialogScript user({}, {true});
        w->close();
    }
    EXPECT_FALSE(w->PollSession()->Running());
    EXPECT_TRUE(PlanCurves(w->PlotPlanName()).empty());
}

// An instrument that never becomes ready is given up after the bound, and
// the user is told.
TEST_F(PrepareTool, BusyInstrumentIsGivenUp) {
    DeviceModelName = "КЕБ7";
    SimulatedPort port(devsim::MakeLiveModel("keb7-live"));
    auto w = Polling(SurveyFamily::Keb7);
    port.sim().WithModel(
        [](devsim::Model& m) { static_cast<devsim::LiveModel&>(m).stuckBusy = true; });
    ToolReadyBound = std::chrono::milliseconds(300);
    {
        DialogScript user({Press("OKBtn")}, {true});
        // Given up, not waited for: slack for a busy (or sanitized) machine.
        EXPECT_LT(ElapsedMs([&] { w->PREPARE_TOOLClick(); }), 15000);
        EXPECT_EQ(user.messages, std::vector<std::string>{"Прибор не готов: память не очищена"});
    }
    EXPECT_EQ(Status(), "Ошибка очистки памяти");
    EXPECT_EQ(StatusLog(port.sim()).find('W'), std::string::npos) << "no command while busy";
    EXPECT_EQ(setups, std::vector<std::string>{"schedule"});
}

struct DispatchCase {
    const char* device;
    const char* options;
    bool controlsShown;
    int calibrationReads;
    bool saveToLas;
};

class SurveyDispatch : public ::testing::TestWithParam<DispatchCase> {};

// "Прибор" opens the live survey modally with its controls set for "/klb",
// reads the calibration when the calibration read exists, polls, and leaves
// neither thread nor open port when the window closes.
TEST_P(SurveyDispatch, RunsTheModalSurvey) {
    const DispatchCase& c = GetParam();
    Root();
    ResetActionWindows();
    testsupport::Restore options(CommandLineOptions, c.options);
    const char* model = std::string(c.device) == "ВЕРОН" ? "veron-live" : "keb6-live";
    SimulatedPort port(devsim::MakeLiveModel(model));
    int reads = 0;
    SurveyCalibrationRead = [&](TREALTIME_SURVEY_TOOL&) { ++reads; };
    bool shown = false, las = false, depth = true;
    size_t samples = 0;
    std::string plan;
    {
        DialogScript user({[&](QDialog& d) {
                              auto& w = static_cast<TREALTIME_SURVEY_TOOL&>(d);
                              shown = !w.CalibrArray->isHidden() && !w.CALIBRREAD->isHidden() &&
                                      !w.CALIBRPROG->isHidden();
                              las = !w.SAVE2LAS->isHidden();
                              depth =
                                  !w.AddDepthAction->isHidden() || !w.LinkDepthAction->isHidden();
                              plan = w.PlotPlanName();
                              EXPECT_TRUE(QTest::qWaitFor(
                                  [&] { return w.PollSession()->SamplesApplied() > 0; }, 4000));
                              samples = w.PollSession()->SamplesApplied();
                              EXPECT_TRUE(w.TIMER_REDRAW_GRAPH_BOX->isActive());
                              d.close();
                          }},
                          {true});
        DeviceActionContext ctx;
        RunDeviceAction(ctx, c.device);
        EXPECT_EQ(user.shown, std::vector<std::string>{"Опрос прибора в реальном времени"});
    }
    EXPECT_EQ(shown, c.controlsShown);
    EXPECT_EQ(las, c.saveToLas);
    EXPECT_FALSE(depth);
    EXPECT_EQ(reads, c.calibrationReads);
    EXPECT_GE(samples, 1u);
    EXPECT_EQ(REALTIME_SURVEY_TOOL, nullptr);
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    EXPECT_TRUE(PlanCurves(plan).empty());
    SurveyCalibrationRead = nullptr;
}

// The button ends the modal survey the dispatcher runs: the window closes,
// the set-up window follows "Нет", and nothing is left running.
TEST(SurveyDispatchPrepare, ButtonEndsTheModalSurvey) {
    Root();
    ResetActionWindows();
    std::vector<std::string> setups;
    SetupWindows().schedule = [&] { setups.push_back("schedule"); };
    DeviceModelName = "КЕБ7";
    SimulatedPort port(devsim::MakeLiveModel("keb7-live"));
    std::string plan;
    {
        DialogScript user({[&](QDialog& d) {
                               auto& w = static_cast<TREALTIME_SURVEY_TOOL&>(d);
                               plan = w.PlotPlanName();
                               EXPECT_TRUE(QTest::qWaitFor(
                                   [&] { return w.PollSession()->SamplesApplied() > 0; }, 4000));
                               QTest::mouseClick(w.PREPARE_TOOL, Qt::LeftButton);
                           },
                           Press("CancelBtn")},
                          {true});
        DeviceActionContext ctx;
        RunDeviceAction(ctx, "КЕБ7");
        EXPECT_EQ(user.shown,
                  (std::vector<std::string>{"Опрос прибора в реальном времени", "Очистка памяти"}));
    }
    EXPECT_EQ(setups, std::vector<std::string>{"schedule"});
    EXPECT_EQ(REALTIME_SURVEY_TOOL, nullptr);
    EXPECT_EQ(PortHandle.State(), PortState::Closed);
    EXPECT_TRUE(PlanCurves(plan).empty());
    ResetSetupWindows();
    DeviceModelName.clear();
}

INSTANTIATE_TEST_SUITE_P(Klb, SurveyDispatch,
                         ::testing::Values(DispatchCase{"КЕБ6", "/klb", true, 1, false},
                                           DispatchCase{"КЕБ6", "", false, 0, false},
                                           DispatchCase{"ВЕРОН", "", false, 1, true}));

}  // namespace
