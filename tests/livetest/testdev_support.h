#pragma once
// A gauge's live-test window against its simulated instrument: the window
// made and shown with its timer stopped, so a test ticks it itself and waits
// until the poll thread's readings have been shown.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/simulated_port.h"
#include "link/surveyflags.h"
#include "livetest/gaugepoll.h"
#include "livetest/gaugepollsession.h"
#include "livetest/testdev.h"

namespace testdev {

using Bytes = std::vector<uint8_t>;

// The simulated gauge, to read or change between two exchanges.
inline devsim::ByteMemoryModel& Gauge(SimulatedPort& port) {
    return *port.sim().WithModel(
        [](devsim::Model& m) { return static_cast<devsim::ByteMemoryModel*>(&m); });
}

class GaugeWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PollTimings().settleMs = 20;
        PollTimings().numberPauseMs = 0;
        CommandLineOptions = "/all";
        DeleteCalibrationSeries();
    }
    void TearDown() override {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    testsupport::Restore<std::string> options_{CommandLineOptions};
    testsupport::Restore<GaugePollTimings> timings_{PollTimings()};
    testsupport::Restore<int> clearFinal_{TTESTDEV::ClearFinalMs};
    // The simulated gauge of a profile and the window of its model; the
    // simulator's log starts after the opening.
    void Open(const std::string& profile, const std::string& model,
              std::function<void(devsim::ByteMemoryModel&)> set = {}) {
        auto gauge = devsim::MakeByteMemoryModel(profile);
        if (set) set(*gauge);
        port = std::make_unique<SimulatedPort>(std::move(gauge), kLineFormat8N1);
        PortClose();
        DeviceModelName = model;
        window = std::make_unique<TTESTDEV>();
        window->show();
        window->TIMEPRT->stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Session()->Running(); }, 10000));
    }
    // One tick of the timer, waited for until its readings are shown.
    void Tick() {
        const uint32_t before = window->TicksApplied();
        window->TIMEPRTTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->TicksApplied() > before; }, 30000));
    }
    std::string Text(const QLabel* label) const { return label->text().toStdString(); }

    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TTESTDEV> window;
};

}  // namespace testdev
