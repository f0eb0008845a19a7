#pragma once
// A simulated instrument on a pseudo-terminal, opened as the program's port
// for the lifetime of the object.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "devsim/simulator.h"
#include "link/comport.h"

class SimulatedPort {
  public:
    explicit SimulatedPort(std::unique_ptr<devsim::Model> model,
                           const char* lineFormat = kLineFormat8E1, uint8_t handshake = 0)
        : sim_(std::move(model)) {
        EXPECT_TRUE(sim_.Start()) << sim_.Error();
        PortClose();
        PortName = sim_.SlavePath();
        EXPECT_TRUE(PortOpenLazily(lineFormat, handshake)) << PortHandle.LastError();
    }
    ~SimulatedPort() {
        PortClose();
        sim_.Stop();
    }
    devsim::Simulator& sim() { return sim_; }

  private:
    devsim::Simulator sim_;
};

// Milliseconds a call took.
template <class F>
long long ElapsedMs(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}
