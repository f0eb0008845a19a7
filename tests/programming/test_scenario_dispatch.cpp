// links: orvik_mainwindow
// "Прибор" for the ФЕЛ-А and the ФЕЛ-НМ-АД: the memory is cleared, then the
// set-up window opens filled from the simulated instrument, and is gone once
// closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clearmemoryyesno.h"
#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/simulated_port.h"
#include "mainwindow/deviceactions.h"
#include "programming/scenarioeditor.h"
#include "programming/setupfela.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ByteMemoryModel;

// Runs the whole "Прибор" action against a simulated instrument and checks the dialogs in their
// order, the bytes sent and the memory size left in the globals. Instrument() hands over a closed
// port, so the action has to open and close it itself. A DialogScript answers the memory question
// first, then copies texts out of the set-up window and closes it, which lets RunDeviceAction
// return. The fixture moves SetupIniFolder to a temporary folder before the action runs.
class DefectoscopeSetupAction : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupIniFolder = dir_.path();
        ActionTimeouts().defectoscopeClearFinalMs = 5000;
        ctx.status = [this](const std::string& s) { status.push_back(s); };
    }
    void TearDown() override {
        PortClose();
        DeviceModelName.clear();
    }
    // The caller must keep the returned pointer for as long as the action runs, since it owns the
    // simulated instrument behind the port.
    static std::unique_ptr<SimulatedPort> Instrument(const char* profile) {
        auto port =
            std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel(profile), kLineFormat8N1);
        PortClose();
        return port;
    }
    // The cast is unchecked, so the port must come from Instrument(), which builds a
    // ByteMemoryModel.
    static bool Cleared(SimulatedPort& port) {
        return port.sim().WithModel(
            [](devsim::Model& m) { return static_cast<ByteMemoryModel&>(m).cleared; });
    }

    DeviceActionContext ctx;
    std::vector<std::string> status;

  private:
    // Declared before the restorers and so destroyed after them: SetupIniFolder no longer points
    // into the folder when the folder goes.
    testsupport::TempDir dir_;
    testsupport::Restore<std::filesystem::path> setupIni_{SetupIniFolder};
    testsupport::Restore<DeviceActionTimeouts> timeouts_{ActionTimeouts()};
    testsupport::Restore<uint32_t> memory_{DeviceMemorySize};
};

TEST_F(DefectoscopeSetupAction, FelAOpensItsSetUpReadFromTheInstrument) {
    // The Cyrillic and the Latin spelling of the model must lead to the same dialogs and the same
    // bytes.
    for (const char* model : {"ФЕЛ-А", "FEL-A"}) {
        SCOPED_TRACE(model);
        auto port = Instrument("fel-a-memory");
        port->sim().WithModel([](devsim::Model& m) {
            // Bytes 3 and 4 hold the registration time, low byte first: 0x0E10 is 3600 s, shown
            // below as 1:0.
            static_cast<ByteMemoryModel&>(m).setup = {0, 0, 0, 0x10, 0x0E, 0, 0x03,
                                                      0, 0, 0, 0,    0,    0, 0};
        });
        // Declared outside the script's block, because the texts are checked after the window has
        // closed.
        std::string shown, read;
        {
            DialogScript user({Press("OKBtn"), [&](QDialog& d) {
                                   // A cast to a reference throws if another window has opened, so
                                   // the test cannot go on with the wrong one.
                                   auto& s = dynamic_cast<TSETUPFELA&>(d);
                                   read = s.SETUPDEVSB->currentMessage().toStdString();
                                   shown = (s.WH1->currentText() + ":" + s.WM1->currentText() +
                                            " " + s.NUMB->text())
                                               .toStdString();
                                   // Comes after the texts are taken; without it the action would
                                   // go on waiting for the window.
                                   d.close();
                               }});
            RunDeviceAction(ctx, model);
            EXPECT_EQ(user.shown,
                      (std::vector<std::string>{"Очистка памяти", "Настройка прибора"}));
        }
        EXPECT_TRUE(Cleared(*port));
        EXPECT_EQ(read, "Установка прибора прочитана");
        // 3600 s of T,P and K1: 72 bytes a second.
        EXPECT_EQ(shown, "1:0 Свободно 17566592 байт");
        // 17825792 less 3600 * 72 = 259200 is the 17566592 bytes shown as free.
        EXPECT_EQ(DeviceMemorySize, 17825792u);
        // Cleared (2, 2), the final 0 confirmed by the memory length read
        // (4, which an instrument that kept a first half takes as a wrong
        // second one), then read twice.
        EXPECT_EQ(port->sim().Received(), (Bytes{2, 2, 4, 't', 't'}));
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

TEST_F(DefectoscopeSetupAction, FelNmAdOpensTheScenarioEditorReadFromTheInstrument) {
    for (const char* model : {"ФЕЛ-НМ-АД", "FEL-NM-AD"}) {
        SCOPED_TRACE(model);
        auto port = Instrument("fel-nm-ad-memory");
        ScenarioForm defaults = DefaultScenarioForm();
        ScenarioProgramImage image{};
        // A result that tests true means the form was refused, and the image would then be no fit
        // program for the simulator.
        ASSERT_FALSE(BuildScenarioImage(defaults, image));
        port->sim().WithModel(
            [&](devsim::Model& m) { static_cast<ByteMemoryModel&>(m).scenarioProgram = image; });
        std::string read, registration;
        {
            // Declining to clear does not end the action: the editor still opens, after a message
            // that the memory was kept.
            DialogScript user({Press("CancelBtn"), [&](QDialog& d) {
                                   auto& s = dynamic_cast<TdlgwndScenar&>(d);
                                   read = s.SBdlgwndScenar->currentMessage().toStdString();
                                   registration = s.task[0]->HReg->currentText().toStdString();
                                   d.close();
                               }});
            RunDeviceAction(ctx, model);
            EXPECT_EQ(user.shown,
                      (std::vector<std::string>{"Очистка памяти", "Сценарий работы прибора"}));
            // Told before the editor covers the status bar.
            EXPECT_EQ(user.messages, std::vector<std::string>{kMemoryNotCleared});
        }
        EXPECT_FALSE(Cleared(*port));
        EXPECT_EQ(read, "Установка прибора прочитана");
        // The default program is stored as a number of cycles, and the time worked back from them
        // is 13:59:59, so the hour reads 13.
        EXPECT_EQ(registration, "13");
        EXPECT_EQ(DeviceMemorySize, 35651584u);
        // A single read command and no clearing bytes before it, in agreement with the declined
        // question.
        EXPECT_EQ(port->sim().Received(), Bytes{'t'});
        EXPECT_FALSE(PortHandle.IsOpen());
    }
}

}  // namespace
