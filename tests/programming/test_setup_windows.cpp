// labels: thread
// links: orvik_mainwindow
// Preparing a ЛОФ3 or КЕБ tool for a run ends in its set-up window, read from
// the simulated instrument, and the window is gone afterwards.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/dialog_script.h"
#include "base/toolsetupwindows.h"
#include "common/support.h"
#include "common/work_folders.h"
#include "devsim/models_live.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_port.h"
#include "mainwindow/setupwindows.h"
#include "mainwindow/zultmain.h"
#include "programming/lof3ssetup.h"
#include "programming/setupdevice.h"
#include "survey/livesurvey.h"
#include "survey/preparetool.h"
#include "survey/realtime_survey_tool.h"
#include "survey/survey_support.h"
#include "survey/surveysession.h"

namespace {

struct PrepareCase {
    const char* device;
    const char* model;
    SurveyFamily family;
    const char* window;  // the set-up window's caption
    const char* status;  // its status line once read
    const char* shown;   // what it shows of the instrument's schedule
};

class SetupWindowAfterPreparing : public ::testing::TestWithParam<PrepareCase> {
  protected:
    void SetUp() override {
        surveytest::Root();
        cd_ = std::make_unique<testsupport::ChangeDir>(dir_.path());
        main_ = std::make_unique<TZULTMAIN>();
        RegisterToolSetupWindows();
        ModbusTriesMany = 3;
    }
    void TearDown() override {
        SetProgramSetupWindows({});
        DeviceModelName.clear();
        main_.reset();
        PortClose();
    }

  private:
    testsupport::RestoreWorkFolders folders_;
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ChangeDir> cd_;
    std::unique_ptr<TZULTMAIN> main_;
    testsupport::Restore<int> tries_{ModbusTriesMany};
};

TEST_P(SetupWindowAfterPreparing, ShowsWhatTheInstrumentHolds) {
    const PrepareCase& c = GetParam();
    DeviceModelName = c.device;
    DeviceMemorySize = 2162688;
    DeviceRecordSize = 16;
    auto model = devsim::MakeLiveModel(c.model);
    devsim::RegisterSchedule held = devsim::DefaultRegisterSchedule();
    held.periods[0] = 7;
    held.counts[0] = 600;
    devsim::SetRegisterSchedule(*model, held);
    SimulatedPort port(std::move(model));
    std::unique_ptr<TREALTIME_SURVEY_TOOL> w(StartLiveSurvey(c.family));
    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->PollSession()->SamplesApplied() > 0; }, 4000));

    std::string status, shown;
    {
        DialogScript user(
            {Press("CancelBtn"),
             [&](QDialog& d) {
                 if (auto* p = qobject_cast<TLOF3SSetup*>(&d)) {
                     status = p->StatusBarSetupLOF3->currentMessage().toStdString();
                     shown =
                         (p->PerValue->currentText() + " / " + p->MaxTimeReg->text()).toStdString();
                 } else if (auto* s = qobject_cast<TSETUPDEVICE*>(&d)) {
                     status = s->SETUPDEVSB->currentMessage().toStdString();
                     shown = (s->T[0]->currentText() + " / " + s->H[0]->currentText() + ":" +
                              s->M[0]->currentText() + ":" + s->S[0]->currentText())
                                 .toStdString();
                 }
                 d.close();
             }},
            {true});  // the unsaved samples go
        w->PREPARE_TOOLClick();
        EXPECT_EQ(user.shown, (std::vector<std::string>{"Очистка памяти", c.window}));
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(SETUPDEVICE, nullptr);
    EXPECT_FALSE(w->PollSession()->Running());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, SetupWindowAfterPreparing,
    ::testing::Values(PrepareCase{"ЛОФ3-С", "lof3s-live", SurveyFamily::Lof3S, "Настройка прибора",
                                  "Период опроса прочитан", "7 /   67д 23ч 06м 04сек"},
                      PrepareCase{"КЕБ6", "keb6-live", SurveyFamily::Keb6, "Настройка прибора",
                                  "Программа прибора прочитана", "7 / 1:10:0"}));

}  // namespace
