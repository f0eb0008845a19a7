// The simulated instruments of the main window's device actions, seen on the
// line: registered by name, fresh for every simulator, and as strict about
// the depth recorder's wake-up as the recorder is.
#include <gtest/gtest.h>

#include <algorithm>

#include "devsim/models_actions.h"
#include "link/comport.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;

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

}  // namespace
