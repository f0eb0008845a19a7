// labels: thread
// The gamma live test's poll thread against its window's own exchanges: the
// photomultiplier switched back and forth while the ticks come as fast as
// they can, and the window closed after a varying number of polls. Each
// switch byte lands between two whole polls, and every close leaves the
// photomultiplier off with the thread gone.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <random>

#include "base/calibration_series.h"
#include "base/globals.h"
#include "common/support.h"
#include "devsim/models_bytememory.h"
#include "link/simulated_port.h"
#include "livetest/feuboard.h"
#include "livetest/pel32.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct GammaRun {
    GammaRun() {
        port = std::make_unique<SimulatedPort>(devsim::MakeByteMemoryModel("pel32m-memory"),
                                               kLineFormat8N1);
        PortClose();
        DeviceModelName = "ПЕЛ-32М";
        window = std::make_unique<TPEL32>();
        port->sim().ClearReceived();  // the opening's 17 and 19
        window->show();
        window->TIMEPRT->setInterval(1);
    }
    ~GammaRun() {
        window.reset();
        port.reset();
        DeviceModelName.clear();
    }
    bool WaitPolls(uint32_t n) {
        const uint32_t at = window->TicksApplied();
        return QTest::qWaitFor([&] { return window->TicksApplied() >= at + n; }, 30000);
    }
    std::vector<bool> Switches() {
        return port->sim().WithModel([](devsim::Model& m) {
            return static_cast<devsim::ByteMemoryModel&>(m).board.switches;
        });
    }
    // Closes the window and waits until the board has taken every switch
    // byte the window sent, the close's switch-off the last of them (count
    // in all): a byte is on the line when its write returns, but the
    // simulated board reads it on a thread of its own, which a busy machine
    // may not have run yet. False when fewer came.
    bool CloseAndWaitForSwitches(size_t count) {
        window->close();
        return QTest::qWaitFor([&] { return Switches().size() >= count; }, 30000);
    }
    std::unique_ptr<SimulatedPort> port;
    std::unique_ptr<TPEL32> window;
};

TEST(GammaWindowThreads, SwitchingWhilePollingNeverSplitsAPoll) {
    testsupport::Restore<std::string> options(CommandLineOptions, "");
    GammaRun run;
    ASSERT_TRUE(run.WaitPolls(2));
    for (int k = 0; k < 10; ++k) {
        run.window->FEUONOFF->click();
        ASSERT_TRUE(run.WaitPolls(1 + k % 3));
    }
    ASSERT_TRUE(run.CloseAndWaitForSwitches(11));
    Bytes sent = run.port->sim().Received();
    // The close ends the thread between two exchanges: the last poll may be
    // cut short right before the switch-off that ends the line.
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back(), kFeuOff);
    sent.pop_back();
    for (const Bytes& cutPoll : {Bytes{19, 1}, Bytes{19}}) {
        if (sent.size() >= cutPoll.size() &&
            std::equal(cutPoll.begin(), cutPoll.end(), sent.end() - ptrdiff_t(cutPoll.size()))) {
            sent.resize(sent.size() - cutPoll.size());
            break;
        }
    }
    // The polls as whole groups of 19, 1, 5, the switch bytes between them.
    size_t switches = 0;
    for (size_t i = 0; i < sent.size();) {
        if (sent[i] == kFeuOn || sent[i] == kFeuOff) {
            ++switches;
            ++i;
            continue;
        }
        ASSERT_LE(i + 3, sent.size()) << i;
        ASSERT_EQ(Bytes(sent.begin() + ptrdiff_t(i), sent.begin() + ptrdiff_t(i + 3)),
                  (Bytes{19, 1, 5}))
            << "at " << i;
        i += 3;
    }
    EXPECT_EQ(switches, 10u);
    const std::vector<bool> board = run.Switches();
    ASSERT_EQ(board.size(), 11u);
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(board[k], k % 2 == 0) << k;
    EXPECT_FALSE(board.back());
}

TEST(GammaWindowThreads, ClosedAfterAnyNumberOfPolls) {
    testsupport::Restore<std::string> options(CommandLineOptions);
    std::mt19937 rng(111);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        CommandLineOptions = k % 2 ? "/modbus" : "";
        GammaRun run;
        ASSERT_TRUE(run.WaitPolls(rng() % 6));
        const bool clicked = k % 3 == 0;
        if (clicked) run.window->FEUONOFF->click();
        ASSERT_TRUE(run.CloseAndWaitForSwitches(clicked ? 2 : 1));
        EXPECT_FALSE(run.window->PollSession()->Running());
        EXPECT_FALSE(run.Switches().back());
        EXPECT_EQ(DeleteCalibrationSeries(), 0u);
    }
}

}  // namespace
