// The virtual line: the same instrument and the same line as on a
// pseudo-terminal, on a clock of its own. An exchange written once against
// the Line gets the same bytes and leaves the instrument in the same state
// on both, a planned fault strikes the same byte on both, a run repeats
// exactly, and its outcome does not move with the machine's load.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devsim/guide.h"
#include "devsim/memoryclear.h"
#include "devsim/virtualline.h"
#include "link/comport.h"
#include "link/line.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;
using devsim::LineFault;
using devsim::LineFaultKind;
using devsim::LineMoment;
using devsim::Listening;

// One step of a scripted exchange, written against the Line only.
struct Step {
    enum Kind { Write, Read, Sleep, Reopen } kind;
    Bytes bytes{};  // Write
    size_t n = 0;   // Read: as many bytes as this
    int ms = 0;     // Read: its time-out; Sleep: how long
};
Step W(Bytes b) {
    return {Step::Write, std::move(b)};
}
Step R(size_t n, int ms) {
    return {Step::Read, {}, n, ms};
}
Step Pause(int ms) {
    return {Step::Sleep, {}, 0, ms};
}
Step Reopen() {
    return {Step::Reopen};
}

struct Script {
    std::string name;
    std::string model;
    std::string format;  // the line format the port is set to
    std::vector<Step> steps;
    // Done to the instrument before the first step (a short erase, say).
    std::function<void(devsim::Model&)> prepare{};
};

// What an exchange leaves behind: what each read got, what the instrument
// received, and the state of its memory and clear.
struct Outcome {
    std::vector<Bytes> reads;
    Bytes received;
    Bytes memory;
    bool armed = false;
    int clearsDone = 0;
    std::vector<std::string> faults;
    bool operator==(const Outcome&) const = default;
};

std::vector<Bytes> RunSteps(Line& line, const Script& s) {
    std::vector<Bytes> reads;
    for (const Step& step : s.steps) {
        switch (step.kind) {
            case Step::Write:
                EXPECT_EQ(line.Write(step.bytes.data(), step.bytes.size(), 100),
                          int(step.bytes.size()));
                break;
            case Step::Read: {
                Bytes got(step.n);
                got.resize(size_t(line.Read(got.data(), got.size(), step.ms)));
                reads.push_back(got);
                break;
            }
            case Step::Sleep:
                line.Sleep(step.ms);
                break;
            case Step::Reopen:
                // As the device search does between the depth recorder's letters.
                line.Close();
                EXPECT_TRUE(line.Open());
                EXPECT_EQ(line.Setup(s.format, 1), 0);
                break;
        }
    }
    return reads;
}

template <class Sim>
void TakeState(Sim& sim, Outcome& out) {
    out.received = sim.Received();
    sim.WithModel([&](devsim::Model& m) {
        out.memory = m.memory;
        if (auto* c = dynamic_cast<devsim::TwoStepClear*>(&m)) {
            out.armed = c->clearArmed;
            out.clearsDone = c->clearsDone;
        }
        return 0;
    });
    for (const devsim::AppliedLineFault& f : sim.AppliedLineFaults())
        out.faults.push_back(f.Describe());
}

Outcome OnTerminal(const Script& s, const std::vector<LineFault>* plan = nullptr) {
    devsim::RegisterEveryModel();
    const int baud = std::stoi(s.format.substr(s.format.find('=') + 1));
    PortBaud = baud;
    SimulatedPort port(devsim::MakeModel(s.model), kLineFormat8N1, 0);
    // The port is set to the script's format (a rate of a Modbus tool, say).
    EXPECT_EQ(ComSetup(s.format, 0), 0);
    if (s.prepare)
        port.sim().WithModel([&](devsim::Model& m) {
            s.prepare(m);
            return 0;
        });
    if (plan) port.sim().SetLineFaults(*plan);
    Outcome out;
    out.reads = RunSteps(SerialLine(), s);
    // Everything the instrument does on its own is over before it is looked at.
    port.sim().WaitAnswered(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    TakeState(port.sim(), out);
    return out;
}

Outcome OnVirtualLine(const Script& s, const std::vector<LineFault>* plan = nullptr) {
    devsim::RegisterEveryModel();
    devsim::VirtualLine line(s.model);
    EXPECT_TRUE(line.Valid());
    EXPECT_TRUE(line.Open());
    EXPECT_EQ(line.Setup(s.format, 0), 0);
    if (s.prepare)
        line.WithModel([&](devsim::Model& m) {
            s.prepare(m);
            return 0;
        });
    if (plan) line.SetLineFaults(*plan);
    Outcome out;
    out.reads = RunSteps(line, s);
    EXPECT_TRUE(line.Settle());
    TakeState(line, out);
    return out;
}

std::string Format8N1(int baud) {
    return LineFormatText(kLineFormat8N1, baud);
}

Bytes ModbusRead(uint16_t first, uint16_t count) {
    Bytes f{1, 0x03, uint8_t(first >> 8), uint8_t(first), uint8_t(count >> 8), uint8_t(count)};
    devsim::AppendCrc(f);
    return f;
}

void ShortErase(devsim::Model& m) {
    dynamic_cast<devsim::TwoStepClear&>(m).clearMs = 30;
}

// A clear (the command twice, echo and final answer), a 'V' identification,
// a Modbus read at the tool's own rate, a depth recorder's wake-up with the
// port closed and opened again after each letter.
std::vector<Script> Scripts() {
    return {
        {"clear",
         "infrared-clear",
         Format8N1(9600),
         {W({'E'}), R(1, 500), W({'E'}), R(1, 2000)},
         ShortErase},
        {"identification", "id-donk-3", Format8N1(9600), {W({'V'}), R(30, 300)}},
        {"modbus read",
         "id-veron",
         LineFormatText(kLineFormat8E1, 460800),
         {W(ModbusRead(0x1015, 16)), R(37, 500)}},
        {"wake-up",
         "id-bih",
         Format8N1(9600),
         {W({'d'}), Pause(20), Reopen(), W({'e'}), Pause(20), Reopen(), W({'p'}), Pause(20),
          Reopen(), W({'t'}), R(2, 500), W({'V'}), R(30, 300)}},
    };
}

TEST(VirtualLine, GivesTheSameBytesAndLeavesTheSameStateAsThePseudoTerminal) {
    for (const Script& s : Scripts()) {
        SCOPED_TRACE(s.name);
        const Outcome real = OnTerminal(s);
        const Outcome virt = OnVirtualLine(s);
        EXPECT_EQ(virt, real);
        // Not empty by accident: each script draws its instrument's answers.
        ASSERT_FALSE(virt.reads.empty());
        EXPECT_FALSE(virt.reads.back().empty());
    }
    // The clear did clear, and the depth recorder told its name.
    const std::vector<Script> s = Scripts();
    const Outcome clear = OnVirtualLine(s[0]);
    EXPECT_EQ(clear.reads, (std::vector<Bytes>{{'E'}, {0}}));
    EXPECT_EQ(clear.clearsDone, 1);
    EXPECT_EQ(OnVirtualLine(s[3]).reads.back(), Bytes({'D', 'E', 'P', 'T', 'H', '2', 'a'}));
}

// Faults of each kind, each at a byte or a moment of the clear.
std::vector<LineFault> SomeFaults() {
    return {
        {.kind = LineFaultKind::LoseRequest, .exchange = 1},
        {.kind = LineFaultKind::SpoilRequest, .exchange = 0, .becomes = 0x00},
        {.kind = LineFaultKind::SpoilByte, .exchange = 1, .at = 0, .becomes = 0x02},
        {.kind = LineFaultKind::LoseByte, .exchange = 0, .at = 0},
        {.kind = LineFaultKind::Echo, .exchange = 1},
        {.kind = LineFaultKind::Twice, .exchange = 0},
        {.kind = LineFaultKind::Stray,
         .exchange = 0,
         .bytes = {0x00},
         .moment = LineMoment::AfterAnswer},
        {.kind = LineFaultKind::Burst,
         .exchange = 1,
         .bytes = {0xFF, 0xFF, 0xFF},
         .moment = LineMoment::BeforeAnswer},
    };
}

TEST(VirtualLine, APlannedFaultStrikesTheSameByteAsOnThePseudoTerminal) {
    const Script clear = Scripts()[0];
    for (const LineFault& f : SomeFaults()) {
        SCOPED_TRACE(f.Describe());
        const std::vector<LineFault> plan{f};
        const Outcome real = OnTerminal(clear, &plan);
        const Outcome virt = OnVirtualLine(clear, &plan);
        EXPECT_EQ(virt, real);
        EXPECT_EQ(virt.faults.size(), 1u);
    }
}

// A clear under every single fault of its two exchanges, from every state
// the instrument can start in, each row's whole outcome and the line's
// clock at its end.
struct Row {
    Outcome outcome;
    Line::Clock::time_point end;
    bool operator==(const Row&) const = default;
};

std::vector<Row> ClearTable() {
    devsim::RegisterEveryModel();
    std::vector<Row> rows;
    for (devsim::ClearStart start : devsim::kEveryClearStart)
        for (uint64_t x : {0, 1})
            for (const LineFault& f :
                 devsim::EverySingleFault({.exchange = x, .waitEndsMs = {500}})) {
                devsim::VirtualLine line("infrared-clear");
                line.Open();
                line.Setup(Format8N1(9600), 0);
                line.WithModel([](devsim::Model& m) {
                    ShortErase(m);
                    return 0;
                });
                devsim::StartClearIn(line, start);
                line.SetLineFaults({f});
                Row row;
                row.outcome.reads = RunSteps(line, Scripts()[0]);
                line.Settle();
                TakeState(line, row.outcome);
                row.end = line.Now();
                rows.push_back(std::move(row));
            }
    return rows;
}

TEST(VirtualLine, ARunRepeatsExactlyWhateverTheMachineIsDoing) {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<Row> idle = ClearTable();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_GT(idle.size(), 300u);
    // Every core spinning meanwhile.
    std::atomic<bool> stop{false};
    std::vector<std::jthread> spinners;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        spinners.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    const std::vector<Row> loaded = ClearTable();
    stop = true;
    spinners.clear();
    EXPECT_TRUE(idle == loaded);
    // Each row waits half a second and more on its clock, in far less than
    // that of the machine's time (for the record, not a verdict).
    const auto perRow = std::chrono::duration_cast<std::chrono::microseconds>(took) / idle.size();
    RecordProperty("MicrosecondsPerRow", std::to_string(perRow.count()));
    std::printf("clear rows on the virtual line: %zu, %lld us each\n", idle.size(),
                static_cast<long long>(perRow.count()));
}

TEST(VirtualLine, TimePassesOnlyOnItsOwnClock) {
    devsim::RegisterEveryModel();
    devsim::VirtualLine line("id-donk-3");
    ASSERT_TRUE(line.Open());
    ASSERT_EQ(line.Setup(Format8N1(9600), 0), 0);
    const Line::Clock::time_point t0 = line.Now();
    line.Sleep(600000);
    EXPECT_EQ(line.Now() - t0, std::chrono::minutes(10));
    // A byte takes ten bits at 9600 baud; the 'V' answer's eight bytes
    // follow one by one, and the read ends as its last one arrives.
    const uint8_t v = 'V';
    const Line::Clock::time_point t1 = line.Now();
    ASSERT_EQ(line.Write(&v, 1, 100), 1);
    EXPECT_EQ(line.Now() - t1, std::chrono::nanoseconds(1041666));
    Bytes got(8);
    ASSERT_EQ(line.Read(got.data(), got.size(), 1000), 8);
    EXPECT_EQ(got, Bytes({'D', 'O', 'N', 'K', '-', '3', 'V', '1'}));
    EXPECT_EQ(line.Now() - t1, std::chrono::nanoseconds(1041666 * 9));
    // Nothing more comes: the read waits out its whole time-out.
    const Line::Clock::time_point t2 = line.Now();
    EXPECT_EQ(line.Read(got.data(), got.size(), 250), 0);
    EXPECT_EQ(line.Now() - t2, std::chrono::milliseconds(250));
}

// What an instrument that is erasing does with a clear byte that arrives
// meanwhile, by its listening: the reads until the line is quiet, and
// whether it is left armed.
struct Heard {
    Bytes read;
    bool armed = false;
    bool operator==(const Heard&) const = default;
};

template <class Sim>
Heard ByteWhileErasing(Line& line, Sim& sim, int eraseMs) {
    sim.WithModel([&](devsim::Model& m) {
        dynamic_cast<devsim::TwoStepClear&>(m).clearMs = eraseMs;
        return 0;
    });
    devsim::StartClearIn(sim, devsim::ClearStart::Erasing);
    const uint8_t e = 'E';
    EXPECT_EQ(line.Write(&e, 1, 100), 1);
    Heard h;
    h.read.resize(4);
    h.read.resize(size_t(line.Read(h.read.data(), h.read.size(), eraseMs + 3000)));
    h.armed = sim.WithModel(
        [](devsim::Model& m) { return dynamic_cast<devsim::TwoStepClear&>(m).clearArmed; });
    return h;
}

TEST(VirtualLine, AByteSentWhileTheInstrumentErasesMeetsItsListening) {
    devsim::RegisterEveryModel();
    struct Case {
        Listening listening;
        Heard heard;
    };
    const Case cases[] = {
        // Takes nothing: the erase's end, and idle after it.
        {Listening::Deaf, {{0}, false}},
        // Keeps the byte and takes it once the erase's end has gone out.
        {Listening::Buffered, {{0, 'E'}, true}},
        // Takes it at once, while still erasing.
        {Listening::Immediate, {{'E', 0}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(devsim::ListeningName(c.listening));
        devsim::VirtualLine line("infrared-clear");
        ASSERT_TRUE(line.Open());
        ASSERT_EQ(line.Setup(Format8N1(9600), 0), 0);
        line.SetListening(c.listening);
        EXPECT_EQ(ByteWhileErasing(line, line, 300), c.heard);

        PortBaud = 9600;
        SimulatedPort port(devsim::MakeModel("infrared-clear"), kLineFormat8N1, 0);
        port.sim().SetListening(c.listening);
        // Long enough for the byte to arrive while it erases on a busy machine.
        EXPECT_EQ(ByteWhileErasing(SerialLine(), port.sim(), 1000), c.heard);
    }
}

// A kept byte's exchange of the line still meets its faults: the echo the
// instrument gives it after the erase is lost, or comes late.
TEST(VirtualLine, TheAnswerToAKeptByteMeetsTheFaultsOfItsExchange) {
    devsim::RegisterEveryModel();
    const std::pair<LineFault, Bytes> cases[] = {
        {{.kind = LineFaultKind::LoseByte, .exchange = 0, .at = 0}, {0}},
        {{.kind = LineFaultKind::SpoilByte, .exchange = 0, .at = 0, .becomes = 0x00}, {0, 0}},
        {{.kind = LineFaultKind::Echo, .exchange = 0}, {'E', 0, 'E'}},
    };
    for (const auto& [fault, read] : cases) {
        SCOPED_TRACE(fault.Describe());
        devsim::VirtualLine line("infrared-clear");
        ASSERT_TRUE(line.Open());
        ASSERT_EQ(line.Setup(Format8N1(9600), 0), 0);
        line.SetListening(Listening::Buffered);
        line.SetLineFaults({fault});
        const Heard h = ByteWhileErasing(line, line, 300);
        EXPECT_EQ(h.read, read);
        EXPECT_TRUE(h.armed);
        EXPECT_EQ(line.AppliedLineFaults().size(), 1u) << line.LineFaultReport();
    }
}

// Every two faults of a clear's two exchanges, as a table of rows, from
// each start state under each listening: each pair once, and each row
// makes only the faults of its pair.
TEST(VirtualLine, EveryPairOfFaultsRunsAsATable) {
    devsim::RegisterEveryModel();
    const std::vector<LineFault> singles = devsim::EverySingleFaultOfRun(
        {{.exchange = 0, .waitEndsMs = {500}}, {.exchange = 1, .waitEndsMs = {2000}}});
    const std::vector<std::vector<LineFault>> pairs = devsim::EveryFaultPair(singles);
    ASSERT_EQ(pairs.size(), singles.size() * (singles.size() - 1) / 2);
    EXPECT_EQ(pairs.front()[0].Describe(), singles[0].Describe());
    EXPECT_EQ(pairs.back()[1].Describe(), singles.back().Describe());
    size_t rows = 0, both = 0;
    const auto started = std::chrono::steady_clock::now();
    for (devsim::ClearStart start : devsim::kEveryClearStart)
        for (Listening listening : devsim::kEveryListening)
            for (const std::vector<LineFault>& pair : pairs) {
                std::unique_ptr<devsim::VirtualLine> line =
                    devsim::OpenRow({.model = "infrared-clear",
                                     .lineFormat = Format8N1(9600),
                                     .listening = listening,
                                     .start = start,
                                     .faults = pair,
                                     .prepare = ShortErase});
                ASSERT_TRUE(line);
                RunSteps(*line, Scripts()[0]);
                EXPECT_TRUE(line->Settle());
                const std::vector<devsim::AppliedLineFault> made = line->AppliedLineFaults();
                EXPECT_LE(made.size(), 2u) << line->LineFaultReport();
                for (const devsim::AppliedLineFault& f : made)
                    EXPECT_TRUE(f.exchange == pair[0].exchange || f.exchange == pair[1].exchange)
                        << line->LineFaultReport();
                both += made.size() == 2;
                ++rows;
            }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GT(both, rows / 4);
    std::printf(
        "pair rows on the virtual line: %zu, %lld us each\n", rows,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count() /
                               int64_t(rows)));
    // A row of an instrument that has no clear starts idle or sending only.
    EXPECT_TRUE(devsim::OpenRow({.model = "id-donk-3",
                                 .lineFormat = Format8N1(9600),
                                 .start = devsim::ClearStart::Sending}));
    EXPECT_FALSE(devsim::OpenRow(
        {.model = "id-donk-3", .lineFormat = Format8N1(9600), .start = devsim::ClearStart::Armed}));
}

}  // namespace
