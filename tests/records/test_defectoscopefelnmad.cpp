// labels: memory
// ФЕЛ-НМ-АД's program walked over its stuffed stream, on memories the
// simulator builds from a stated program and signal: the cycle time, the
// programmed points in their vector places, a stuffing byte inside a value,
// a scenario of temperature and pressure only, stuffing bytes in the
// program and in the stream, two tasks, a program naming a point outside the
// table, and a stream cut inside a cycle.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devsim/record_images.h"
#include "records/felnmadrecords.h"

namespace {

using devsim::FelNmAdCoil;
using devsim::FelNmAdImage;
using devsim::FelNmAdSample;

constexpr uint32_t kUnset = 0xFFFFFFFFu;

uint32_t Bits(const std::vector<float>& records, size_t channels, size_t r, size_t c) {
    uint32_t v;
    std::memcpy(&v, &records[r * (channels + 1) + 1 + c], 4);
    return v;
}
float Value(const std::vector<float>& records, size_t channels, size_t r, size_t c) {
    return records[r * (channels + 1) + 1 + c];
}

// Point p of cycle n: 1000 n + p; the currents and codes follow n.
FelNmAdSample Signal(size_t, uint32_t n, size_t) {
    FelNmAdSample s;
    for (int p = 1; p <= 60; ++p) {
        s.big.push_back(int32_t(1000 * n) + p);
        s.small.push_back(-int32_t(1000 * n) - p);
    }
    s.ib = uint16_t(10 + n);
    s.h = uint16_t(20 + n);
    s.is = uint16_t(30 + n);
    s.pressureCode = 20000 + n;
    s.pressureTemperatureCode = uint16_t(1600 + n);
    s.temperatureCode = uint16_t(1500 + n);
    return s;
}

FelNmAdSamples Walk(const FelNmAdImage& image) {
    const std::vector<uint8_t> dump = devsim::FelNmAdDump(image);
    return WalkFelNmAdDump(dump);
}

TEST(FelNmAdRecords, ThreeCyclesOfOneScenarioAtTheirCycleTime) {
    FelNmAdImage image;
    image.number = 5;
    image.program[0].cycles = 3;
    image.program[0].scenarios[0] = {1, {0x11, 200, 1, 51, 0}, {}};
    image.signal = Signal;
    const FelNmAdSamples s = Walk(image);
    EXPECT_EQ(s.number, 5);
    EXPECT_FALSE(s.cut);
    EXPECT_FALSE(s.pointsOutside);
    ASSERT_EQ(s.scenarios.size(), 1u);
    const FelNmAdScenarioSamples& sc = s.scenarios[0];
    EXPECT_EQ(sc.task, 1);
    EXPECT_EQ(sc.scenario, 1);
    EXPECT_EQ(sc.bigText, "БК(Iмакс Умакс)");
    EXPECT_EQ(sc.smallText, "");
    EXPECT_EQ(sc.coilModes, (std::array<int8_t, 4>{1, 1, 2, 2}));
    const double d = 150000 + 200000 + 274000;
    ASSERT_EQ(sc.minutes.size(), 3u);
    EXPECT_FLOAT_EQ(sc.minutes[0], 0.0f);
    EXPECT_FLOAT_EQ(sc.minutes[1], float(d / 6e7));
    EXPECT_FLOAT_EQ(sc.minutes[2], float(2 * d / 6e7));
    ASSERT_EQ(sc.big.size(), 3 * 52u);
    EXPECT_EQ(Value(sc.big, 51, 2, 0), 2001.0f);
    EXPECT_EQ(Value(sc.big, 51, 2, 50), 2051.0f);
    EXPECT_EQ(sc.ib, (std::vector<uint16_t>{10, 11, 12}));
    EXPECT_EQ(sc.h, (std::vector<uint16_t>{20, 21, 22}));
    EXPECT_TRUE(sc.small.empty());
    EXPECT_TRUE(sc.pressureCode.empty());
}

TEST(FelNmAdRecords, ProgrammedPointsStuffingAndCodeOnlyScenarios) {
    FelNmAdImage image;
    image.program[0].cycles = 2;
    image.program[0].scenarios[1] = {3, {0, 10, 5, 20, 1000}, {0x10, 5, 2, 3, -500}};
    image.program[0].scenarios[3] = {4, {}, {}};
    image.signal = Signal;
    const FelNmAdSamples s = Walk(image);
    ASSERT_EQ(s.scenarios.size(), 2u);
    const FelNmAdScenarioSamples& coils = s.scenarios[0];
    EXPECT_EQ(coils.scenario, 2);
    EXPECT_EQ(coils.bigText, "БК(Iмин Умин)");
    EXPECT_EQ(coils.smallText, "МК(Iмин Умакс)");
    for (size_t c : {0, 3, 20, 50}) EXPECT_EQ(Bits(coils.big, 51, 1, c), kUnset) << c;
    EXPECT_EQ(Value(coils.big, 51, 1, 4), 1001.0f);   // point 5, the first programmed
    EXPECT_EQ(Value(coils.big, 51, 1, 19), 1016.0f);  // point 20
    EXPECT_EQ(Value(coils.small, 42, 1, 1), -1001.0f);
    EXPECT_EQ(Bits(coils.small, 42, 1, 3), kUnset);
    // The scenarios of a cycle share one clock: scenario 2 runs both coils,
    // scenario 4 only its 150 ms.
    const double d = 150000 + (10000 + 3160 + 1000) + (5000 + 237 - 500);
    EXPECT_FLOAT_EQ(coils.minutes[1], float((d + 150000) / 6e7));
    const FelNmAdScenarioSamples& codes = s.scenarios[1];
    EXPECT_EQ(codes.scenario, 4);
    EXPECT_EQ(codes.coilModes, (std::array<int8_t, 4>{2, 2, 2, 2}));
    EXPECT_TRUE(codes.big.empty());
    EXPECT_EQ(codes.pressureCode, (std::vector<uint32_t>{20000, 20001}));
    EXPECT_EQ(codes.temperatureCode, (std::vector<uint16_t>{1500, 1501}));
    EXPECT_FLOAT_EQ(codes.minutes[0], float(d / 6e7));

    // FF FF FF FF FF FF FF 00 42 in the memory: the 00 is the tool's, 42
    // the value's next byte.
    FelNmAdImage stuffed;
    stuffed.program[0].cycles = 1;
    stuffed.program[0].scenarios[0] = {1, {0, 0, 1, 4, 0}, {}};
    stuffed.signal = [](size_t, uint32_t, size_t) {
        FelNmAdSample x;
        x.big = {-1, -1, 0x0042FF, 7};
        x.ib = 0xFFFF;
        x.h = 9;
        return x;
    };
    const std::vector<uint8_t> dump = devsim::FelNmAdDump(stuffed);
    const uint8_t pattern[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x42};
    ASSERT_NE(std::search(dump.begin() + 305, dump.end(), std::begin(pattern), std::end(pattern)),
              dump.end());
    const FelNmAdSamples t = WalkFelNmAdDump(dump);
    ASSERT_EQ(t.scenarios.size(), 1u);
    EXPECT_EQ(Value(t.scenarios[0].big, 51, 0, 2), float(0x0042FF));
    EXPECT_EQ(Value(t.scenarios[0].big, 51, 0, 3), 7.0f);
    EXPECT_EQ(t.scenarios[0].h, (std::vector<uint16_t>{9}));
}

// Where the stuffing bytes are taken out: one behind a run at the head of
// the memory before the walk, the stream's only as the walk reads. A data
// 0x00 right behind a stuffing byte of the stream stays a value's byte, with
// a one-task program whose bytes hold no 0x11 or 0xFF after the run too.
TEST(FelNmAdRecords, StuffingBytesOfTheProgramAndOfTheStream) {
    struct Codes {
        uint32_t p;
        uint16_t tp, t;
    };
    struct Case {
        const char* what;
        std::vector<Codes> cycles;
        FelNmAdCoil unusedCoil;  // scenario 1's big coil, written but not used
    } cases[] = {
        {"seven 0x11 of a cycle's codes, then the next cycle's pressure 0",
         {{0x111111, 0x1111, 0x1111}, {0, 0x2222, 17}},
         {}},
        {"seven 0xFF, then 0x00 0x00",
         {{0xFFFFFF, 0xFFFF, 0xFFFF}, {0x000100, 0, 0x3344}},
         {}},
        {"a run of 0xFF in the program, stuffed as the tool stuffs it",
         {{20000, 1600, 1500}, {20001, 1601, 1501}},
         {0xFF, 0xFF, 0xFF, 0xFF, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FelNmAdImage image;
        image.number = 7;
        image.program[0].cycles = uint32_t(c.cycles.size());
        image.program[0].scenarios[0] = {0, c.unusedCoil, {}};
        image.program[0].scenarios[1] = {4, {}, {}};
        image.signal = [&c](size_t, uint32_t n, size_t) {
            FelNmAdSample s;
            s.pressureCode = c.cycles[n].p;
            s.pressureTemperatureCode = c.cycles[n].tp;
            s.temperatureCode = c.cycles[n].t;
            return s;
        };
        std::vector<uint8_t> dump = devsim::FelNmAdDump(image);
        // The tool stuffs its program as it does the stream: FF FF FF FF FF
        // FF FF 00 FF in the big coil's settings.
        const std::vector<uint8_t> program(dump.begin() + 9, dump.begin() + 305);
        const std::vector<uint8_t> stuffed = devsim::Donk52Stuffed(program);
        dump.erase(dump.begin() + 9, dump.begin() + 305);
        dump.insert(dump.begin() + 9, stuffed.begin(), stuffed.end());

        const FelNmAdSamples s = WalkFelNmAdDump(dump);
        EXPECT_EQ(s.number, 7);
        EXPECT_FALSE(s.cut);
        ASSERT_EQ(s.scenarios.size(), 1u);
        EXPECT_EQ(s.scenarios[0].scenario, 2);
        std::vector<uint32_t> p;
        std::vector<uint16_t> tp, t;
        for (const Codes& k : c.cycles) {
            p.push_back(k.p);
            tp.push_back(k.tp);
            t.push_back(k.t);
        }
        EXPECT_EQ(s.scenarios[0].pressureCode, p);
        EXPECT_EQ(s.scenarios[0].pressureTemperatureCode, tp);
        EXPECT_EQ(s.scenarios[0].temperatureCode, t);
    }
}

TEST(FelNmAdRecords, TasksPointsOutsideTheTableAndCutStreams) {
    {
        SCOPED_TRACE("two tasks: the second one's time starts again");
        FelNmAdImage image;
        image.program[0].cycles = 2;
        image.program[0].scenarios[0] = {2, {}, {0, 0, 1, 42, 0}};
        image.program[2].cycles = 2;
        image.program[2].scenarios[0] = {2, {}, {0, 0, 1, 42, 0}};
        image.signal = Signal;
        const FelNmAdSamples s = Walk(image);
        ASSERT_EQ(s.scenarios.size(), 2u);
        EXPECT_EQ(s.scenarios[1].task, 3);
        EXPECT_EQ(s.scenarios[1].minutes[0], 0.0f);
        EXPECT_EQ(s.scenarios[1].minutes[1], s.scenarios[0].minutes[1]);
    }
    {
        SCOPED_TRACE("point 60: read, not stored, and the stream stays in step");
        FelNmAdImage image;
        image.program[0].cycles = 2;
        image.program[0].scenarios[0] = {5, {0, 0, 50, 60, 0}, {}};
        image.signal = Signal;
        const FelNmAdSamples s = Walk(image);
        EXPECT_TRUE(s.pointsOutside);
        EXPECT_FALSE(s.cut);
        ASSERT_EQ(s.scenarios.size(), 1u);
        const FelNmAdScenarioSamples& sc = s.scenarios[0];
        EXPECT_EQ(Value(sc.big, 51, 1, 49), 1001.0f);  // point 50, the first programmed
        EXPECT_EQ(Value(sc.big, 51, 1, 50), 1002.0f);
        EXPECT_EQ(sc.pressureCode, (std::vector<uint32_t>{20000, 20001}));
    }
    {
        SCOPED_TRACE("a stream that ends inside the second cycle");
        FelNmAdImage image;
        image.program[0].cycles = 3;
        image.program[0].scenarios[0] = {1, {0, 0, 1, 10, 0}, {}};
        image.program[0].scenarios[1] = {4, {}, {}};
        image.signal = Signal;
        image.streamBytes = 34 + 7 + 10;  // one cycle, then part of a value
        const FelNmAdSamples s = Walk(image);
        EXPECT_TRUE(s.cut);
        ASSERT_EQ(s.scenarios.size(), 2u);
        EXPECT_EQ(s.scenarios[0].minutes.size(), 1u);
        EXPECT_EQ(s.scenarios[1].minutes.size(), 1u);
    }
}

}  // namespace
