#pragma once
// Shared set-up of the device search tests: generous probe waits, the port list
// limited to the simulators of the test, and the process-wide settings put
// back afterwards.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/support.h"
#include "devsim/identification.h"
#include "devsim/simulator.h"
#include "link/comport.h"
#include "link/modbus.h"
#include "link/simulated_line.h"
#include "records/devicesearch.h"

// The program's own waits and more. With the simulators as the far ends of
// their terminals a read ends once the instrument has answered all it will,
// so a long wait (and a long quiet after an answer's first byte) costs
// nothing unless an answer really is late, and a busy machine has the slack
// it needs.
inline constexpr SearchTimings kTestTimings{
    .identWriteMs = 1000,
    .identReadMs = 5000,
    .writeMs = 1000,
    .streamReadMs = 5000,
    .shortReadMs = 5000,
    .readMs = 5000,
    .wakeGapMs = 1,
    .wakeAnswerMs = 5000,
    .answerQuietMs = 5000,
};
inline constexpr int kTestModbusReplyMs = 5000;

// How many Modbus identification requests the bytes an instrument heard hold.
inline size_t ModbusFramesHeard(const std::vector<uint8_t>& heard) {
    const std::vector<uint8_t> request{0x01, 0x03, 0x10, 0x15, 0x00, 0x10, 0x51, 0x02};
    size_t n = 0;
    for (auto at = heard.begin();
         (at = std::search(at, heard.end(), request.begin(), request.end())) != heard.end();
         at += ptrdiff_t(request.size()))
        ++n;
    return n;
}

// The note of a port that answered a Modbus frame with one byte.
inline std::string RefusedFramesNote(const std::string& port) {
    return "Порт " + port +
           " ответил на запрос Modbus одним байтом, как не отвечает ни один прибор Modbus: "
           "других запросов Modbus на него не посылалось";
}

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
        farEnds_.clear();
        for (auto& s : sims_) {
            if (PortName == s->SlavePath()) PortName.clear();
            s->Stop();
        }
        for (int fd : unplugged_) close(fd);
        unplugged_.clear();
    }

    // A simulated instrument on a terminal of its own, added to the port list.
    devsim::Simulator& Add(std::unique_ptr<devsim::Model> model) {
        sims_.push_back(std::make_unique<devsim::Simulator>(std::move(model)));
        EXPECT_TRUE(sims_.back()->Start()) << sims_.back()->Error();
        farEnds_.push_back(std::make_unique<FarEnd>(*sims_.back()));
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

    // Stops one of the simulators before the test ends. Its terminal's number
    // may then go to a pair of another process, so its path leaves the port
    // list and the remembered port, and no search of this test reaches it.
    void Stop(devsim::Simulator& sim) {
        const std::string path = sim.SlavePath();
        for (size_t i = 0; i < sims_.size(); ++i)
            if (sims_[i].get() == &sim) farEnds_[i]->Detach();
        PortClose();
        sim.Stop();
        std::erase(ports_, path);
        if (PortName == path) PortName.clear();
    }

    // The instrument unplugged: the simulator stopped and its path gone.
    // Its terminal's number is held until the test ends, so that no pair
    // opened meanwhile (by this test, or by another program: another test's
    // simulator) takes the path orvik.ini still names, and no later search
    // of the test reaches a terminal that is not its own.
    void Unplug(devsim::Simulator& sim) {
        const int held = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (held >= 0) unplugged_.push_back(held);
        Stop(sim);
    }

    // The settings the set-up changes, put back after the tear-down.
    testsupport::Restore<SearchTimings> timings_{DeviceSearchTimings};
    testsupport::Restore<int> timeout_{ModbusReplyTimeoutMs};
    testsupport::Restore<std::string> portName_{PortName};
    testsupport::Restore<int> portBaud_{PortBaud};
    testsupport::Restore<int> portUsb_{PortUsbAdapter};
    testsupport::Restore<std::string> portDcb_{PortDcbText};
    testsupport::Restore<std::string> options_{CommandLineOptions};
    testsupport::Restore<decltype(DeviceSearchPorts)> portList_{DeviceSearchPorts};

    std::vector<std::string> ports_;
    std::vector<std::unique_ptr<devsim::Simulator>> sims_;
    std::vector<std::unique_ptr<FarEnd>> farEnds_;
    std::vector<int> unplugged_;  // the terminals of stopped simulators, held
};
