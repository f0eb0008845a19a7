/*
 * Drives the real window against a simulated board and records the bytes the board receives. SetUp
 * puts the port in place first, a test then adjusts the board's model through Board() and calls
 * Open(), which makes the window and forgets the opening's traffic. Sweep() types the parameters
 * and clicks the start button; Received() and Record() then show what went over the line and what
 * the board holds. The window has to go before the port, because it still talks to the board while
 * closing.
 */
#pragma once
// The counting characteristic window against the simulated ПЕЛ-32М: the
// window made and shown on the tool's port, with the sweep's waits and the
// pause before writes set to nothing (or as a test sets them).

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "livetest/cntrfeu.h"
#include "livetest/feuboard.h"
#include "livetest/feusettings.h"
#include "livetest/feusweep.h"

namespace feuwindow {

using Bytes = std::vector<uint8_t>;

class FeuWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The members below are constructed before SetUp runs, so waits_ has already kept the
        // program's own waits when they are zeroed here.
        SweepWaits() = {0, 0, 0};
        port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("pel32m-memory"),
                                               kLineFormat8N1);
    }
    void TearDown() override {
        // Destroying the window can stop a sweep and send the switch-off byte 33, which needs the
        // port still there.
        window.reset();
        port.reset();
    }
    void Open() {
        window = std::make_unique<TCNTRFEU>();
        window->show();
        port->sim().ClearReceived();
    }
    template <class F>
    auto Board(F&& f) {
        // The cast holds because SetUp makes the port with a byte-memory model; another model here
        // would make it undefined.
        return port->sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<devsim::ByteMemoryModel&>(m).board); });
    }
    uint32_t Board(uint32_t devsim::FeuBoard::*field) {
        return Board([&](devsim::FeuBoard& b) { return b.*field; });
    }
    FeuDacRecord Record() {
        return Board([](devsim::FeuBoard& b) { return FeuDacRecord{b.code, b.coefficient}; });
    }
    Bytes Received() { return port->sim().Received(); }
    // 33, then the record written back.
    static Bytes OffAndRestore(const FeuDacRecord& r) {
        // For {2048, 0.48828125} the bytes are 33, 25, 25, 08 00, 00 00 FA 3E.
        Bytes b{33, 25, 25};
        for (uint8_t x : PackFeuDacRecord(r)) b.push_back(x);
        return b;
    }
    static bool EndsWith(const Bytes& b, const Bytes& tail) {
        // The size is compared first, since b.end() - tail.size() would otherwise point before the
        // start of b.
        return b.size() >= tail.size() &&
               std::equal(tail.begin(), tail.end(), b.end() - tail.size());
    }
    void Sweep(const char* u1, const char* u2, const char* du, const char* n) {
        window->U1FEU->setText(u1);
        window->U2FEU->setText(u2);
        window->DUFEU->setText(du);
        window->MEANDFEU->setText(n);
        QTest::mouseClick(window->STSTPFEU, Qt::LeftButton);
    }
    // Waits until the sweep has set its first voltage.
    bool FirstStepSet() {
        return QTest::qWaitFor([&] { return window->CURRWORKU->text().startsWith("Напряжение"); },
                               10000);
    }

    testsupport::Restore<FeuSweepWaits> waits_{SweepWaits()};
    testsupport::Restore<int> lead_{FeuWriteLeadMs, 0};
    testsupport::Restore<int> paramError_{TCNTRFEU::ParamErrorMs};
    testsupport::Restore<int> baud_{PortBaud, 115200};
    testsupport::Restore<int> adapter_{PortUsbAdapter, 0};
    testsupport::Restore<std::string> options_{CommandLineOptions, ""};
    testsupport::Restore<std::string> model_{DeviceModelName, "ПЕЛ-32М"};
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TCNTRFEU> window;
};

}  // namespace feuwindow
