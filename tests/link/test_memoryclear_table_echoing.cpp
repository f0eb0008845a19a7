// A line that returns every byte (as half-duplex adapters do), and an
// instrument whose own echo comes later than the quiet after the line's
// copy, up to the whole echo wait and past it: the two copies never fall
// into one listening. On the virtual line with the families' own waits,
// with and without a progress channel: every clear ends within its bound
// and its bytes, tells what happened (or that it is not known) and leaves
// no instrument armed; and since the line's copy comes at once, the line is
// known to echo, so a sound erase is told decided.
#include <stdexcept>

#include "link/clear_fault_table.h"
#include "link/progresschannel.h"

namespace {

using namespace cleartable;

// The virtual line, ended by an exception once the clear has written more
// bytes or let more time pass than any clear may: a clear that never ends
// fails its row instead of hanging the test.
class GuardedLine final : public Line {
  public:
    struct Endless : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    GuardedLine(devsim::VirtualLine& line, Clock::duration most)
        : line_(line), limit_(line.Now() + most) {}

    Clock::time_point Now() override { return line_.Now(); }
    void Sleep(int ms) override {
        line_.Sleep(ms);
        Check();
    }
    int Write(const void* data, size_t count, int timeoutMs) override {
        written_ += count;
        Check();
        return line_.Write(data, count, timeoutMs);
    }
    int Read(void* buffer, size_t count, int timeoutMs) override {
        Check();
        return line_.Read(buffer, count, timeoutMs);
    }
    void Purge() override { line_.Purge(); }
    bool Open() override { return line_.Open(); }
    void Close() override { line_.Close(); }
    int Setup(const std::string& format, uint8_t handshake) override {
        return line_.Setup(format, handshake);
    }
    bool IsOpen() override { return line_.IsOpen(); }

  private:
    void Check() {
        if (written_ > 4 * size_t(kClearMostSent)) throw Endless("bytes without end");
        if (line_.Now() > limit_) throw Endless("time without end");
    }
    devsim::VirtualLine& line_;
    Clock::time_point limit_;
    size_t written_ = 0;
};

// The whole bound of a clear: its echo wait, a final wait for an erase
// under way and one for its own, a failure's new clear (an echo wait and a
// final wait), the confirming read's two tries and the closing 'V's, and the
// quiet before each byte.
std::chrono::milliseconds Bound(const ClearTiming& t) {
    return std::chrono::milliseconds(2 * t.echoMs + 3 * t.finalMs + 2 * t.confirmMs +
                                     kClearDrops * t.echoMs +
                                     (kClearMostSent + 4) * (t.quietMs + t.writeMs));
}

TEST(MemoryClearTable, AnEchoingLineWithAnEchoLaterThanTheQuietEndsDecidedWithinTheBound) {
    using Echo = devsim::TwoStepClear::ClearEcho;
    size_t rows = 0, undecided = 0;
    for (const ClearInstrument& instrument : ClearInstruments())
        for (const int echoLateMs : {3 * kClearQuietMs, 500, 1000})
            for (const int eraseMs : {kShortEraseMs, kLongEraseMs})
                for (const uint8_t result : {uint8_t(0), uint8_t(7)})
                    for (const bool withProgress : {false, true}) {
                        Row row{instrument, devsim::ClearStart::Idle, eraseMs, result, {}};
                        row.ownWaits = true;
                        const std::string what = row.Describe() + ", the line returning every " +
                                                 "byte, the echo " + std::to_string(echoLateMs) +
                                                 " ms late" +
                                                 (withProgress ? ", with a progress channel" : "");
                        SCOPED_TRACE(what);
                        Bytes before;
                        auto line = devsim::OpenRow(
                            {.model = instrument.model,
                             .lineFormat = VirtualLineFormat(),
                             .prepare =
                                 [&](devsim::Model& m) {
                                     auto& c = dynamic_cast<devsim::TwoStepClear&>(m);
                                     c.clearMs = eraseMs;
                                     c.clearResult = result;
                                     c.clearEcho = Echo::Late;
                                     c.clearEchoLateMs = echoLateMs;
                                     before = m.memory;
                                 },
                             .echo = true});
                        ASSERT_TRUE(line);
                        ClearTiming timing =
                            instrument.simple ? SimpleClearTiming() : DefectoscopeClearTiming();
                        timing.dropAnswered = instrument.dropAnswered;
                        GuardedLine guarded(*line, Bound(timing));
                        ProgressChannel progress;
                        const auto start = line->Now();
                        Ran ran;
                        try {
                            ran.outcome = ClearMemoryExchange(guarded, instrument.command, timing,
                                                              withProgress ? &progress : nullptr);
                        } catch (const GuardedLine::Endless& e) {
                            ADD_FAILURE() << "the clear never ended: " << e.what();
                            continue;
                        }
                        ++rows;
                        const auto took = line->Now() - start;
                        ran.told = ClearOutcomeText(ran.outcome, kDefectoscopeClearTexts);
                        ASSERT_TRUE(line->Settle());
                        ran.erased =
                            line->WithModel([](devsim::Model& m) { return m.memory; }) != before;
                        ran.armed = line->WithModel([](devsim::Model& m) {
                            return dynamic_cast<devsim::TwoStepClear&>(m).clearArmed;
                        });
                        ran.sent = line->Received();
                        EXPECT_LE(took, Bound(timing));
                        EXPECT_LE(ran.sent.size(), size_t(kClearMostSent));
                        EXPECT_TRUE(ran.outcome != ClearOutcome::Cleared || ran.erased)
                            << ran.told;
                        EXPECT_TRUE(ran.outcome != ClearOutcome::Failed || !ran.erased)
                            << ran.told;
                        EXPECT_TRUE(!ran.armed || ran.Unknown()) << ran.told;
                        if (withProgress) {
                            EXPECT_EQ(progress.Note(), "");
                        }
                        // The line's copy comes at once: the line is known to
                        // echo, and a sound erase is told as it ended. An
                        // echo later than the whole echo wait is a silence
                        // first: such rows may end unknown.
                        if (echoLateMs < timing.echoMs) {
                            EXPECT_EQ(ran.outcome,
                                      result == 0 ? ClearOutcome::Cleared : ClearOutcome::Failed)
                                << ran.told;
                        }
                        if (ran.Unknown()) ++undecided;
                    }
    std::printf("an echoing line, the echo late: %zu rows, %zu sound, %zu undecided\n", rows,
                rows - undecided, undecided);
    EXPECT_EQ(rows, 552u);
    EXPECT_EQ(undecided, 0u);
}

}  // namespace
