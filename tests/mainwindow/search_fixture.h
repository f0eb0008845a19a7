#pragma once
// Shared set-up of the device search tests: short probe waits, the port list
// limited to the simulators of the test, and the process-wide settings put
// back afterwards.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "devsim/identification.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "mainwindow/devicesearch.h"

// Waits a tenth or so of the real ones: the simulator answers at once, so
// only silence costs time.
inline constexpr SearchTimings kTestTimings{
    .identWriteMs = 10,
    .identReadMs = 100,
    .writeMs = 100,
    .streamReadMs = 150,
    .shortReadMs = 60,
    .readMs = 80,
    .wakeGapMs = 20,  // lets the simulator take a wake-up letter before the port is reset
};
inline constexpr int kTestModbusReplyMs = 80;

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DeviceSearchTimings = kTestTimings;
        ModbusReplyTimeoutMs = kTestModbusReplyMs;
        PortClose();
        PortName.clear();
        PortBaud = 460800;
        PortUsbAdapter = 1;
        PortDcbText = "baud=460800 parity=N data=8 stop=1";
        DeviceModelName.clear();
        DeviceRecordSize = 0;
        DeviceMemorySize = 0;
        CommandLineOptions.clear();
        DeviceSearchPorts = [this] { return ports_; };
    }
    void TearDown() override {
        PortClose();
        for (auto& s : sims_) s->Stop();
        DeviceSearchTimings = SearchTimings{};
        ModbusReplyTimeoutMs = 300;
        DeviceSearchPorts = [] { return ListSerialPorts(); };
        CommandLineOptions.clear();
    }

    // A simulated instrument on a terminal of its own, added to the port list.
    devsim::Simulator& Add(std::unique_ptr<devsim::Model> model) {
        sims_.push_back(std::make_unique<devsim::Simulator>(std::move(model)));
        EXPECT_TRUE(sims_.back()->Start()) << sims_.back()->Error();
        ports_.push_back(sims_.back()->SlavePath());
        return *sims_.back();
    }
    devsim::Simulator& Add(const char* profile) {
        auto model = devsim::MakeModel(profile);
        EXPECT_NE(model, nullptr) << profile;
        return Add(std::move(model));
    }
    // A port with nothing that answers behind it.
    devsim::Simulator& AddSilent() { return Add(std::make_unique<devsim::Model>("silent")); }

    std::vector<std::string> ports_;
    std::vector<std::unique_ptr<devsim::Simulator>> sims_;
};
