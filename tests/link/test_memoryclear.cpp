// The two-step memory clear over everything an instrument and its line can
// do: erases from none to longer than the echo wait, an instrument that is
// plain or already waiting for the second half of a clear, and an echo that
// comes at once, never, late, after a 0x00 from the line, or an instrument
// that hears nothing, or never tells the end of its erase. Each family's own
// waits, with the final wait shortened through the clear's timeouts; per
// case the text the user gets, the bytes the instrument received and its
// memory afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/support.h"
#include "devsim/models_actions.h"
#include "link/comport.h"
#include "link/deviceexchanges.h"
#include "link/progresschannel.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::ActionModel;
using Echo = ActionModel::ClearEcho;

constexpr const char* kNoEchoNoEnd =
    "Нет эха команды очистки и ответа о её окончании: состояние памяти прибора неизвестно";
constexpr const char* kNoEnd =
    "Нет ответа об окончании очистки: состояние памяти прибора неизвестно";

struct Family {
    const char* name;
    const char* simulated;
    uint8_t command;
    int& finalMs;  // the family's final wait in the clear's timeouts
    ClearTiming (*timing)();
    ClearTexts texts;
};

// How the line carries the echo of the first byte.
struct Line {
    const char* name;
    Echo echo;
    bool zeroFirst;  // a 0x00 from the line before the answer
    bool endLost;    // the final answer never comes
};

enum class State { Plain, Armed };

// What the user is told, what the instrument got and how it is left.
enum class Told { Cleared, NoEchoNoEnd, NoEnd };
struct Outcome {
    Told told;
    bool secondByte;  // the command went out twice
    bool erased;      // the instrument's memory
    bool leftArmed;   // still waiting for the second half
};

Outcome Expected(State state, const Line& line) {
    if (line.echo == Echo::Deaf)  // nothing heard, nothing answered
        return {Told::NoEchoNoEnd, false, false, state == State::Armed};
    // An instrument that waits for the second half erases on the first byte
    // and answers 0 in place of the echo, whatever the line does to echoes.
    if (state == State::Armed)
        return {line.endLost ? Told::NoEchoNoEnd : Told::Cleared, false, true, false};
    // Without an echo it waits for the second byte, which never goes out.
    if (line.echo == Echo::None) return {Told::NoEchoNoEnd, false, false, true};
    // A late echo and one after a 0 from the line are echoes.
    return {line.endLost ? Told::NoEnd : Told::Cleared, true, true, false};
}

TEST(MemoryClear, EveryEraseInstrumentAndLineIsToldWhatHappened) {
    testsupport::Restore<DeviceActionTimeouts> timeouts(ActionTimeouts());
    const Family families[] = {
        {"simple recorder", "infrared-clear", 'E', ActionTimeouts().simpleClearFinalMs,
         SimpleClearTiming, kSimpleClearTexts},
        {"defectoscope", "defectoscope-clear", 2, ActionTimeouts().defectoscopeClearFinalMs,
         [] { return DefectoscopeClearTiming(); }, kDefectoscopeClearTexts},
    };
    const Line lines[] = {
        {"echo", Echo::Prompt, false, false},    {"no echo", Echo::None, false, false},
        {"late echo", Echo::Late, false, false}, {"0x00, then the echo", Echo::Prompt, true, false},
        {"silence", Echo::Deaf, false, false},   {"echo, then no end", Echo::Prompt, false, true},
    };
    for (const Family& f : families) {
        const int echoMs = f.timing().echoMs;
        for (const int eraseMs : {0, 50, 500, 2000, echoMs + 500}) {
            for (const State state : {State::Plain, State::Armed}) {
                for (const Line& line : lines) {
                    SCOPED_TRACE(std::string(f.name) + ", erase " + std::to_string(eraseMs) +
                                 " ms, " + (state == State::Armed ? "armed" : "plain") + ", " +
                                 line.name);
                    const Outcome want = Expected(state, line);
                    SimulatedPort port(devsim::MakeActionModel(f.simulated), kLineFormat8N1, 1);
                    devsim::Simulator& sim = port.sim();
                    sim.WithModel(
                        [&](devsim::Model& m) { static_cast<ActionModel&>(m).clearMs = eraseMs; });
                    if (state == State::Armed) {
                        // A stray command byte before, echoed.
                        ASSERT_EQ(ComWrite(&f.command, 1, 100), 1);
                        uint8_t echo = 0;
                        ASSERT_EQ(ComRead(&echo, 1, 5000), 1);
                        ASSERT_EQ(echo, f.command);
                        sim.ClearReceived();
                    }
                    const Bytes memory = sim.WithModel([](devsim::Model& m) { return m.memory; });
                    sim.WithModel([&](devsim::Model& m) {
                        auto& s = static_cast<ActionModel&>(m);
                        s.clearEcho = line.echo;
                        s.clearEchoLateMs = echoMs + 300;
                        s.clearLineZero = line.zeroFirst;
                        s.clearEndLost = line.endLost;
                    });
                    // A final answer that comes has all the slack; one that
                    // never comes costs the whole wait.
                    const bool answerComes = want.told == Told::Cleared;
                    f.finalMs = answerComes ? 10000 : 300;
                    ProgressChannel progress;
                    const ClearOutcome outcome =
                        ClearMemoryExchange(f.command, f.timing(), &progress);

                    const char* told[] = {f.texts.cleared, kNoEchoNoEnd, kNoEnd};
                    EXPECT_EQ(ClearOutcomeText(outcome, f.texts), told[int(want.told)]);
                    const Bytes sent =
                        want.secondByte ? Bytes{f.command, f.command} : Bytes{f.command};
                    EXPECT_EQ(sim.Received(), sent);
                    const Bytes after = sim.WithModel([](devsim::Model& m) { return m.memory; });
                    EXPECT_EQ(after, want.erased ? Bytes(memory.size(), 0xFF) : memory);
                    EXPECT_EQ(sim.WithModel([](devsim::Model& m) {
                        return static_cast<ActionModel&>(m).clearArmed;
                    }),
                              want.leftArmed);
                    EXPECT_EQ(progress.Note(), "");
                }
            }
        }
    }
}

}  // namespace
