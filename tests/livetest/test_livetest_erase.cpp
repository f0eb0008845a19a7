// links: orvik_mainwindow
// "Удалить калибровку из прибора" in every live test that has it (gauges,
// flowmeter, ТЕВО-42, gamma tools), pressed as a user does against the
// simulated instrument: asked first; "Нет", and Enter on the question, leave
// the instrument's table and the window's calibration as they were, "Да"
// erases both.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <functional>
#include <memory>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "common/dialog_script.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "devsim/record_images.h"
#include "grafon/datafloat.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "livetest/gaugepoll.h"
#include "livetest/livetestsave.h"
#include "livetest/pel32.h"
#include "livetest/testdev.h"
#include "livetest/testtev42a.h"
#include "livetest/testvur.h"

namespace {

// Presses the erase choice in four live-test windows with three answers each, twelve runs in all.
// Every run gets its own simulated instrument holding the same two-point table, opens the window
// on it, lets a script answer the question, then compares the instrument's table and the window's
// series. Model name, poll timings and calibration series are shared by the whole process, so they
// are set or cleared around the runs.
TEST(LiveTestErase, AskedFirstInEveryWindow) {
    testsupport::Restore<GaugePollTimings> timings{PollTimings()};
    PollTimings().settleMs = 20;
    const std::array<uint8_t, 256> table =
        devsim::DeviceTable({devsim::TableCountedPoints(1, {{1000, 200}, {2000, 400}})});
    const struct {
        const char* profile;
        const char* model;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* series;  // the window's calibration
        bool fromTable;      // made from the table read, or loaded
    } windows[] = {
        {"keb3-memory", "КЕБ3", [] { return std::make_unique<TTESTDEV>(); }, "Температура&KOLIBR",
         true},
        {"flowmeter-memory", "РАСХОДОМЕР", [] { return std::make_unique<TRTPVUR>(); },
         "Вертушка&KOLIBR", false},
        {"tevo42-live", "ТЕВО-42", [] { return std::make_unique<TRTPTEV42A>(); },
         "Температура&KOLIBR", true},
        {"pel32m-memory", "ПЕЛ-32М", [] { return std::make_unique<TPEL32>(); },
         "Температура&KOLIBR", true},
    };
    for (const auto& w : windows) {
        for (const UserAnswer answer : {UserAnswer::No, UserAnswer::Yes, UserAnswer::Enter}) {
            SCOPED_TRACE(std::string(w.model) + ", " + AnswerName(answer));
            const bool yes = answer == UserAnswer::Yes;
            // After "Нет" the previous run leaves its two points behind, and they would count as
            // this window's own.
            DeleteCalibrationSeries();
            auto tool = devsim::MakeByteMemoryModel(w.profile);
            tool->calibrationTable = table;
            // The port takes the model over, so the table has to be set before this line and is
            // read back later through WithModel.
            auto port = std::make_unique<SimulatedPort>(std::move(tool), kLineFormat8N1);
            PortClose();
            DeviceModelName = w.model;
            std::unique_ptr<QDialog> window = w.make();
            window->show();
            // The flowmeter window makes no series from the table, so two points whose values
            // equal their codes, 10 and 20, stand in for a loaded calibration.
            if (!w.fromTable) {
                DATAFLOAT* s = new_DATAFLOAT(w.series, 16, nullptr);
                for (const float code : {10.0f, 20.0f}) s->SetData(&code, code);
            }
            // Without points here, the zero expected after "Да" would prove nothing.
            ASSERT_EQ(CalibrationPointsOf(w.series).size(), 2u);
            {
                // The script must exist before the click, because it answers the dialogs that the
                // click opens.
                const auto user = ScriptWithAnswer(answer, kEraseTableQuestion, {Press("Button2")});
                window->findChild<QAbstractButton*>("SAVERTP")->click();
                EXPECT_EQ(user->questions,
                          (std::vector<std::string>{std::string("Предупреждение: ") +
                                                    kEraseTableQuestion}));
            }
            // The cast holds because MakeByteMemoryModel built this model; the table comes back as
            // a copy.
            const std::array<uint8_t, 256> held = port->sim().WithModel([](devsim::Model& m) {
                return static_cast<devsim::ByteMemoryModel&>(m).calibrationTable;
            });
            // An erased table is 256 zero bytes. Enter counts as "Нет", since yes is true for
            // UserAnswer::Yes alone.
            EXPECT_EQ(held, (yes ? std::array<uint8_t, 256>{} : table));
            EXPECT_EQ(CalibrationPointsOf(w.series).size(), yes ? 0u : 2u);
            // The window goes before the port it polls.
            window.reset();
            port.reset();
        }
    }
    DeviceModelName.clear();
}

}  // namespace
