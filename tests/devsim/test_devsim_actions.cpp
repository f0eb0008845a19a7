// The simulated instruments of the main window's device actions, seen on the
// line: registered by name, fresh for every simulator, and as strict about
// the depth recorder's wake-up as the recorder is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "devsim/models_actions.h"
#include "link/comport.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The simulator is the port's far end: a read it leaves short ends as soon as
// that is clear, so the time-out only bounds a late answer.
Bytes Exchange(const Bytes& request, size_t answerLength, int timeoutMs = 5000) {
    ComPurge();
    for (uint8_t b : request) EXPECT_EQ(ComWrite(&b, 1, 100), 1);
    Bytes answer(answerLength);
    answer.resize(size_t(ComRead(answer.data(), answer.size(), timeoutMs)));
    return answer;
}

TEST(DevsimActions, ModelsAreRegisteredAndFresh) {
    devsim::RegisterActionModels();
    const std::vector<std::string> names = devsim::ModelNames();
    for (const char* name : {"infrared-clear", "defectoscope-clear", "dielectric-actions",
                             "gauge-clock", "depth-recorder", "tool-clock"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        EXPECT_NE(devsim::MakeModel(name), nullptr) << name;
    }
    auto a = devsim::MakeActionModel("dielectric-actions");
    auto b = devsim::MakeActionModel("dielectric-actions");
    a->number = 99;
    EXPECT_NE(b->number, 99);
    EXPECT_EQ(devsim::MakeActionModel("modbus"), nullptr);
}

TEST(DevsimActions, DepthRecorderListensOnlyAfterItsWakeUp) {
    SimulatedPort port(devsim::MakeActionModel("depth-recorder"), kLineFormat8N1, 1);
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {"a command while asleep", {'S'}, {}},
        {"a broken wake-up", {'d', 'e', 't'}, {}},
        {"wake-up", {'d', 'e', 'p', 't'}, {'"'}},
        {"one command after it", {'S'}, {'S', 10}},
        {"and no second one", {'S'}, {}},
        {"a wake-up restarted in the middle", {'d', 'e', 'd', 'e', 'p', 't', 'U'}, {'"', 'U'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Exchange(c.request, c.answer.size() + 1), c.answer);
    }
}

// 0xAA after a wake-up: the echo at once, the length and the memory only
// after the recorder has prepared them.
TEST(DevsimActions, DepthRecorderEchoesThenSendsItsMemory) {
    auto model = devsim::MakeActionModel("depth-recorder");
    model->memory = devsim::DepthRecorderMemory({0.0, 0.05, -0.05}, 10);
    model->preparingMs = 300;
    const Bytes memory = model->memory;
    SimulatedPort port(std::move(model), kLineFormat8N1, 1);
    EXPECT_EQ(Exchange({'d', 'e', 'p', 't'}, 2), Bytes{'"'});
    // The echo comes within the 100 ms the program waits for it; the rest not.
    EXPECT_EQ(Exchange({0xAA}, 4, 100), Bytes{0xAA});
    Bytes rest(3 + memory.size());
    rest.resize(size_t(ComRead(rest.data(), rest.size(), 5000)));
    ASSERT_EQ(rest.size(), 3 + memory.size());
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 3), (Bytes{28, 0, 0}));
    EXPECT_EQ(Bytes(rest.begin() + 3, rest.end()), memory);
    // The words: the pulse counts 0, 5 and -5 (1 cm each) over the low byte 0x5A.
    EXPECT_EQ(Bytes(memory.begin() + 16, memory.end()),
              (Bytes{0x5A, 0, 0, 0, 0x5A, 5, 0, 0, 0x5A, 0xFB, 0xFF, 0xFF}));
}

// What the instruments do with bytes that were not meant for them: the
// two-step clear erases only on the command byte right after its echo, and a
// woken depth recorder tells its name, or, when it does not, takes the next
// command it knows, 'Q' setting its depth and clearing its memory.
TEST(DevsimActions, StrayBytesClearOnlyAsTheInstrumentWould) {
    struct Case {
        const char* what;
        const char* model;
        bool nameless;
        Bytes request;
        Bytes answer;
        bool erased;
    };
    const Bytes wake{'d', 'e', 'p', 't'};
    const Case cases[] = {
        {"clear, then the command again", "defectoscope-clear", false, {2, 2}, {2, 0}, true},
        {"clear, then another byte", "defectoscope-clear", false, {2, 1, 2}, {2, 2}, false},
        {"a recorder's name after its wake-up", "depth-recorder", false, wake + Bytes{'V', 'Q'},
         Bytes{'"'} + Bytes{'D', 'E', 'P', 'T', 'H', '2', 'a'}, false},
        {"a recorder without a name takes 'Q'", "depth-recorder", true,
         wake + Bytes{'V', 'Q', 2, 1, 3}, Bytes{'"', 'Q', 'U'}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = devsim::MakeActionModel(c.model);
        model->tellsName = !c.nameless;
        model->clearMs = 0;
        const Bytes held = model->memory;
        SimulatedPort port(std::move(model), kLineFormat8N1, 1);
        EXPECT_EQ(Exchange(c.request, c.answer.size() + 1), c.answer);
        const Bytes now = port.sim().WithModel([](devsim::Model& m) { return m.memory; });
        EXPECT_EQ(now != held, c.erased);
    }
}

// The clear's echo as a test sets it, seen on the line: the answers to the
// first command byte and to the same byte again, and the memory after them.
TEST(DevsimActions, ClearEchoesAsSet) {
    using Echo = devsim::ActionModel::ClearEcho;
    constexpr int kLateMs = 300;
    struct Case {
        const char* what;
        Echo echo;
        bool lineZero;
        bool endLost;
        bool armed;  // by a 2 before, echoed
        Bytes first;
        Bytes second;  // none when the first erased
        bool erased;
    };
    const Case cases[] = {
        {"at once", Echo::Prompt, false, false, false, {2}, {0}, true},
        {"never, armed all the same", Echo::None, false, false, false, {}, {0}, true},
        {"late", Echo::Late, false, false, false, {2}, {0}, true},
        {"after a 0x00", Echo::Prompt, true, false, false, {0, 2}, {0}, true},
        {"deaf", Echo::Deaf, false, false, false, {}, {}, false},
        {"the end lost", Echo::Prompt, false, true, false, {2}, {}, true},
        {"armed, the final answer after a 0x00", Echo::Prompt, true, false, true, {0, 0}, {}, true},
        {"armed and deaf", Echo::Deaf, false, false, true, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = devsim::MakeActionModel("defectoscope-clear");
        model->clearMs = 0;
        const Bytes held = model->memory;
        SimulatedPort port(std::move(model), kLineFormat8N1, 1);
        if (c.armed) {
            ASSERT_EQ(Exchange({2}, 2), Bytes{2});
        }
        port.sim().WithModel([&](devsim::Model& m) {
            auto& s = static_cast<devsim::ActionModel&>(m);
            s.clearEcho = c.echo;
            s.clearEchoLateMs = kLateMs;
            s.clearLineZero = c.lineZero;
            s.clearEndLost = c.endLost;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Exchange({2}, c.first.size() + 1), c.first);
        if (c.echo == Echo::Late) {
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLateMs));
        }
        if (!c.armed) {
            EXPECT_EQ(Exchange({2}, c.second.size() + 1), c.second);
        }
        const Bytes now = port.sim().WithModel([](devsim::Model& m) { return m.memory; });
        EXPECT_EQ(now != held, c.erased);
    }
}

}  // namespace
