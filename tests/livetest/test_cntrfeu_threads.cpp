// labels: thread
// The counting characteristic window closed, or destroyed, while its sweep
// runs: the sweep stops within its step, the photomultiplier is switched off
// and the working record written back before the window goes.

#include "feuwindow_support.h"

namespace {

using feuwindow::Bytes;
using feuwindow::FeuWindowTest;

TEST_F(FeuWindowTest, ClosedMidSweepSwitchesOffAndRestoresBeforeItCloses) {
    const FeuDacRecord working{1800, 0.5f};
    Board([&](devsim::FeuBoard& b) {
        b.code = working.code;
        b.coefficient = working.coefficient;
    });
    Open();
    SweepWaits().stepMs = 60000;
    Sweep("1000", "1900", "100", "3");
    ASSERT_TRUE(FirstStepSet());
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    // The sweep's end, then the window's own switching off.
    Bytes tail = OffAndRestore(working);
    tail.push_back(33);
    EXPECT_TRUE(EndsWith(Received(), tail));
    EXPECT_EQ(Record(), working);
    EXPECT_EQ(Board([](devsim::FeuBoard& b) { return b.on; }), false);
}

TEST_F(FeuWindowTest, DestroyedMidSweepStillRestores) {
    Open();
    // Readings as fast as the board answers, many of them.
    Sweep("1000", "1900", "1", "1000");
    ASSERT_TRUE(FirstStepSet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Board(&devsim::FeuBoard::readings) > 20; }, 10000));
    window.reset();
    EXPECT_TRUE(EndsWith(Received(), [&] {
        Bytes t = OffAndRestore({2048, 0.48828125f});
        t.push_back(33);
        return t;
    }()));
    EXPECT_EQ(Record(), (FeuDacRecord{2048, 0.48828125f}));
}

}  // namespace
