// labels: thread
// The live-test window's poll thread: closing the window at any moment of a
// poll, also against a silent instrument, ends the thread within one read
// time-out; a calibration table written while the window polls never mixes
// its bytes with the poll's; captures and reloads of the calibration series
// go on while the thread polls.

#include <QApplication>
#include <algorithm>
#include <chrono>

#include "base/devicetable.h"
#include "link/simulated_port.h"
#include "testdev_support.h"

namespace {

using namespace testdev;
using Clock = std::chrono::steady_clock;

// The longest read of a poll, and room for a machine busy with other work.
constexpr auto kCloseBound = std::chrono::milliseconds(2000 + 3000);

TEST_F(GaugeWindowTest, ClosingInTheMiddleOfAPollEndsTheThread) {
    // The poll is held at the reply of each command in turn, then the window closes.
    for (uint8_t held : {19, 6, 7}) {
        SCOPED_TRACE(int(held));
        Open("lof-i-memory", "ЛОФ-И");
        port->sim().ClearReceived();
        port->sim().AddFault({devsim::FaultKind::Hold, held});
        const uint64_t before = port->sim().Line().received;
        window->TIMEPRTTimer();
        // Wait until the held command has arrived.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Bytes r = port->sim().Received();
                return std::find(r.begin(), r.end(), held) != r.end();
            },
            10000));
        EXPECT_GT(port->sim().Line().received, before);
        const auto start = Clock::now();
        window->close();
        EXPECT_LT(Clock::now() - start, kCloseBound);
        EXPECT_FALSE(window->Session()->Running());
        EXPECT_FALSE(PortHandle.IsOpen());
        port->sim().Release();
        window.reset();
        port.reset();
    }
}

TEST_F(GaugeWindowTest, ClosingBesideASilentInstrument) {
    Open("keb3-memory", "КЕБ3");
    // Reads wait out their time-outs, as on a real line.
    port->DetachFarEnd();
    port->sim().AddFault({devsim::FaultKind::NoReply, {}, {}, 0, -1});
    port->sim().ClearReceived();
    window->TIMEPRTTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port->sim().Received().empty(); }, 10000));
    const auto start = Clock::now();
    window.reset();
    EXPECT_LT(Clock::now() - start, kCloseBound);
}

TEST_F(GaugeWindowTest, TableWrittenWhilePollingAndSeriesReloaded) {
    Open("keb4-memory", "КЕБ4");
    window->TIMEPRT->setInterval(1);
    window->TIMEPRT->start();
    const std::array<uint8_t, 256> table = devsim::DefaultCalibrationTable();
    for (int round = 0; round < 5; ++round) {
        const uint32_t served = window->TicksApplied();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > served + 2; }, 30000));
        // A capture, then a reload of the series as a load would do it.
        window->MIDVALT->setText("1500");
        window->PHVALT->setText(QString::number(round));
        window->ADDT->click();
        DeleteCalibrationSeries();
        // The same two pressure tables the window counted at its opening.
        ASSERT_EQ(ParseDeviceCalibrationTable(table), window->PressureTableCount());
        const DeviceTableOutcome out =
            window->Session()->Exclusive([] { return WriteDeviceCalibrationSeries(); });
        EXPECT_EQ(out.status, kTableSavedText);
    }
    window->TIMEPRT->stop();
    // Every write went out whole, its read-back right after it.
    const DeviceTableBuild built = BuildDeviceCalibrationTable();
    ASSERT_TRUE(built.ok());
    Bytes write{16};
    write.insert(write.end(), built.table.begin(), built.table.end());
    write.push_back(17);
    const Bytes sent = port->sim().Received();
    size_t found = 0;
    for (auto at = sent.begin();
         (at = std::search(at, sent.end(), write.begin(), write.end())) != sent.end(); ++at)
        ++found;
    EXPECT_EQ(found, 5u);
}

}  // namespace
