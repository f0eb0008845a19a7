// The simulator's own behaviour that instrument tests rely on, seen through
// the program's port layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "link/comport.h"
#include "link/simulated_port.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The simulator is the port's far end: a read it leaves unanswered ends as
// soon as that is clear, so the time-out only bounds a late answer.
Bytes Exchange(const Bytes& request, size_t answerLength, int timeoutMs = 5000) {
    ComPurge();
    EXPECT_EQ(ComWrite(request.data(), request.size(), 100), int(request.size()));
    Bytes answer(answerLength);
    answer.resize(size_t(ComRead(answer.data(), answer.size(), timeoutMs)));
    return answer;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Frame(Bytes head) {
    devsim::AppendCrc(head);
    return head;
}

TEST(DevsimModbus, AnswersAndRefusesAsASlaveDoes) {
    auto model = std::make_unique<devsim::Model>("slave");
    model->modbus = true;
    model->registers.Define(0x0010, std::vector<uint16_t>{0xBEEF, 0x0102});
    SimulatedPort port(std::move(model));
    struct Case {
        const char* name;
        Bytes request;
        Bytes answer;  // empty: silence
    };
    const Case cases[] = {
        {"read", Frame({1, 0x03, 0x00, 0x10, 0x00, 0x02}),
         Frame({1, 0x03, 4, 0xBE, 0xEF, 0x01, 0x02})},
        {"write", Frame({1, 0x10, 0x00, 0x11, 0x00, 0x01, 2, 0x0A, 0x0B}),
         Frame({1, 0x10, 0x00, 0x11, 0x00, 0x01})},
        {"read back", Frame({1, 0x03, 0x00, 0x11, 0x00, 0x01}), Frame({1, 0x03, 2, 0x0A, 0x0B})},
        {"undefined register", Frame({1, 0x03, 0x00, 0x11, 0x00, 0x02}), Frame({1, 0x83, 2})},
        {"126 registers", Frame({1, 0x03, 0x00, 0x00, 0x00, 126}), Frame({1, 0x83, 3})},
        {"byte count not twice the register count",
         Frame({1, 0x10, 0x00, 0x10, 0x00, 0x02, 2, 0, 0}), Frame({1, 0x90, 3})},
        {"unknown function", Frame({1, 0x06, 0x00, 0x10, 0x00, 0x01}), Frame({1, 0x86, 1})},
        {"another slave", Frame({2, 0x03, 0x00, 0x10, 0x00, 0x01}), {}},
        {"bad CRC", Bytes{1, 0x03, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(c.request, c.answer.empty() ? 8 : c.answer.size()), c.answer);
        // A frame of unknown length has ended in silence before the next one.
        EXPECT_TRUE(port.sim().WaitAnswered(std::chrono::steady_clock::now() + 5s));
    }
}

std::unique_ptr<devsim::Model> CommandModel() {
    auto m = std::make_unique<devsim::Model>("commands");
    m->AddFixedReply('t', {1, 2, 3, 4, 5, 6, 7});
    // 'S' takes two bytes and answers their sum after a moment's thought.
    m->commands['S'] = devsim::Command{2, [](devsim::Model&, std::span<const uint8_t> a) {
                                           return devsim::Reply{{uint8_t(a[0] + a[1])}, 20};
                                       }};
    return m;
}

TEST(DevsimCommands, CommandsTakeTheirArgumentsAndFaultsHitOnlyTheirCommand) {
    SimulatedPort port(CommandModel(), kLineFormat8N1, 1);
    devsim::Simulator& sim = port.sim();
    sim.AddFault({.kind = devsim::FaultKind::ShortReply, .code = 't', .keepBytes = 3});
    EXPECT_EQ(Exchange({'t'}, 7), (Bytes{1, 2, 3}));
    EXPECT_EQ(Exchange({'t'}, 7), (Bytes{1, 2, 3, 4, 5, 6, 7}));
    // Arguments may come one write at a time (each write returns once the
    // simulator has taken its byte).
    ComPurge();
    for (uint8_t b : {uint8_t('S'), uint8_t(40)}) ASSERT_EQ(ComWrite(&b, 1, 5000), 1);
    EXPECT_EQ(Exchange({2}, 1), Bytes{42});
    EXPECT_EQ(Exchange({'x'}, 1), Bytes{});
    EXPECT_EQ(sim.Received(), (Bytes{'t', 't', 'S', 40, 2, 'x'}));
    EXPECT_EQ(sim.RepliesSent(), 3u);
}

// An instrument pulled out by a request answers nothing more, and its
// terminal stays allocated but cannot be opened again.
TEST(DevsimCommands, UnpluggedInstrumentIsSilentAndCannotBeOpenedAgain) {
    SimulatedPort port(CommandModel(), kLineFormat8N1, 1);
    port.sim().AddFault({.kind = devsim::FaultKind::Unplug, .code = 'x'});
    EXPECT_EQ(Exchange({'t'}, 7), (Bytes{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Exchange({'x'}, 1), Bytes{});
    EXPECT_EQ(Exchange({'t'}, 7), Bytes{});
    PortClose();
    EXPECT_FALSE(PortOpen());
    EXPECT_TRUE(std::filesystem::exists(port.sim().SlavePath()));
    EXPECT_EQ(port.sim().Received(), (Bytes{'t', 'x', 't'}));
}

// What the line returns, whatever the instrument makes of a request: an
// echo of every byte ahead of the answer, or a line fault standing in for the
// answer of any request, one the instrument does not know or takes for noise
// included. A fault of the instrument's own meets only what it answers.
TEST(DevsimLine, EchoAndLineFaultsMeetEveryRequest) {
    using devsim::Fault;
    using devsim::FaultKind;
    struct Case {
        const char* name;
        bool modbus;
        bool echo;
        std::vector<Fault> faults;
        Bytes request;
        Bytes answer;
    };
    const Bytes clock{1, 2, 3, 4, 5, 6, 7};
    const Bytes frame = Frame({1, 0x03, 0x00, 0x10, 0x00, 0x01});
    const Bytes frameAnswer = Frame({1, 0x03, 2, 0xBE, 0xEF});
    Bytes echoed = frame;
    echoed.insert(echoed.end(), frameAnswer.begin(), frameAnswer.end());
    const Case cases[] = {
        {"a known command", false, false, {}, {'t'}, clock},
        {"an unknown one", false, false, {}, {'x'}, {}},
        {"a stray byte for an unknown command",
         false,
         false,
         {{.kind = FaultKind::Replace, .code = 'x', .bytes = {0xFF}, .line = true}},
         {'x'},
         {0xFF}},
        {"the instrument's own fault on an unknown command",
         false,
         false,
         {{.kind = FaultKind::Replace, .code = 'x', .bytes = {0xFF}}},
         {'x'},
         {}},
        {"the command ahead of the answer",
         false,
         false,
         {{.kind = FaultKind::Echo, .code = 't', .line = true}},
         {'t'},
         Bytes{'t', 1, 2, 3, 4, 5, 6, 7}},
        {"the second answer lost",
         false,
         false,
         {{.kind = FaultKind::NoReply, .code = 't', .skip = 1, .line = true}},
         {'t', 't'},
         clock},
        {"an echoing line", false, true, {}, {'t'}, Bytes{'t', 1, 2, 3, 4, 5, 6, 7}},
        {"an echoing line, an unknown command", false, true, {}, {'x'}, {'x'}},
        {"noise on a Modbus line",
         true,
         false,
         {{.kind = FaultKind::Replace, .code = 'V', .bytes = {0x00}, .line = true}},
         {'V'},
         {0x00}},
        {"a frame on a Modbus line with a fault for noise",
         true,
         false,
         {{.kind = FaultKind::Replace, .code = 'V', .bytes = {0x00}, .line = true}},
         frame,
         frameAnswer},
        {"a frame on an echoing line", true, true, {}, frame, echoed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<devsim::Model> model = CommandModel();
        if (c.modbus) {
            model = std::make_unique<devsim::Model>("slave");
            model->modbus = true;
            model->registers.Define(0x0010, 1, 0xBEEF);
        }
        SimulatedPort port(std::move(model), kLineFormat8N1, 1);
        port.sim().SetEcho(c.echo);
        for (const Fault& f : c.faults) port.sim().AddFault(f);
        // A frame goes whole, single bytes one by one, each answered before
        // the next goes; the answers are read one after the other.
        const size_t step = c.modbus ? c.request.size() : 1;
        Bytes answers;
        for (size_t i = 0; i < c.request.size(); i += step) {
            const Bytes part(c.request.begin() + ptrdiff_t(i),
                             c.request.begin() + ptrdiff_t(i + step));
            const Bytes answer = Exchange(part, c.answer.size() + 1);
            answers.insert(answers.end(), answer.begin(), answer.end());
        }
        EXPECT_EQ(answers, c.answer);
    }
}

TEST(DevsimPacing, AnswersTakeTheirTimeOnTheLine) {
    struct Case {
        int baud;
        int bits;
        size_t bytes;
    };
    // 48 bytes of 10 bits at 9600 baud: 50 ms; 255 bytes of 11 bits at 57600: 48.7 ms.
    for (const Case& c : {Case{9600, 10, 48}, Case{57600, 11, 255}}) {
        SCOPED_TRACE(c.baud);
        auto m = std::make_unique<devsim::Model>("paced");
        m->AddFixedReply('r', Bytes(c.bytes, 0x5A));
        SimulatedPort port(std::move(m), kLineFormat8N1, 0);
        port.sim().SetPacing(c.baud, c.bits);
        Bytes answer;
        long long ms = ElapsedMs([&] { answer = Exchange({'r'}, c.bytes, 1000); });
        EXPECT_EQ(answer.size(), c.bytes);
        const double wireMs = double(c.bytes + 1) * c.bits * 1000 / c.baud;
        EXPECT_GE(double(ms), wireMs - 1);
        EXPECT_LT(double(ms), wireMs + 1000);  // slack for a busy machine
    }
}

// The seeded line: each kind of fault does to an exchange what it says and is
// told in the list of faults made; a seed replays the same faults on the same
// conversation, and the bound on faults in all holds.
TEST(DevsimLine, SeededFaultsDoWhatTheySayAndReplay) {
    using devsim::LineFaultKind;
    const Bytes clock{1, 2, 3, 4, 5, 6, 7};
    struct Case {
        LineFaultKind kind;
        // Whether what came back in answer to 't' is what the fault makes.
        bool (*fits)(const Bytes& got, const Bytes& clock);
    };
    const Case cases[] = {
        {LineFaultKind::LoseRequest, [](const Bytes& g, const Bytes&) { return g.empty(); }},
        {LineFaultKind::SpoilRequest, [](const Bytes& g, const Bytes&) { return g.empty(); }},
        {LineFaultKind::LoseByte,
         [](const Bytes& g, const Bytes& c) {
             return g.size() == 6 && std::includes(c.begin(), c.end(), g.begin(), g.end());
         }},
        {LineFaultKind::Stray,
         [](const Bytes& g, const Bytes& c) {
             return g.size() == 8 &&
                    (Bytes(g.begin() + 1, g.end()) == c || Bytes(g.begin(), g.end() - 1) == c);
         }},
        {LineFaultKind::SpoilByte,
         [](const Bytes& g, const Bytes& c) {
             return g.size() == 7 && std::inner_product(g.begin(), g.end(), c.begin(), 0,
                                                        std::plus<>(), std::not_equal_to<>()) == 1;
         }},
        {LineFaultKind::Echo, [](const Bytes& g, const Bytes& c) { return g == Bytes{'t'} + c; }},
        {LineFaultKind::Late, [](const Bytes& g, const Bytes& c) { return g == c; }},
        {LineFaultKind::Twice, [](const Bytes& g, const Bytes& c) { return g == c + c; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(devsim::LineFaultName(c.kind));
        for (uint64_t seed : {1u, 2u, 3u}) {
            SimulatedPort port(CommandModel(), kLineFormat8N1, 1);
            devsim::Simulator& sim = port.sim();
            sim.SetLineFaults(seed, {.probability = 1,
                                     .perExchange = 1,
                                     .kinds = {c.kind},
                                     .lateMinMs = 100,
                                     .lateMaxMs = 200});
            EXPECT_EQ(sim.LineFaultSeed(), seed);
            Bytes got;
            const long long ms = ElapsedMs([&] { got = Exchange({'t'}, 16); });
            EXPECT_TRUE(c.fits(got, clock)) << testing::PrintToString(got);
            if (c.kind == LineFaultKind::Late) {
                EXPECT_GE(ms, 100);
            }
            const std::vector<devsim::AppliedLineFault> made = sim.AppliedLineFaults();
            ASSERT_EQ(made.size(), 1u) << sim.LineFaultReport();
            EXPECT_EQ(made[0].kind, c.kind);
            EXPECT_EQ(made[0].exchange, 0u);
            EXPECT_EQ(made[0].request, Bytes{'t'});
            EXPECT_NE(sim.LineFaultReport().find("seed " + std::to_string(seed)),
                      std::string::npos);
        }
    }

    // A conversation under a seed, twice: the same faults, the same answers.
    const auto converse = [](uint64_t seed, int maxFaults) {
        SimulatedPort port(CommandModel(), kLineFormat8N1, 1);
        port.sim().SetLineFaults(
            seed, {.probability = 0.5, .maxFaults = maxFaults, .lateMinMs = 0, .lateMaxMs = 20});
        Bytes answers;
        for (int i = 0; i < 12; ++i) answers = answers + Exchange({'t'}, 20) + Bytes{0xEE};
        std::string report = port.sim().LineFaultReport();
        return std::make_tuple(answers, report, port.sim().AppliedLineFaults().size());
    };
    const auto [answers, report, made] = converse(7, -1);
    EXPECT_GT(made, 2u) << report;
    EXPECT_EQ(converse(7, -1), std::make_tuple(answers, report, made));
    EXPECT_NE(std::get<1>(converse(8, -1)), report);
    EXPECT_EQ(std::get<2>(converse(7, 2)), 2u);
}

}  // namespace
