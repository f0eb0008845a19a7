// The two-step memory clear on lines that spoil it by chance (the simulator's
// seeded line faults), on every simulated instrument that has one, checked
// against what the instrument did rather than against listed outcomes:
// - "cleared" only when the instrument's memory was erased;
// - "failed" only when it was not;
// - the instrument left waiting for the second half of a clear only when the
//   user is told that the state of its memory is unknown;
// - a break ends the exchange at once, whichever wait it lands in.
// Each seed draws the instrument, how it starts (plain, or armed by an
// earlier stray command byte), its echo and erase, the outcome of its erase,
// the line's one fault and whether and when the user breaks off; a failure
// names the seed (ORVIK_FAULT_SEED=S replays it, ORVIK_FAULT_SEEDS=N runs N).
//
// What no reading can tell is left out of the draw, so that a failure is
// always the exchange's: the bare byte that ends an erase crosses the line
// whole (a spoilt one reads as a true one); at most one fault a clear (an
// instrument that erased and one whose echo was spoilt answer the repeated
// command alike, but for the echo, which a second fault can spoil as
// well); no line fault on an instrument armed before (its final answer to
// the first byte can come after the program's second byte when the line
// echoed the first); and an echo that comes late only ahead of a short erase
// (the late echo of the first byte can come after the repeated command,
// ahead of the answer to it).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/faultseeds.h"
#include "common/support.h"
#include "devsim/guide.h"
#include "devsim/memoryclear.h"
#include "link/clear_fault_table.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/progresschannel.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Echo = devsim::TwoStepClear::ClearEcho;
using namespace std::chrono_literals;

// The echo wait here, shorter than the families' (500 and 1000 ms) so that
// many seeds run in little time: what the exchange decides rests on which
// bytes come within it and which later, and the draw's late echoes, long
// erases and late answers are measured from it. A machine so busy that a
// prompt echo misses it only takes the exchange down another route.
constexpr int kEchoMs = 200;
// The longest a final answer that comes can take here: the erase and a late
// answer together, with slack for a busy machine. A final wait that nothing
// ends is broken off once the line has been silent kSilentMs.
constexpr int kFinalMs = 6000;
constexpr auto kSilentMs = std::chrono::milliseconds(300);

using cleartable::ClearInstrument;
using cleartable::ClearInstruments;

ClearTiming TimingOf(const ClearInstrument& i) {
    ClearTiming t = i.simple ? SimpleClearTiming() : DefectoscopeClearTiming();
    t.echoMs = kEchoMs;
    return t;
}

struct Scenario {
    ClearInstrument instrument;
    bool armed = false;
    Echo echo = Echo::Prompt;
    int eraseMs = 0;
    uint8_t result = 0;
    bool lineFaults = false;
    int breakAtMs = -1;  // when the user breaks off (-1: never)

    std::string Describe(uint64_t seed) const {
        const char* echoes[] = {"prompt", "none", "late", "deaf"};
        return "seed " + std::to_string(seed) + ": " + instrument.model +
               (armed ? ", armed before" : ", plain") + ", echo " + echoes[int(echo)] + ", erase " +
               std::to_string(eraseMs) + " ms ending " + std::to_string(result) +
               (lineFaults ? ", line faults" : ", sound line") +
               (breakAtMs >= 0 ? ", break at " + std::to_string(breakAtMs) + " ms" : "");
    }
};

Scenario Draw(uint64_t seed, const std::vector<ClearInstrument>& instruments) {
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ULL + 1);
    const auto below = [&](uint64_t n) { return rng() % n; };
    Scenario s;
    s.instrument = instruments[below(instruments.size())];
    const int echoMs = TimingOf(s.instrument).echoMs;
    s.armed = below(4) == 0;
    s.lineFaults = !s.armed;
    const Echo echoes[] = {Echo::Prompt, Echo::Prompt, Echo::None, Echo::Late};
    s.echo = echoes[below(4)];
    const int erases[] = {0, 50, echoMs + 150};
    s.eraseMs = erases[below(s.echo == Echo::Late ? 2 : 3)];
    const uint8_t failures[] = {1, 7, 0xE1, 0xFF};
    if (below(3) == 0) s.result = failures[below(4)];
    if (s.result == s.instrument.command) s.result = 0x55;
    if (below(4) == 0) s.breakAtMs = int(below(3 * echoMs));
    return s;
}

// Seeds that showed faults of the exchange before it was mended (20, 39 and
// 47 among the first 50 as well): an echo spoilt into 0x00 told cleared with
// nothing erased (71, 81), a late echo spoilt into another byte told failed
// with the instrument left armed (298), an echo that came twice (78) or that
// the line returned as well (89, 148) told failed though erased, a 0x00 with
// no echo told cleared (143), a stray byte right behind the echo taken for
// the final answer (277, 398).
// Later, a late echo spoilt into 0x00 taken for the final answer, the
// instrument left armed (123, 240).
const std::vector<uint64_t> kOnceFailed = {71, 78, 81, 89, 123, 143, 148, 240, 277, 298, 398};

TEST(MemoryClearFaults, NothingIsToldThatTheInstrumentDidNotDo) {
    testsupport::Restore<DeviceActionTimeouts> timeouts(ActionTimeouts());
    ActionTimeouts().simpleClearFinalMs = kFinalMs;
    ActionTimeouts().defectoscopeClearFinalMs = kFinalMs;
    const std::vector<ClearInstrument> instruments = ClearInstruments();
    ASSERT_GE(instruments.size(), 4u);
    for (const uint64_t seed : testsupport::FaultSeeds(kOnceFailed, 1, 50)) {
        const Scenario s = Draw(seed, instruments);
        const ClearTiming timing = TimingOf(s.instrument);
        SimulatedPort port(devsim::MakeModel(s.instrument.model), kLineFormat8N1, 1);
        devsim::Simulator& sim = port.sim();
        const uint8_t command = s.instrument.command;
        auto clearState = [&](auto&& f) {
            return sim.WithModel(
                [&](devsim::Model& m) { return f(dynamic_cast<devsim::TwoStepClear&>(m)); });
        };
        clearState([&](devsim::TwoStepClear& c) {
            c.clearMs = s.eraseMs;
            c.clearResult = s.result;
            return 0;
        });
        if (s.armed) {
            // A stray command byte before, echoed.
            ASSERT_EQ(ComWrite(&command, 1, 100), 1);
            uint8_t echo = 0;
            ASSERT_EQ(ComRead(&echo, 1, 5000), 1);
            ASSERT_EQ(echo, command);
        }
        clearState([&](devsim::TwoStepClear& c) {
            c.clearEcho = s.echo;
            c.clearEchoLateMs = timing.echoMs + 150;
            return 0;
        });
        const Bytes before = sim.WithModel([](devsim::Model& m) { return m.memory; });
        sim.ClearReceived();
        if (s.lineFaults)
            sim.SetLineFaults(seed, {.probability = 0.5,
                                     .perExchange = 1,
                                     .maxFaults = 1,
                                     .lateMinMs = 50,
                                     .lateMaxMs = timing.echoMs + 200,
                                     .spareOutcomes = true});

        ProgressChannel progress;
        const auto start = std::chrono::steady_clock::now();
        std::future<ClearOutcome> clear = std::async(
            std::launch::async, [&] { return ClearMemoryExchange(command, timing, &progress); });
        // The user breaks off at the moment drawn, if the exchange still
        // runs, and otherwise once the line has stayed silent a while: with
        // nothing on its way, the exchange can only be waiting for what will
        // not come, and every wait must end by a break.
        bool brokenOff = false;
        auto brokenAt = std::chrono::steady_clock::time_point::max();
        devsim::Simulator::LineState line = sim.Line();
        auto lineChanged = start;
        while (clear.wait_for(10ms) != std::future_status::ready) {
            const auto now = std::chrono::steady_clock::now();
            const devsim::Simulator::LineState l = sim.Line();
            if (l.received != line.received || l.sent != line.sent || !l.answered)
                lineChanged = now;
            line = l;
            if (brokenOff) {
                if (now - brokenAt > std::chrono::milliseconds(BoundMs(2000))) break;
                continue;
            }
            const bool drawn =
                s.breakAtMs >= 0 && now - start >= std::chrono::milliseconds(s.breakAtMs);
            if (drawn || now - lineChanged >= kSilentMs) {
                progress.RequestBreak();
                brokenOff = true;
                brokenAt = now;
            }
        }
        if (clear.wait_for(0s) != std::future_status::ready) {
            clear.wait();
            ADD_FAILURE() << s.Describe(seed) << "\n"
                          << sim.LineFaultReport() << "\nthe exchange went on after the break";
            continue;
        }
        const std::string what = s.Describe(seed) + "\n" + sim.LineFaultReport();
        const ClearOutcome outcome = clear.get();
        const std::string told = ClearOutcomeText(outcome, kDefectoscopeClearTexts);
        const bool erased = sim.WithModel([](devsim::Model& m) { return m.memory; }) != before;
        const bool armed = clearState([](devsim::TwoStepClear& c) { return c.clearArmed; });
        const bool unknown = told.find("состояние памяти прибора неизвестно") != std::string::npos;
        const std::string seen = what + "\ntold \"" + told + "\", the program sent " +
                                 testing::PrintToString(sim.Received()) +
                                 (erased ? ", erased" : ", not erased") +
                                 (armed ? ", left armed" : "");
        EXPECT_TRUE(outcome != ClearOutcome::Cleared || erased) << seen;
        EXPECT_TRUE(outcome != ClearOutcome::Failed || !erased) << seen;
        EXPECT_TRUE(unknown || !armed) << seen;
    }
}

}  // namespace
