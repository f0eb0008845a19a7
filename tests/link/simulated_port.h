#pragma once
// A simulated instrument on a pseudo-terminal, opened as the program's port
// for the lifetime of the object, and serving as the port's far end (see
// simulated_line.h).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "devsim/simulator.h"
#include "link/comport.h"
#include "link/simulated_line.h"

class SimulatedPort {
  public:
    explicit SimulatedPort(std::unique_ptr<devsim::Model> model,
                           const char* lineFormat = kLineFormat8E1, uint8_t handshake = 0)
        : sim_(std::move(model)), started_(sim_.Start()), farEnd_(sim_) {
        EXPECT_TRUE(started_) << sim_.Error();
        PortClose();
        PortName = sim_.SlavePath();
        EXPECT_TRUE(PortOpenLazily(lineFormat, handshake)) << PortHandle.LastError();
    }
    ~SimulatedPort() {
        PortClose();
        farEnd_.Detach();
        // Once the simulator is gone its terminal's number may go to another
        // process's pair: nothing may open the path again.
        if (PortName == sim_.SlavePath()) PortName.clear();
        sim_.Stop();
    }
    devsim::Simulator& sim() { return sim_; }
    // Reads wait out their time-outs from here on, as on a bare terminal.
    void DetachFarEnd() { farEnd_.Detach(); }

  private:
    devsim::Simulator sim_;
    bool started_;
    FarEnd farEnd_;
};

// A bound on a call's time, given in the plain build's milliseconds. Code
// under a sanitizer runs several times slower: there the bound stretches.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long long kSanitizerSlowdown = 3;
#else
constexpr long long kSanitizerSlowdown = 1;
#endif
constexpr long long BoundMs(long long ms) { return ms * kSanitizerSlowdown; }

// Milliseconds a call took.
template <class F>
long long ElapsedMs(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}
