// The clear's invariants beside the single-fault table: that the checker
// catches an exchange that tells nothing or tells wrong; that a sound line
// always ends decided, from every starting state; the routes by which one
// fault once made a false outcome, each a row; and drawn seeds of two or
// three faults, nothing excluded (ORVIK_FAULT_SEEDS=N runs N of them,
// ORVIK_FAULT_SEED=S replays one).
#include <chrono>
#include <cstdio>
#include <future>
#include <random>

#include "common/faultseeds.h"
#include "link/clear_fault_table.h"

namespace {

using namespace cleartable;
using devsim::ClearStart;
using devsim::LineFault;
using devsim::LineFaultKind;
using devsim::LineMoment;

// Copies of the clear broken on purpose: each must be caught.
TEST(MemoryClearInvariants, TheCheckerCatchesAnExchangeThatTellsNothingOrTellsWrong) {
    struct Broken {
        const char* what;
        ClearFunction clear;
        uint8_t result;  // the erase's final byte in the rows it runs on
    };
    const Broken broken[] = {
        {"always unknown", [](uint8_t, const ClearTiming&) { return ClearOutcome::Unanswered; }, 0},
        {"always cleared", [](uint8_t, const ClearTiming&) { return ClearOutcome::Cleared; }, 7},
        {"always failed", [](uint8_t, const ClearTiming&) { return ClearOutcome::Failed; }, 0},
        // Arms the instrument and says it failed.
        {"the command once, then failed",
         [](uint8_t command, const ClearTiming&) {
             ComWrite(&command, 1, 100);
             uint8_t echo = 0;
             ComRead(&echo, 1, 1000);
             return ClearOutcome::Failed;
         },
         7},
    };
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.what);
        for (const ClearInstrument& i : ClearInstruments()) {
            const Row row{i, ClearStart::Idle, kShortEraseMs, b.result, {}};
            EXPECT_FALSE(Violations(row, RunRow(row, b.clear)).empty()) << row.Describe();
        }
    }
}

// A sound line: every instrument, from every state, sound erase or failing,
// under each way it may listen while busy, told what its erase said, on the
// virtual line; and one instrument of each command byte so on the
// pseudo-terminal with its own waits (rows in children, as the table's).
TEST(MemoryClearInvariants, ASoundLineAlwaysEndsDecided) {
    std::vector<Row> rows;
    for (const ClearInstrument& i : ClearInstruments())
        for (const ClearStart start : devsim::kEveryClearStart)
            for (const int eraseMs : {kShortEraseMs, kLongEraseMs})
                for (const uint8_t result : {uint8_t(0), uint8_t(7)})
                    for (const devsim::Listening listening : devsim::kEveryListening)
                        rows.push_back({i, start, eraseMs, result, {}, false, listening});
    std::vector<Row> terminal;
    for (const ClearInstrument& i : OnePerCommandByte(ClearInstruments()))
        for (const ClearStart start : devsim::kEveryClearStart) {
            Row row{i, start, kShortEraseMs, 0, {}};
            row.ownWaits = true;
            terminal.push_back(row);
        }
    for (const auto& lines :
         {RunRowsInChildren(rows, TableJobs(), RunVirtualRow), RunTerminalRows(terminal, 8)})
        for (const std::string& line : lines) {
            EXPECT_FALSE(line.starts_with("U ")) << line;
            if (line.starts_with("V ")) ADD_FAILURE() << line.substr(2);
        }
}

// The routes by which one fault made a false outcome, each a row with what
// it must now tell and at most how many bytes it may send.
TEST(MemoryClearInvariants, EachRouteOfAFalseOutcomeIsToldWhatHappened) {
    const ClearInstrument fel{"defectoscope-clear", 2, false};
    const ClearInstrument infrared{"infrared-clear", 'E', true};
    struct Case {
        const char* what;
        Row row;
        ClearOutcome told;
        size_t mostSent;
    };
    const auto at = [](uint64_t x, LineFault f) {
        f.exchange = x;
        return f;
    };
    const LineFault spoilToZero{.kind = LineFaultKind::SpoilByte, .becomes = 0x00};
    const LineFault spoilToFF{.kind = LineFaultKind::SpoilByte, .becomes = 0xFF};
    const Case cases[] = {
        // An armed instrument answers in the echo's place; the repeat's echo
        // spoilt reads as a final answer.
        {"armed, the repeat's echo spoilt into 0x00, the erase failing",
         {fel, ClearStart::Armed, kShortEraseMs, 7, {at(1, spoilToZero)}},
         ClearOutcome::Failed,
         8},
        {"armed, the repeat's echo spoilt into 0xFF, the erase sound",
         {infrared, ClearStart::Armed, kShortEraseMs, 0, {at(1, spoilToFF)}},
         ClearOutcome::Cleared,
         8},
        // A byte of the line ahead of the final answer.
        {"a burst starting 0x00 within a failing erase",
         {fel,
          ClearStart::Idle,
          kLongEraseMs,
          7,
          {{.kind = LineFaultKind::Burst, .exchange = 1, .bytes = {0x00, 0x6D, 0xF2}}}},
         ClearOutcome::Failed,
         8},
        {"a stray 0x5A ahead of a sound erase's answer",
         {fel,
          ClearStart::Idle,
          kLongEraseMs,
          0,
          {{.kind = LineFaultKind::Stray, .exchange = 1, .bytes = {0x5A}}}},
         ClearOutcome::Cleared,
         8},
        {"the final 0 spoilt into 0xFF",
         {infrared, ClearStart::Idle, kShortEraseMs, 0, {at(1, spoilToFF)}},
         ClearOutcome::Cleared,
         8},
        // A copy of the command from the line while the instrument erases.
        {"erasing, the line returns the first byte",
         {fel, ClearStart::Erasing, kLongEraseMs, 0, {{.kind = LineFaultKind::Echo}}},
         ClearOutcome::Cleared,
         8},
        {"erasing, a stray command byte at the first",
         {infrared,
          ClearStart::Erasing,
          kLongEraseMs,
          0,
          {{.kind = LineFaultKind::Stray, .bytes = {'E'}}}},
         ClearOutcome::Cleared,
         8},
        // An armed instrument whose answer came late: told, not armed again.
        // A lone byte later than the echo wait may be a late echo spoilt as
        // well: the command once more tells (idle: it echoes, and the clear
        // is completed); the closing byte drops a first half.
        {"armed, the answer later than the echo wait",
         {fel, ClearStart::Armed, kLongEraseMs, 0, {}},
         ClearOutcome::Cleared,
         4},
        {"armed, the answer later than the echo wait, the erase failing",
         {infrared, ClearStart::Armed, kLongEraseMs, 7, {}},
         ClearOutcome::Failed,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ran ran = RunRow(c.row);
        for (const std::string& w : Violations(c.row, ran))
            ADD_FAILURE() << w << ": " << Show(c.row, ran);
        EXPECT_EQ(ran.outcome, c.told) << Show(c.row, ran);
        // The bytes of the clear and its first closing 'V': the further
        // ones go only to an instrument that never answers 'V'.
        Bytes sent = ran.sent;
        while (sent.size() >= 2 && sent.back() == kClearDropByte &&
               sent[sent.size() - 2] == kClearDropByte)
            sent.pop_back();
        EXPECT_LE(sent.size(), c.mostSent) << Show(c.row, ran);
    }
}

// The second half goes as soon as the echo has come and the line is quiet,
// not at the end of the echo wait: the families' own waits, on a line that
// does not tell when it has nothing more.
TEST(MemoryClearInvariants, TheSecondHalfFollowsAPromptEchoAtOnce) {
    for (const ClearInstrument& i : ClearInstruments()) {
        SCOPED_TRACE(i.model);
        SimulatedPort port(devsim::MakeModel(i.model), kLineFormat8N1, 1);
        // Reads wait as on a real line, where nothing tells that no more will come.
        port.DetachFarEnd();
        ClearTiming timing = i.simple ? SimpleClearTiming() : DefectoscopeClearTiming(5000);
        timing.dropAnswered = i.dropAnswered;
        EXPECT_EQ(ClearMemoryExchange(i.command, timing), ClearOutcome::Cleared);
        // The command twice, and the closing byte (each of them, to an
        // instrument that does not answer it).
        const size_t sent = 2 + (i.dropAnswered ? 1 : kClearDrops);
        ASSERT_TRUE(port.sim().WaitReceived(
            sent, std::chrono::steady_clock::now() + std::chrono::milliseconds(BoundMs(5000))));
        const auto times = port.sim().ReceivedTimes();
        ASSERT_EQ(times.size(), sent);
        EXPECT_EQ(port.sim().Received().back(), kClearDropByte);
        EXPECT_LT(times[1] - times[0], std::chrono::milliseconds(timing.echoMs));
    }
}

TEST(MemoryClearInvariants, TwoOrThreeFaultsAreToldWhatHappenedOrNamed) {
    const std::vector<ClearInstrument> instruments = ClearInstruments();
    size_t named = 0, undecided = 0, rows = 0;
    const std::vector<uint64_t> seeds = testsupport::FaultSeeds(kDrawnRowsOnceFailed, 1, 40);
    for (const uint64_t seed : seeds) {
        Row row = DrawnRow(seed, instruments);
        // As drawn, and, where the instrument has a length read, with the
        // clear confirming its final 0 by it as the program does.
        for (const bool confirmed : {false, true}) {
            if (confirmed && !row.instrument.confirm) continue;
            row.confirmed = confirmed;
            const Ran ran = RunRow(row);
            ++rows;
            if (ran.Unknown()) ++undecided;
            if (ForgesTheEnd(row, ran)) {
                ++named;
                std::printf("  named: seed %llu: %s\n", (unsigned long long)seed,
                            row.Describe().c_str());
            }
            for (const std::string& w : Violations(row, ran))
                ADD_FAILURE() << "seed " << seed << ": " << w << ": " << Show(row, ran);
        }
    }
    std::printf("%zu seeds, %zu rows, %zu undecided, %zu of the named limit\n", seeds.size(), rows,
                undecided, named);
}

}  // namespace

namespace {

// A line that returns every byte, and an instrument whose own echo comes
// later than the quiet after the line's copy: the two copies never fall into
// one listening. The clear ends within its bound, with no more bytes than
// its bound, tells what happened and leaves no instrument armed.
TEST(MemoryClearInvariants, AnEchoingLineWithALateEchoEndsWithinTheBound) {
    using Echo = devsim::TwoStepClear::ClearEcho;
    for (const ClearInstrument& i : TableInstruments())
        for (const uint8_t result : {uint8_t(0), uint8_t(7)}) {
            SCOPED_TRACE(i.model + ", erase ending " + std::to_string(result));
            SimulatedPort port(devsim::MakeModel(i.model), kLineFormat8N1, 1);
            devsim::Simulator& sim = port.sim();
            const Bytes before = sim.WithModel([](devsim::Model& m) { return m.memory; });
            sim.WithModel([&](devsim::Model& m) {
                auto& c = dynamic_cast<devsim::TwoStepClear&>(m);
                c.clearMs = kShortEraseMs;
                c.clearResult = result;
                c.clearEcho = Echo::Late;
                c.clearEchoLateMs = 3 * kQuietMs;
                return 0;
            });
            sim.SetEcho(true);
            const ClearTiming timing = TableTiming(i);
            std::future<ClearOutcome> clear = std::async(
                std::launch::async, [&] { return ClearMemoryExchange(i.command, timing); });
            // The whole bound is the echo waits and final waits of a clear
            // and a failure's new one; far more means it never ends.
            const auto bound = std::chrono::milliseconds(
                BoundMs(2 * timing.echoMs + 3 * timing.finalMs + 20 * timing.quietMs) + 5000);
            ASSERT_EQ(clear.wait_for(bound), std::future_status::ready) << "the clear never ended";
            const ClearOutcome outcome = clear.get();
            const bool erased = sim.WithModel([](devsim::Model& m) { return m.memory; }) != before;
            const bool armed = sim.WithModel(
                [](devsim::Model& m) { return dynamic_cast<devsim::TwoStepClear&>(m).clearArmed; });
            const std::string told = ClearOutcomeText(outcome, kDefectoscopeClearTexts);
            EXPECT_LE(sim.Received().size(), size_t(kClearMostSent));
            EXPECT_TRUE(outcome != ClearOutcome::Cleared || erased) << told;
            EXPECT_TRUE(outcome != ClearOutcome::Failed || !erased) << told;
            EXPECT_FALSE(armed) << told;
        }
}

}  // namespace
