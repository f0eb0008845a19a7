// The sweep of the counting characteristic against the simulated gamma
// tool's board: what goes on the line in both dialects, the means, the stop
// in the middle of a step, a failed reading, and a start whose working
// record did not come whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/globals.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"
#include "livetest/feuboard.h"
#include "livetest/feusweep.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A count of the voltage, one more on odd readings: means of several
// readings are not whole.
uint32_t Count(double volts, bool on, uint32_t k) {
    return on ? uint32_t(volts) - 900 + k % 2 : 10;
}

class FeuSweepTest : public ::testing::Test {
  protected:
    template <class F>
    auto Board(F&& f) {
        return port->sim().WithModel(
            [&](devsim::Model& m) { return f(static_cast<devsim::ByteMemoryModel&>(m).board); });
    }
    void SetUp() override {
        port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("pel32m-memory"),
                                               kLineFormat8N1);
        Board([](devsim::FeuBoard& b) { b.counts = Count; });
        port->sim().ClearReceived();
        control.stopped = [this] {
            return stopAt && Board(&devsim::FeuBoard::readings) >= *stopAt;
        };
        control.wait = [this](int ms) { waits.push_back(ms); };
        report.voltageSet = [this](int v) { set.push_back(v); };
        report.status = [this](const std::string& s) { status.push_back(s); };
        report.point = [this](float u, float n) { points.emplace_back(u, n); };
    }
    void TearDown() override { port.reset(); }
    uint32_t Board(uint32_t devsim::FeuBoard::*field) {
        return Board([&](devsim::FeuBoard& b) { return b.*field; });
    }
    FeuDacRecord Record() {
        return Board([](devsim::FeuBoard& b) { return FeuDacRecord{b.code, b.coefficient}; });
    }
    Bytes Received() { return port->sim().Received(); }
    // The mean of readings from..to-1 at the voltage the code for volts
    // gives the board.
    static float Mean(int volts, uint32_t from, uint32_t to) {
        const double set = FeuVoltage({FeuCodeForVoltage(volts, 0.48828125f), 0.48828125f});
        uint64_t sum = 0;
        for (uint32_t k = from; k < to; ++k) sum += Count(set, true, k);
        return float(sum / (to - from));
    }
    static Bytes Write(const FeuDacRecord& r) {
        Bytes b{25, 25};
        for (uint8_t x : PackFeuDacRecord(r)) b.push_back(x);
        return b;
    }

    testsupport::Restore<int> baud_{PortBaud, 115200};
    testsupport::Restore<int> adapter_{PortUsbAdapter, 0};
    testsupport::Restore<std::string> options_{CommandLineOptions, ""};
    std::unique_ptr<SimulatedPort> port;
    FeuSweepControl control;
    FeuSweepReport report;
    std::optional<uint32_t> stopAt;  // stopped once the board has served this many counts
    std::vector<int> waits, set;
    std::vector<std::string> status;
    FeuPoints points;
};

TEST_F(FeuSweepTest, StepsTheVoltageAveragesAndRestoresTheWorkingRecord) {
    const FeuDacRecord working{1500, 0.5f};
    Board([&](devsim::FeuBoard& b) {
        b.code = working.code;
        b.coefficient = working.coefficient;
    });
    EXPECT_EQ(RunFeuSweep({1000, 1900, 100, 3}, 0.48828125f, control, report),
              FeuSweepEnd::Completed);

    Bytes line{26, 32};
    FeuPoints want;
    std::vector<int> wantSet, wantWaits{SweepWaits().settleMs};
    for (int u = 1000, i = 0; u <= 1900; u += 100, ++i) {
        const Bytes step = Write({uint16_t(u / 0.48828125), 0.48828125f});
        line.insert(line.end(), step.begin(), step.end());
        line.insert(line.end(), {5, 5, 5});
        want.emplace_back(float(u), Mean(u, 3 * i, 3 * i + 3));
        wantSet.push_back(u);
        wantWaits.push_back(SweepWaits().stepMs);
    }
    line.push_back(33);
    const Bytes restore = Write(working);
    line.insert(line.end(), restore.begin(), restore.end());
    EXPECT_EQ(Received(), line);
    // 1000 V with 0.48828125 V a unit: code 2048.
    EXPECT_EQ(Bytes(line.begin() + 2, line.begin() + 10),
              (Bytes{25, 25, 0x08, 0x00, 0x00, 0x00, 0xFA, 0x3E}));
    EXPECT_EQ(points, want);
    EXPECT_EQ(set, wantSet);
    EXPECT_EQ(waits, wantWaits);
    EXPECT_EQ(Record(), working);
    EXPECT_EQ(Board([](devsim::FeuBoard& b) { return b.switches; }),
              (std::vector<bool>{true, false}));
    // The status names the voltage of the record written back.
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), "Напряжение ФЭУ=750В");
}

TEST_F(FeuSweepTest, StoppedMidStepKeepsTheMeanOfItsReadingsAndRestores) {
    stopAt = 5;  // two readings into the second step
    EXPECT_EQ(RunFeuSweep({1000, 1900, 100, 3}, 0.48828125f, control, report),
              FeuSweepEnd::Stopped);
    EXPECT_EQ(points, (FeuPoints{{1000, Mean(1000, 0, 3)}, {1100, Mean(1100, 3, 5)}}));
    const Bytes received = Received();
    Bytes tail{33};
    const Bytes restore = Write({2048, 0.48828125f});
    tail.insert(tail.end(), restore.begin(), restore.end());
    ASSERT_GE(received.size(), tail.size());
    EXPECT_EQ(Bytes(received.end() - tail.size(), received.end()), tail);
    EXPECT_EQ(Record(), (FeuDacRecord{2048, 0.48828125f}));
}

TEST_F(FeuSweepTest, AFailedReadingCountsThePreviousAgain) {
    Board([](devsim::FeuBoard& b) {
        b.counts = [calls = 0](double, bool, uint32_t) mutable {
            return calls++ == 0 ? 100u : 1000u;
        };
    });
    port->sim().AddFault({.kind = devsim::FaultKind::NoReply, .code = 5, .skip = 1});
    EXPECT_EQ(RunFeuSweep({1000, 1100, 100, 3}, 0.48828125f, control, report),
              FeuSweepEnd::Completed);
    // 100, nothing (100 again), 1000.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].second, 400);
    EXPECT_NE(std::find(status.begin(), status.end(), "Ошибка связи"), status.end());
}

TEST_F(FeuSweepTest, AShortWorkingRecordStartsNothing) {
    port->sim().AddFault({.kind = devsim::FaultKind::ShortReply, .code = 26, .keepBytes = 5});
    EXPECT_EQ(RunFeuSweep({1000, 1900, 100, 3}, 0.48828125f, control, report),
              FeuSweepEnd::NotStarted);
    EXPECT_EQ(Received(), Bytes{26});
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(status, std::vector<std::string>{"Ошибка связи"});
    EXPECT_EQ(Record(), (FeuDacRecord{2048, 0.48828125f}));
}

TEST_F(FeuSweepTest, FramesWithModbus) {
    CommandLineOptions = "/modbus";
    Board([](devsim::FeuBoard& b) { b.on = true; });
    EXPECT_EQ(RunFeuSweep({1000, 1100, 100, 2}, 0.48828125f, control, report),
              FeuSweepEnd::Completed);
    const std::string read = ":039D";
    const std::string text = ":019F" + FeuFrame("02", FeuDacPayload({2048, 0.48828125f})) + read +
                             read + read + FeuFrame("02", FeuDacPayload({2252, 0.48828125f})) +
                             read + read + read + "!" + ":0208000000FA3E17";
    const Bytes received = Received();
    EXPECT_EQ(std::string(received.begin(), received.end()), text);
    // The first count of each step is thrown away; each reading is
    // followed by its pause.
    EXPECT_EQ(points, (FeuPoints{{1000, Mean(1000, 1, 3)}, {1100, Mean(1100, 4, 6)}}));
    const FeuSweepWaits w = SweepWaits();
    EXPECT_EQ(waits, (std::vector<int>{w.settleMs, w.stepMs, w.asciiReadingMs, w.asciiReadingMs,
                                       w.stepMs, w.asciiReadingMs, w.asciiReadingMs}));
}

}  // namespace
