// The memory-keeping instruments of the single-byte protocol, seen on the
// line: each profile answers its own commands with its reply lengths and
// nothing else, announces its memory in its length form and streams it, and
// takes the flowmeter's counter writes without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "devsim/models_bytememory.h"
#include "link/comport.h"
#include "link/simulated_port.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Exchange(const Bytes& request, size_t answerLength, int timeoutMs = 5000) {
    ComPurge();
    for (uint8_t b : request) EXPECT_EQ(ComWrite(&b, 1, 100), 1);
    Bytes answer(answerLength);
    answer.resize(size_t(ComRead(answer.data(), answer.size(), timeoutMs)));
    return answer;
}

TEST(DevsimByteMemory, EveryProfileAnswersItsOwnCommandsWithTheirLengths) {
    // Reply length per command; absent: silent.
    using Lengths = std::map<uint8_t, size_t>;
    const Lengths gauge = {{17, 256}, {19, 1}, {11, 8}, {9, 24}};
    Lengths lofI2 = gauge;
    lofI2['t'] = 7;  // its clock
    Lengths keb3150 = gauge;
    keb3150[24] = 2;  // what it answers the device search
    keb3150[22] = 9;
    // The ДОНК tools answer the search's 'V' with "DONK-5V1" and the like.
    const Lengths donk = {{17, 256}, {19, 1}, {11, 8}, {9, 25}, {'V', 8}};
    const Lengths gamma = {{17, 256}, {19, 1}, {9, 25}};
    const Lengths fel = {{19, 1}, {'t', 14}};
    // The types the device search knows by their answer to 'V' (or, ФЕЛ-А,
    // to '5') give it.
    auto named = [](Lengths l, uint8_t code, size_t n) {
        l[code] = n;
        return l;
    };
    const struct {
        const char* name;
        Lengths lengths;
    } cases[] = {
        {"goz-memory", named(gauge, 'V', 6)},
        {"keb4-memory", named(gauge, 'V', 8)},
        {"keb3-memory", gauge},
        {"keb3-150-memory", keb3150},
        {"lof-i-memory", gauge},
        {"lof-i2-memory", lofI2},
        {"donk5-memory", donk},
        {"donk3-memory", donk},
        {"donk52-memory", {{17, 256}, {19, 1}, {'V', 8}}},
        {"pel32-memory", named(gamma, 'V', 8)},
        {"pel32m-memory", named(gamma, 'V', 8)},
        {"gk-memory", gamma},
        {"tevo42-memory", {{17, 256}, {19, 1}, {9, 24}, {'V', 10}, {'t', 7}}},  // and its live test
        {"flowmeter-memory", {{17, 256}, {19, 1}, {11, 8}, {9, 24}, {24, 2}, {22, 3}, {'V', 7}}},
        {"fel-a-memory", named(fel, '5', 24)},
        {"fel-nm-as-memory", named(fel, 'V', 10)},
        {"fel-orp1-memory", {{19, 1}, {'V', 7}}},
        {"fel-nm-ad-memory", {{110, 1}, {'t', 296}, {'V', 13}}},  // its scenario program
    };
    const std::vector<std::string> names = devsim::ModelNames();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::find(names.begin(), names.end(), c.name), names.end());
        auto model = devsim::MakeByteMemoryModel(c.name);
        ASSERT_NE(model, nullptr);
        const std::array<uint8_t, 256> table = model->calibrationTable;
        SimulatedPort port(std::move(model), kLineFormat8N1);
        for (uint8_t code : Bytes{17, 19, 110, 11, 9, 't', 24, 22, 'V', '5'}) {
            SCOPED_TRACE(int(code));
            const auto it = c.lengths.find(code);
            const Bytes answer = Exchange({code}, it == c.lengths.end() ? 1 : it->second + 1);
            EXPECT_EQ(answer.size(), it == c.lengths.end() ? 0 : it->second);
            if (code == 17 && answer.size() == 256) {
                EXPECT_TRUE(std::equal(answer.begin(), answer.end(), table.begin()));
            }
        }
        // The memory: its length, then every byte of it.
        const Bytes memory = port.sim().WithModel([](devsim::Model& m) { return m.memory; });
        const bool fel4 = std::string(c.name) == "fel-nm-ad-memory";
        const Bytes stream = Exchange({4}, (fel4 ? 4 : 3) + memory.size() + 1);
        ASSERT_EQ(stream.size(), (fel4 ? 4 : 3) + memory.size());
        const uint32_t n = uint32_t(memory.size());
        const Bytes length =
            fel4 ? Bytes{uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)}
                 : Bytes{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16)};
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + ptrdiff_t(length.size())), length);
        EXPECT_TRUE(
            std::equal(memory.begin(), memory.end(), stream.begin() + ptrdiff_t(length.size())));
    }
}

TEST(DevsimByteMemory, StreamTakesItsSettings) {
    auto model = devsim::MakeByteMemoryModel("keb4-memory", Bytes(2000, 0x5A));
    model->announcedLength = 5000;
    model->streamStopsAfter = 1000;
    SimulatedPort port(std::move(model), kLineFormat8N1);
    Bytes stream = Exchange({4}, 3 + 2000);
    ASSERT_EQ(stream.size(), 3u + 1000u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 3), (Bytes{0x88, 0x13, 0}));

    // A preparing instrument keeps the line quiet before the length.
    port.sim().WithModel([](devsim::Model& m) {
        auto& s = static_cast<devsim::ByteMemoryModel&>(m);
        s.preparingMs = 300;
        s.announcedLength.reset();
        s.streamStopsAfter.reset();
    });
    Bytes length;
    EXPECT_GE(ElapsedMs([&] { length = Exchange({4}, 3); }), 300);
    EXPECT_EQ(length, (Bytes{0xD0, 0x07, 0}));
}

TEST(DevsimByteMemory, FlowmeterTakesItsCounterWritesSilently) {
    SimulatedPort port(devsim::MakeByteMemoryModel("flowmeter-memory"), kLineFormat8N1);
    EXPECT_EQ(Exchange({23, 1, 0}, 1).size(), 0u);
    EXPECT_EQ(Exchange({21, 5, 6, 7}, 1).size(), 0u);
    // Still listening for commands after them.
    EXPECT_EQ(Exchange({24}, 2), (Bytes{0x02, 0x01}));
    const auto taken = port.sim().WithModel(
        [](devsim::Model& m) { return static_cast<devsim::ByteMemoryModel&>(m).received; });
    EXPECT_EQ(taken, (std::vector<Bytes>{{23, 1, 0}, {21, 5, 6, 7}}));
}

}  // namespace
