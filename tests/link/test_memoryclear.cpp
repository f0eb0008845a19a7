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
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/support.h"
#include "devsim/models_actions.h"
#include "devsim/virtualline.h"
#include "link/clear_fault_table.h"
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
    int sent;        // how many times the command went out
    bool erased;     // the instrument's memory
    bool leftArmed;  // still waiting for the second half
};

// Nothing where the erase ends with the echo wait: either reading may come,
// and only what the user is told is checked against what happened.
std::optional<Outcome> Expected(State state, const Line& line, int eraseMs, int echoMs) {
    if (line.echo == Echo::Deaf)  // nothing heard, nothing answered
        return Outcome{Told::NoEchoNoEnd, 1, false, state == State::Armed};
    if (state == State::Armed) {
        // An instrument that waits for the second half erases on the first
        // byte and answers in place of the echo, whatever the line does to
        // echoes. An answer later than the echo wait is the end of that
        // erase, told as it is. One within it may be a spoilt echo: the
        // command once more tells (the instrument, idle, echoes it, or
        // arms without an echo and what it holds is not told), and the
        // clear is completed. Where the erase ends with the echo wait either
        // reading comes, and the bytes sent are not looked at (0).
        // A lone byte later than the echo wait has two readings as well (the
        // end of that erase, or a late echo spoilt): the command once more
        // tells, and the clear is completed. No instrument that hears is
        // left armed: a clear whose last byte was the command ends with one
        // that drops a first half.
        if (line.endLost) return Outcome{Told::NoEchoNoEnd, 1, true, false};
        if (eraseMs == echoMs) return std::nullopt;
        if (line.echo == Echo::None) return Outcome{Told::NoEchoNoEnd, 2, true, false};
        if (eraseMs > echoMs && !line.zeroFirst) return Outcome{Told::Cleared, 3, true, false};
        return Outcome{Told::Cleared, 0, true, false};
    }
    // Without an echo it waits for the second byte, which never goes out;
    // the closing byte drops the first half.
    if (line.echo == Echo::None) return Outcome{Told::NoEchoNoEnd, 1, false, false};
    // With no end after the second half the command goes once more: the
    // idle instrument echoes and erases again (silent again), or, still
    // erasing, hears nothing; either way the state is not told.
    if (line.endLost) return std::nullopt;
    // A late echo and one after a 0 from the line are echoes.
    return Outcome{Told::Cleared, 2, true, false};
}

// The instrument's end of a row: a simulator on the pseudo-terminal behind
// the program's port, or on the virtual line.
struct Rig {
    std::function<void(const std::function<void(ActionModel&)>&)> model;
    std::function<void()> arm;  // a stray command byte before, echoed
    std::function<ClearOutcome(uint8_t, const ClearTiming&, ProgressChannel*)> clear;
    // Every byte the instrument got, once all the clear wrote has arrived
    // (at least count of them) and the instrument is at rest.
    std::function<Bytes(size_t count)> received;
    // The line returning every byte, and a fault on an answer.
    std::function<void(bool echo, const std::optional<devsim::Fault>&)> line;
    // The rig's clock: the real one, or the virtual line's.
    std::function<::Line::Clock::time_point()> now;
};

// Which rows of the table run: every one, or on the pseudo-terminal a few
// whose waits are long beside any load.
using Rows = bool (*)(const Family&, int eraseMs, State, const Line&);

// Runs every instrument, erase, start and line of the table on fresh rigs.
// exact: the virtual line, on which no load moves a byte, so that the bytes
// sent are compared whole; else only what time cannot move: what is told,
// the memory, the arming, and a bound on the bytes.
void RunEraseTable(const std::function<Rig(const char* simulated)>& rigOf, bool exact,
                   Rows rows) {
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
                    if (!rows(f, eraseMs, state, line)) continue;
                    SCOPED_TRACE(std::string(f.name) + ", erase " + std::to_string(eraseMs) +
                                 " ms, " + (state == State::Armed ? "armed" : "plain") + ", " +
                                 line.name);
                    const std::optional<Outcome> expected = Expected(state, line, eraseMs, echoMs);
                    // Where either reading may come, the answer has all the slack.
                    const Outcome want = expected.value_or(Outcome{Told::Cleared, 0, true, false});
                    Rig rig = rigOf(f.simulated);
                    rig.model([&](ActionModel& s) { s.clearMs = eraseMs; });
                    if (state == State::Armed) rig.arm();
                    Bytes memory;
                    rig.model([&](ActionModel& s) {
                        memory = s.memory;
                        s.clearEcho = line.echo;
                        s.clearEchoLateMs = echoMs + 300;
                        s.clearLineZero = line.zeroFirst;
                        s.clearEndLost = line.endLost;
                    });
                    // A final answer that comes has all the slack; one that
                    // never comes costs the whole wait, which then only
                    // needs to outlast the erase that an armed instrument
                    // answered before the command went once more. The rows
                    // where either reading may come keep the waits they
                    // have always had: an armed instrument's end with the
                    // echo wait all the slack (or the erase and 300 ms
                    // without an echo), a lost end after the second half
                    // 300 ms.
                    const bool answerComes = want.told == Told::Cleared;
                    const bool answerBefore = state == State::Armed && want.sent > 1;
                    if (!expected)
                        f.finalMs = state != State::Armed   ? 300
                                    : line.echo == Echo::None ? eraseMs + 300
                                                              : 10000;
                    else
                        f.finalMs = answerComes    ? 10000
                                    : answerBefore ? eraseMs + 300
                                                   : 300;
                    ProgressChannel progress;
                    const ClearOutcome outcome = rig.clear(f.command, f.timing(), &progress);

                    const char* told[] = {f.texts.cleared, kNoEchoNoEnd, kNoEnd};
                    const std::string toldText = ClearOutcomeText(outcome, f.texts);
                    Bytes after;
                    bool armed = false;
                    const auto look = [&] {
                        rig.model([&](ActionModel& s) {
                            after = s.memory;
                            armed = s.clearArmed;
                        });
                    };
                    look();
                    if (!expected) {
                        const bool unknown = toldText.find("неизвестно") != std::string::npos;
                        EXPECT_TRUE(toldText != f.texts.cleared || after != memory);
                        EXPECT_TRUE(unknown || !armed);
                        EXPECT_EQ(progress.Note(), "");
                        continue;
                    }
                    EXPECT_EQ(toldText, told[int(want.told)]);
                    Bytes sent = rig.received(size_t(std::max(want.sent, 1) + kClearDrops));
                    look();
                    EXPECT_EQ(after, want.erased ? Bytes(memory.size(), 0xFF) : memory);
                    EXPECT_EQ(armed, want.leftArmed);
                    EXPECT_EQ(progress.Note(), "");
                    // The closing bytes behind the command: every 'V' goes,
                    // as an instrument that tells no name answers none.
                    ASSERT_GE(sent.size(), size_t(kClearDrops));
                    EXPECT_EQ(Bytes(sent.end() - kClearDrops, sent.end()),
                              Bytes(size_t(kClearDrops), kClearDropByte));
                    sent.resize(sent.size() - kClearDrops);
                    if (!exact) {
                        // An answer the load held back past a wait may cost a
                        // repeat of the command.
                        EXPECT_LE(sent.size(), size_t(kClearMostSent - kClearDrops));
                        EXPECT_EQ(sent, Bytes(sent.size(), f.command));
                        EXPECT_GE(sent.size(), want.erased && state == State::Plain ? 2u : 1u);
                    } else if (want.sent > 0) {
                        EXPECT_EQ(sent, Bytes(size_t(want.sent), f.command));
                    } else {
                        EXPECT_EQ(sent, Bytes(sent.size(), f.command));
                    }
                }
            }
        }
    }
}

Rig TerminalRig(const char* simulated) {
    auto port = std::make_shared<SimulatedPort>(devsim::MakeActionModel(simulated),
                                                kLineFormat8N1, 1);
    const auto model = [port](const std::function<void(ActionModel&)>& f) {
        port->sim().WithModel([&](devsim::Model& m) { f(static_cast<ActionModel&>(m)); });
    };
    return {model,
            [port] {
                const uint8_t command =
                    port->sim().WithModel([](devsim::Model& m) {
                        return static_cast<ActionModel&>(m).clearCommand;
                    });
                ASSERT_EQ(ComWrite(&command, 1, 100), 1);
                uint8_t echo = 0;
                ASSERT_EQ(ComRead(&echo, 1, 5000), 1);
                ASSERT_EQ(echo, command);
                port->sim().ClearReceived();
            },
            [port](uint8_t command, const ClearTiming& timing, ProgressChannel* progress) {
                return ClearMemoryExchange(command, timing, progress);
            },
            [port](size_t count) {
                // Every byte written has left; the simulator may not have
                // read the last yet.
                port->sim().WaitReceived(count, std::chrono::steady_clock::now() +
                                                    std::chrono::milliseconds(BoundMs(5000)));
                return port->sim().Received();
            },
            [port](bool echo, const std::optional<devsim::Fault>& fault) {
                port->sim().SetEcho(echo);
                if (fault) port->sim().AddFault(*fault);
            },
            [] { return std::chrono::steady_clock::now(); }};
}

Rig VirtualRig(const char* simulated) {
    std::shared_ptr<devsim::VirtualLine> line = std::make_shared<devsim::VirtualLine>(simulated);
    EXPECT_TRUE(line->Open());
    EXPECT_EQ(line->Setup(cleartable::VirtualLineFormat(), 0), 0);
    const auto model = [line](const std::function<void(ActionModel&)>& f) {
        line->WithModel([&](devsim::Model& m) { f(static_cast<ActionModel&>(m)); });
    };
    return {model,
            [line] {
                const uint8_t command = line->WithModel(
                    [](devsim::Model& m) { return static_cast<ActionModel&>(m).clearCommand; });
                ASSERT_EQ(line->Write(&command, 1, 100), 1);
                uint8_t echo = 0;
                ASSERT_EQ(line->Read(&echo, 1, 5000), 1);
                ASSERT_EQ(echo, command);
                line->ClearReceived();
            },
            [line](uint8_t command, const ClearTiming& timing, ProgressChannel* progress) {
                return ClearMemoryExchange(*line, command, timing, progress);
            },
            [line](size_t) {
                EXPECT_TRUE(line->Settle());
                return line->Received();
            },
            [line](bool echo, const std::optional<devsim::Fault>& fault) {
                line->SetEcho(echo);
                if (fault) line->AddFault(*fault);
            },
            [line] { return line->Now(); }};
}

TEST(MemoryClear, EveryEraseInstrumentAndLineIsToldWhatHappened) {
    RunEraseTable(VirtualRig, true, [](const Family&, int, State, const Line&) { return true; });
}

// On the pseudo-terminal, the real waits and the port: a sound erase and a
// silent instrument, plain and armed, for each family.
TEST(MemoryClear, EveryEraseFamilyIsToldWhatHappenedOnThePseudoTerminal) {
    RunEraseTable(TerminalRig, false, [](const Family&, int eraseMs, State, const Line& line) {
        return eraseMs == 50 && (line.echo == Echo::Deaf || std::string(line.name) == "echo");
    });
}

// The routes by which a line or an instrument makes one outcome look like
// another, each told only what the instrument did: a spoilt echo, a glitch
// ahead of a late echo, a line that echoes every byte, a 0x00 right behind
// the echo, and an instrument that was waiting for the second half and whose
// erase fails. The families' own waits, the final one too: an outcome that
// the bytes show is told without waiting it out. Each route runs on the
// virtual line, where every byte is asserted, and on the pseudo-terminal,
// where the machine's load may hold an answer back past a wait and so add a
// byte: there only what time cannot move is asserted.
using devsim::Fault;
using devsim::FaultKind;
struct Case {
    const char* what;
    bool defectoscope;  // or else the infrared reader
    bool armed;         // by a stray command byte before, echoed
    bool echoingLine;
    std::optional<devsim::Fault> fault;  // on the answer to the first byte
    int zeroThenEchoLateMs;              // a 0x00 glitch, then the echo this late (0: neither)
    uint8_t result;                      // of the erase
    int eraseMs;
    const char* told;  // "" for the family's cleared text, "failed" for its failure
    int sent;          // command bytes the instrument got
    bool erased;
    bool leftArmed;  // (no clear leaves it armed now: its last byte drops a first half)
};
// The defectoscope's 2 with bit 1 flipped is 0.
const Fault zeroForEcho{.kind = FaultKind::FlipBit, .code = 2, .bitIndex = 1};
const Fault zeroBehindEcho{.kind = FaultKind::Replace, .code = 2, .bytes = {2, 0}};
const Case kRoutes[] = {
    // The answer to the repeat may be the repeat's spoilt echo: a third
    // command tells, and the clear is completed.
    {"echo spoilt into 0x00", true, false, false, zeroForEcho, 0, 0, 50, "", 4, true, false},
    // The command once more is the waiting instrument's second half.
    {"a 0x00 glitch, then the echo later than the echo wait and the next",
     false,
     false,
     false,
     {},
     1300,
     0,
     50,
     "",
     4,
     true,
     false},
    // The echo comes as if to the command sent once more, which then
    // seems to have found the instrument idle.
    {"a 0x00 glitch, then the echo later than the echo wait",
     false,
     false,
     false,
     {},
     800,
     0,
     50,
     "",  // (unknown before: the clear's whole time now takes in the late echo)
     4,
     true,
     false},
    {"a line that echoes every byte", true, false, true, {}, 0, 0, 50, "", 2, true, false},
    // A failure is told when a new clear fails as well.
    {"a line that echoes every byte, the erase failing",
     false,
     false,
     true,
     {},
     0,
     7,
     50,
     "failed",
     4,
     false,
     false},
    // The instrument erased on the first byte, and took the second for a
    // new clear's first: its echo with nothing behind it shows that, and
    // the second half goes again.
    {"a line that echoes every byte, armed before",
     true,
     true,
     true,
     {},
     0,
     0,
     50,
     "",
     3,
     true,
     false},
    {"a 0x00 right behind the echo", true, false, false, zeroBehindEcho, 0, 0, 300, "", 2, true,
     false},
    {"a 0x00 right behind the echo, the erase failing", true, false, false, zeroBehindEcho, 0,
     1, 300, "failed", 4, false, false},
    {"armed before, the erase failing within the echo wait",
     false,
     true,
     false,
     {},
     0,
     7,
     50,
     "failed",
     5,
     false,
     false},
};

// What a route's run left, and how it is set up.
struct RouteRun {
    std::string told;
    Bytes sent;
    bool erased = false;
    bool armed = false;
    long long ms = 0;
    std::string note;
};

uint8_t RouteCommand(const Case& c) {
    return c.defectoscope ? 2 : 'E';
}
ClearTexts RouteTexts(const Case& c) {
    return c.defectoscope ? kDefectoscopeClearTexts : kSimpleClearTexts;
}
std::string RouteTold(const Case& c) {
    const ClearTexts texts = RouteTexts(c);
    return *c.told == 0 ? texts.cleared : std::string(c.told) == "failed" ? texts.failed : c.told;
}
// A final answer that never comes costs the whole wait: there it is short,
// and elsewhere the families' own.
ClearTiming RouteTiming(const Case& c) {
    ActionTimeouts() = DeviceActionTimeouts{};
    if (c.told == kNoEnd || c.told == kNoEchoNoEnd) {
        ActionTimeouts().simpleClearFinalMs = 300;
        ActionTimeouts().defectoscopeClearFinalMs = 300;
    }
    return c.defectoscope ? DefectoscopeClearTiming() : SimpleClearTiming();
}
void PrepareRoute(const Case& c, ActionModel& s) {
    s.clearMs = c.eraseMs;
    s.clearResult = c.result;
}
void LateEchoOfRoute(const Case& c, ActionModel& s) {
    if (c.zeroThenEchoLateMs) {
        s.clearLineZero = true;
        s.clearEcho = Echo::Late;
        s.clearEchoLateMs = c.zeroThenEchoLateMs;
    }
}
const char* RouteModel(const Case& c) {
    return c.defectoscope ? "defectoscope-clear" : "infrared-clear";
}

// The command bytes, and the closing bytes that drop a first half (every
// one, as the instrument tells no name).
Bytes RouteBytes(const Case& c) {
    Bytes closing(size_t(c.sent), RouteCommand(c));
    closing.insert(closing.end(), size_t(kClearDrops), kClearDropByte);
    return closing;
}

// Runs every route on fresh rigs. exact: the virtual line, where every byte
// is compared; else only what time cannot move: what is told, the memory,
// the arming, and a bound on the bytes.
void RunRoutes(const std::function<Rig(const char* simulated)>& rigOf, bool exact) {
    testsupport::Restore<DeviceActionTimeouts> timeouts(ActionTimeouts());
    for (const Case& c : kRoutes) {
        SCOPED_TRACE(c.what);
        const ClearTiming timing = RouteTiming(c);
        const uint8_t command = RouteCommand(c);
        Rig rig = rigOf(RouteModel(c));
        rig.model([&](ActionModel& s) { PrepareRoute(c, s); });
        if (c.armed) rig.arm();
        Bytes memory;
        rig.model([&](ActionModel& s) { memory = s.memory; });
        rig.line(c.echoingLine, c.fault);
        rig.model([&](ActionModel& s) { LateEchoOfRoute(c, s); });
        ProgressChannel progress;
        const auto start = rig.now();
        const ClearOutcome outcome = rig.clear(command, timing, &progress);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(rig.now() - start).count();
        EXPECT_EQ(ClearOutcomeText(outcome, RouteTexts(c)), RouteTold(c));
        const Bytes sent = rig.received(RouteBytes(c).size());
        Bytes after;
        bool armed = false;
        rig.model([&](ActionModel& s) {
            after = s.memory;
            armed = s.clearArmed;
        });
        EXPECT_EQ(after != memory, c.erased);
        EXPECT_EQ(armed, c.leftArmed);
        if (exact) {
            EXPECT_EQ(sent, RouteBytes(c));
        } else {
            // A bound on the bytes: the command (at least the two halves an
            // erase needs) and the closing 'V's, nothing else, within the
            // most a clear sends. An answer the load held back past a wait
            // may cost a repeat, so the exact count is the virtual line's.
            const auto commands = std::count(sent.begin(), sent.end(), command);
            EXPECT_LE(sent.size(), size_t(kClearMostSent));
            EXPECT_EQ(size_t(commands) +
                          size_t(std::count(sent.begin(), sent.end(), kClearDropByte)),
                      sent.size());
            EXPECT_GE(commands, c.erased ? 2 : 1);
        }
        // Told after the erase it tells of, and never after a whole final
        // wait of the family's.
        EXPECT_GE(ms, c.eraseMs);
        EXPECT_LT(ms, BoundMs(10000));
        EXPECT_EQ(progress.Note(), "");
    }
}

TEST(MemoryClear, EachOutcomeIsToldOnlyFromBytesNoOtherOutcomeMakesOnTheVirtualLine) {
    RunRoutes(VirtualRig, true);
}

TEST(MemoryClear, EachOutcomeIsToldOnlyFromBytesNoOtherOutcomeMakes) {
    RunRoutes(TerminalRig, false);
}

}  // namespace
