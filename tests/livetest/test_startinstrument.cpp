// "Запуск прибора" of the live tests, against the whole simulated
// instrument: every outcome of the memory clear but "cleared" is told in a
// warning the engineer closes (here by Enter) before the schedule window
// covers the main window; a clear that worked, and one the engineer
// declined, open the schedule window with no box in between.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/statusline.h"
#include "base/toolsetupwindows.h"
#include "base/userio.h"
#include "common/dialog_script.h"
#include "devsim/guide.h"
#include "devsim/linefaults.h"
#include "devsim/memoryclear.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/simulated_port.h"
#include "livetest/startinstrument.h"

namespace {

// Long enough that a loaded machine never holds a sound answer back past it.
constexpr int kFinalMs = 5000;

// Enter on the warning box on screen, its text kept as the user read it.
DialogScript::Step ReadAndEnter(std::vector<std::string>& read) {
    return [&read](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        if (!box) {
            ADD_FAILURE() << "not a message box: " << d.windowTitle().toStdString();
            d.reject();
            return;
        }
        read.push_back(box->text().toStdString());
        PressEnter(d);
    };
}

enum class Line { Sound, FailingErase, ForgedZero, Silent, NoPort, Declined };

struct Row {
    const char* what;
    Line line;
    const char* told;  // in the box; empty for no box
};

const Row kRows[] = {
    {"sound clear", Line::Sound, ""},
    {"the erase fails twice", Line::FailingErase, "Ошибка в очистке памяти"},
    {"the line forges the final 0", Line::ForgedZero,
     "Прибор не подтвердил, что память пуста: состояние памяти прибора неизвестно"},
    {"the instrument is silent", Line::Silent,
     "Нет эха команды очистки и ответа о её окончании: состояние памяти прибора неизвестно"},
    {"no port", Line::NoPort, "Нет связи с прибором"},
    {"the engineer says no", Line::Declined, ""},
};

TEST(StartInstrument, EveryOutcomeButClearedIsToldBeforeTheScheduleWindow) {
    devsim::RegisterEveryModel();
    int told = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<SimulatedPort> port;
        if (row.line != Line::NoPort) {
            port = std::make_unique<SimulatedPort>(devsim::MakeModel("keb4-memory"), kLineFormat8N1,
                                                   1);
            devsim::Simulator& sim = port->sim();
            if (row.line == Line::FailingErase || row.line == Line::ForgedZero)
                sim.WithModel([](devsim::Model& m) {
                    dynamic_cast<devsim::TwoStepClear&>(m).clearResult = 7;
                    return 0;
                });
            if (row.line == Line::ForgedZero)
                sim.SetLineFaults(
                    {{.kind = devsim::LineFaultKind::SpoilByte, .exchange = 1, .becomes = 0}});
            if (row.line == Line::Silent) {
                // The instrument hears none of the clear's bytes.
                std::vector<devsim::LineFault> lost;
                for (uint64_t e = 0; e < 2 * kClearMostSent; ++e)
                    lost.push_back({.kind = devsim::LineFaultKind::LoseRequest, .exchange = e});
                sim.SetLineFaults(lost);
            }
        } else {
            PortClose();
            PortName = "/nonexistent/orvik-port";
        }
        // The live test closes the port before it starts the instrument.
        PortClose();
        DeviceModelName = "КЕБ4";

        std::vector<std::string> read;
        std::vector<std::string> status;
        SetStatusWriter([&](const std::string& s) { status.push_back(s); });
        std::vector<DialogScript::Step> steps{
            Press(row.line == Line::Declined ? "CancelBtn" : "OKBtn")};
        if (*row.told) steps.push_back(ReadAndEnter(read));
        {
            DialogScript user(steps);
            // The warning is the real box on screen, closed by the user's key.
            ResetIo();
            size_t boxesWhenScheduleOpened = 99;
            bool boxOnScreen = true;
            SetupWindows().schedule = [&] {
                boxesWhenScheduleOpened = read.size();
                boxOnScreen = false;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(w) && w->isVisible()) boxOnScreen = true;
            };
            ClearMemoryAndShowSchedule(kFinalMs);
            EXPECT_EQ(boxesWhenScheduleOpened, *row.told ? 1u : 0u);
            EXPECT_FALSE(boxOnScreen);
        }
        if (*row.told) {
            ++told;
            EXPECT_EQ(read, std::vector<std::string>{row.told});
            // The status line says it too.
            EXPECT_NE(std::find(status.begin(), status.end(), row.told), status.end());
        }
        SetStatusWriter({});
        ResetSetupWindows();
        port.reset();
        PortClose();
    }
    EXPECT_EQ(told, 4);
    DeviceModelName.clear();
}

}  // namespace
