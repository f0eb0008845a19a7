// labels: thread
// The poll threads of the flowmeter and ТЕВО-42 windows: closing a window at
// any command of a poll ends its thread within one read time-out; a ".klb"
// loaded and the table written while the window polls never mix the table's
// bytes with the poll's.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>

#include "base/calibration_series.h"
#include "base/devicetable.h"
#include "base/globals.h"
#include "base/klbfile.h"
#include "common/dialog_script.h"
#include "base/setupkolibr.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/simulated_port.h"
#include "livetest/gaugepoll.h"
#include "livetest/testtev42a.h"
#include "livetest/testvur.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr auto kCloseBound = std::chrono::milliseconds(2000 + 3000);

// A window of either kind against its simulated instrument, its timer stopped.
template <class Window>
struct Live {
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<Window> window;
    Live(const char* profile, const char* model) {
        port =
            std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel(profile), kLineFormat8N1);
        PortClose();
        DeviceModelName = model;
        window = std::make_unique<Window>();
        window->show();
        window->TIMEPRT->stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->PollSession()->Running(); }, 10000));
    }
    ~Live() {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
};

template <class Window>
void CloseAtEachCommand(const char* profile, const char* model, std::vector<uint8_t> commands) {
    for (uint8_t held : commands) {
        SCOPED_TRACE(int(held));
        Live<Window> live(profile, model);
        live.port->sim().ClearReceived();
        live.port->sim().AddFault({devsim::FaultKind::Hold, held});
        live.window->TIMEPRTTimer();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Bytes r = live.port->sim().Received();
                return std::find(r.begin(), r.end(), held) != r.end();
            },
            10000));
        const auto start = Clock::now();
        live.window->close();
        EXPECT_LT(Clock::now() - start, kCloseBound);
        EXPECT_FALSE(live.window->PollSession()->Running());
        EXPECT_FALSE(PortHandle.IsOpen());
        live.port->sim().Release();
    }
}

TEST(LiveTestThreads, ClosingInTheMiddleOfAPollEndsTheThread) {
    // The short settle is this test's own: the next test gets the timings back.
    testsupport::Restore<GaugePollTimings> timings{PollTimings()};
    PollTimings().settleMs = 20;
    CloseAtEachCommand<TRTPVUR>("flowmeter-memory", "РАСХОДОМЕР", {19, 25, 12});
    CloseAtEachCommand<TRTPTEV42A>("tevo42-live", "ТЕВО-42", {116, 27, 7});
    DeleteCalibrationSeries();
}

// Counts the table writes that went out whole: 16, the 256 bytes and the
// read-back's 17 right after them.
size_t WholeWrites(const Bytes& sent, const std::array<uint8_t, 256>& table) {
    Bytes write{16};
    write.insert(write.end(), table.begin(), table.end());
    write.push_back(17);
    size_t found = 0;
    for (auto at = sent.begin();
         (at = std::search(at, sent.end(), write.begin(), write.end())) != sent.end(); ++at)
        ++found;
    return found;
}

TEST(LiveTestThreads, LoadAndWriteWhilePolling) {
    testsupport::TempDir dir;
    testsupport::Restore<std::filesystem::path> klbPath{KlbFilePath};
    Live<TRTPTEV42A> live("tevo42-live", "ТЕВО-42");
    const std::filesystem::path klb = dir / "tevo.klb";
    ASSERT_TRUE(SaveCalibrationsToKlb(klb));  // the table's series read at opening
    const std::array<uint8_t, 256> held = live.port->sim().WithModel(
        [](devsim::Model& m) { return static_cast<devsim::ByteMemoryModel&>(m).calibrationTable; });
    live.window->TIMEPRT->setInterval(1);
    live.window->TIMEPRT->start();
    for (int round = 0; round < 4; ++round) {
        const uint32_t served = live.window->TicksApplied();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return live.window->TicksApplied() > served + 1; }, 60000));
        {
            DialogScript user({[&](QDialog& d) {
                auto& files = static_cast<TSETUPKOLIBR&>(d);
                files.RadioButtonFile->click();
                files.PATHOFFILEKLB->setText(QString::fromStdString(klb.string()));
                files.OKBtn->click();
            }});
            live.window->LOADTAR->click();
        }
        EXPECT_EQ(live.window->WriteCalibrationTable().status, kTableSavedText);
    }
    live.window->TIMEPRT->stop();
    // The series loaded are those the instrument holds: its table goes back
    // as it was, whole, each time.
    EXPECT_EQ(WholeWrites(live.port->sim().Received(), held), 4u);
}

}  // namespace
