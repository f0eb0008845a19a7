// The line's chosen faults and the states a clear can start in: each fault a
// plan names is made exactly, where and when it says, at the exchange it
// names; a drawn line of every kind makes bursts and placed bytes too; an
// instrument put in a state behaves as one that got there by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "devsim/memoryclear.h"
#include "devsim/models_actions.h"
#include "link/comport.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::LineFault;
using devsim::LineFaultKind;
using devsim::LineMoment;

const Bytes kClock{1, 2, 3, 4, 5, 6, 7};

std::unique_ptr<devsim::Model> ClockModel() {
    auto m = std::make_unique<devsim::Model>("clock");
    m->AddFixedReply('t', kClock);
    return m;
}

// Everything that comes for a request: the read ends once the instrument
// and the line have sent all they will.
Bytes Exchange(uint8_t request) {
    EXPECT_EQ(ComWrite(&request, 1, 100), 1);
    Bytes got(64);
    got.resize(size_t(ComRead(got.data(), got.size(), 5000)));
    return got;
}

// What the fault makes of the clock's answer, written out per kind.
Bytes Expected(const LineFault& f) {
    Bytes b = kClock;
    switch (f.kind) {
        case LineFaultKind::LoseRequest:
        case LineFaultKind::SpoilRequest:  // an unknown command: no answer
            return {};
        case LineFaultKind::LoseByte:
            b.erase(b.begin() + ptrdiff_t(f.at));
            return b;
        case LineFaultKind::SpoilByte:
            b[f.at] = f.becomes ? *f.becomes : uint8_t(b[f.at] ^ f.flip);
            return b;
        case LineFaultKind::Echo:
            b.insert(b.begin(), 't');
            return b;
        case LineFaultKind::Late:
            return b;
        case LineFaultKind::Twice:
            b.insert(b.end(), kClock.begin(), kClock.end());
            return b;
        case LineFaultKind::Stray:
        case LineFaultKind::Placed:
        case LineFaultKind::Burst:
            break;
    }
    // The answer goes at once, so bytes placed at a later time follow it.
    const size_t at = f.moment == LineMoment::AtRequest || f.moment == LineMoment::BeforeAnswer ? 0
                      : f.moment == LineMoment::InsideAnswer ? f.at
                                                             : b.size();
    b.insert(b.begin() + ptrdiff_t(at), f.bytes.begin(), f.bytes.end());
    return b;
}

TEST(DevsimPlannedFaults, EverySingleFaultIsMadeAsNamed) {
    const std::vector<LineFault> faults = devsim::EverySingleFault(
        {.exchange = 1, .requestBytes = 1, .answerBytes = 7, .waitEndsMs = {60}, .values = {'t'}});
    // Every kind, every byte of the answer, every moment.
    for (LineFaultKind k :
         {LineFaultKind::LoseRequest, LineFaultKind::SpoilRequest, LineFaultKind::LoseByte,
          LineFaultKind::Stray, LineFaultKind::SpoilByte, LineFaultKind::Echo, LineFaultKind::Late,
          LineFaultKind::Twice, LineFaultKind::Burst, LineFaultKind::Placed})
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const LineFault& f) {
            return f.kind == k;
        })) << devsim::LineFaultName(k);
    for (size_t at = 1; at < 7; ++at)
        EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [&](const LineFault& f) {
            return f.moment == LineMoment::InsideAnswer && f.at == at;
        }));
    SimulatedPort port(ClockModel(), kLineFormat8N1, 1);
    devsim::Simulator& sim = port.sim();
    for (const LineFault& f : faults) {
        SCOPED_TRACE(f.Describe());
        ComPurge();
        sim.SetLineFaults(std::vector<LineFault>{f});
        // Exchange 0 is spared: the plan names the second.
        EXPECT_EQ(Exchange('t'), kClock);
        Bytes got;
        const long long ms = ElapsedMs([&] { got = Exchange('t'); });
        EXPECT_EQ(got, Expected(f));
        if (f.kind == LineFaultKind::Late || f.moment == LineMoment::AtTime) {
            EXPECT_GE(ms, f.ms);
        }
        const std::vector<devsim::AppliedLineFault> made = sim.AppliedLineFaults();
        ASSERT_EQ(made.size(), 1u) << sim.LineFaultReport();
        EXPECT_EQ(made[0].kind, f.kind);
        EXPECT_EQ(made[0].exchange, 1u);
        EXPECT_NE(sim.LineFaultReport().find("planned"), std::string::npos);
    }
}

// A drawn line of every kind makes bursts of 2-8 bytes and placed bytes
// among the rest, and replays them from its seed.
TEST(DevsimPlannedFaults, DrawnLinesOfEveryKindAddBurstsAndPlacedBytes) {
    const auto converse = [](uint64_t seed) {
        SimulatedPort port(ClockModel(), kLineFormat8N1, 1);
        port.sim().SetLineFaults(seed, {.probability = 1,
                                        .perExchange = 1,
                                        .kinds = devsim::LineFaultMix::AllKinds(),
                                        .lateMaxMs = 30,
                                        .placedMaxMs = 30});
        Bytes answers;
        for (int i = 0; i < 40; ++i) {
            ComPurge();
            const Bytes got = Exchange('t');
            answers.insert(answers.end(), got.begin(), got.end());
        }
        return std::make_pair(answers, port.sim().AppliedLineFaults());
    };
    const auto [answers, made] = converse(11);
    bool burst = false, placed = false;
    for (const devsim::AppliedLineFault& f : made) {
        burst = burst || f.kind == LineFaultKind::Burst;
        placed = placed || f.kind == LineFaultKind::Placed;
    }
    EXPECT_TRUE(burst);
    EXPECT_TRUE(placed);
    const auto again = converse(11);
    EXPECT_EQ(again.first, answers);
    ASSERT_EQ(again.second.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(again.second[i].what, made[i].what);
}

// Each state a clear can start in, seen from the line and the instrument:
// what comes with nothing sent, and what the command byte then draws.
TEST(DevsimPlannedFaults, AClearStartsInEachStateAsIfTheInstrumentGotThere) {
    using devsim::ClearStart;
    struct Case {
        ClearStart start;
        Bytes unasked;     // what comes before anything is sent
        bool erasedFirst;  // erased before anything is sent
        Bytes toCommand;   // what the command byte then draws
        bool armedAfter;
    };
    const uint8_t e = 'E';
    const Case cases[] = {
        {ClearStart::Idle, {}, false, {e}, true},
        {ClearStart::Armed, {}, false, {0}, false},
        {ClearStart::Erasing, {0}, true, {e}, true},
        {ClearStart::Sending, devsim::EarlierAnswer(e), false, {e}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(devsim::ClearStartName(c.start));
        SimulatedPort port(devsim::MakeActionModel("infrared-clear"), kLineFormat8N1, 1);
        devsim::Simulator& sim = port.sim();
        const Bytes memory = sim.WithModel([](devsim::Model& m) { return m.memory; });
        sim.WithModel(
            [](devsim::Model& m) { return dynamic_cast<devsim::TwoStepClear&>(m).clearMs = 30; });
        devsim::StartClearIn(sim, c.start);
        Bytes unasked(16);
        unasked.resize(size_t(ComRead(unasked.data(), unasked.size(), 5000)));
        EXPECT_EQ(unasked, c.unasked);
        EXPECT_EQ(sim.WithModel([](devsim::Model& m) { return m.memory; }) != memory,
                  c.erasedFirst);
        EXPECT_EQ(Exchange(e), c.toCommand);
        EXPECT_EQ(sim.WithModel([](devsim::Model& m) {
            return dynamic_cast<devsim::TwoStepClear&>(m).clearArmed;
        }),
                  c.armedAfter);
        EXPECT_TRUE(sim.Received() == Bytes{e});
    }
}

}  // namespace
