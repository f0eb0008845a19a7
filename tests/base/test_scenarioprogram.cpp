// The ФЕЛ-НМ-АД scenario program image: byte layout, the observation
// offset against the point tables, refusal of values wider than their field.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/scenarioprogram.h"

namespace {

// Task 1, scenario 1 of the default program: T,P, big coil at maximum current
// (pump 200, observation 300), small coil (pump 100, observation 100), a
// registration of 59294 cycles.
ScenarioProgramData DefaultProgram() {
    // Offsets are in thousandths of a millisecond, counted from the last point's time: 300 * 1000
    // - 274000 = 26000 for the big coil and 100 * 1000 - 75000 = 25000 for the small one.
    ScenarioProgramData p;
    p.tasks[0].header = {0, 59294};
    ScenarioRecord& r = p.tasks[0].scenarios[0];
    r.flags = kScenarioTP | kScenarioBigCoil | kScenarioSmallCoil;
    r.big = {kCoilMaxCurrent, 200, 1, 51, *CoilObservationOffset(Coil::Big, 51, 300)};
    r.small = {0, 100, 1, 42, *CoilObservationOffset(Coil::Small, 42, 100)};
    return p;
}

TEST(ScenarioProgram, DefaultProgramBytesAndBack) {
    ScenarioProgramImage image;
    // The filler shows any byte the encoder leaves unwritten: unused tasks and scenarios must come
    // out as zeros.
    image.fill(0xEE);
    ASSERT_FALSE(EncodeScenarioProgram(DefaultProgram(), image));

    // The header holds two three-byte numbers, most significant byte first: 59294 is 00 E7 9E. The
    // record's four-byte offsets go the other way: 26000 is 0x6590, stored as 90 65 00 00.
    const std::vector<uint8_t> header{0x00, 0x00, 0x00, 0x00, 0xE7, 0x9E};
    const std::vector<uint8_t> record{0x07, 0x01, 0xC8, 0x01, 0x33, 0x90, 0x65, 0x00, 0x00,
                                      0x00, 0x64, 0x01, 0x2A, 0xA8, 0x61, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 6), header);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 6, image.begin() + 23), record);
    for (size_t i = 23; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << "byte " << i;

    const ScenarioProgramData back = DecodeScenarioProgram(image);
    EXPECT_EQ(back, DefaultProgram());
    const ScenarioRecord& r = back.tasks[0].scenarios[0];
    EXPECT_TRUE(r.tp() && r.bigOn() && r.smallOn());
    EXPECT_TRUE(r.big.maxCurrent());
    EXPECT_FALSE(r.small.maxCurrent() || r.big.gain() || r.small.gain());
    EXPECT_EQ(CoilObservationMs(Coil::Big, r.big), 300u);
    EXPECT_EQ(CoilObservationMs(Coil::Small, r.small), 100u);
}

TEST(ScenarioProgram, FieldPositionsOfLaterTasksAndScenarios) {
    ScenarioProgramData p;
    p.tasks[3].header = {0x123456, 0xABCDEF};
    ScenarioRecord& r = p.tasks[3].scenarios[3];
    r.flags = kScenarioSmallCoil;
    // The offset -2 checks the sign: it is stored in two's complement as FE FF FF FF.
    r.small = {kCoilGain | kCoilMaxCurrent, 255, 2, 41, -2};
    ScenarioProgramImage image{};
    ASSERT_FALSE(EncodeScenarioProgram(p, image));
    // A task takes 6 header bytes and four records of 17, 74 in all. The fourth task starts at 222
    // and its fourth scenario at 279, which ends exactly at byte 296.
    const size_t task4 = 3 * 74, scenario4 = task4 + 6 + 3 * 17;
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + task4, image.begin() + task4 + 6),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + scenario4, image.end()),
              (std::vector<uint8_t>{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0xFF, 0x02, 0x29, 0xFE,
                                    0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(scenario4 + 17, kScenarioProgramBytes);
}

TEST(ScenarioProgram, ObservationAgainstThePointTables) {
    struct Case {
        Coil coil;
        uint32_t lastPoint;
        int64_t observationMs;
        std::optional<int32_t> offset;
    };
    // Points are counted from 1. At the upper limit, 2147757 * 1000 - 274000 = 2147483000 still
    // fits a signed 32-bit number, while one millisecond more gives 2147484000 and no offset.
    const Case cases[] = {
        {Coil::Big, 51, 100, -174000},  // shorter than the last point time
        {Coil::Big, 51, 300, 26000},
        {Coil::Big, 1, 1, 867},
        {Coil::Small, 42, 100, 25000},
        {Coil::Small, 43, 100, std::nullopt},  // beyond the small coil's table
        {Coil::Big, 52, 100, std::nullopt},
        {Coil::Big, 0, 100, std::nullopt},       // an off coil's last point
        {Coil::Big, 51, 2147758, std::nullopt},  // offset beyond 32 bits
        {Coil::Big, 51, 2147757, 2147483000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastPoint << " " << c.observationMs);
        const auto offset = CoilObservationOffset(c.coil, c.lastPoint, c.observationMs);
        EXPECT_EQ(offset, c.offset);
        if (offset) {
            // The way back adds the point's time again: -174000 + 274000 = 100000, which is 100
            // ms.
            const CoilSettings s{0, 0, 1, c.lastPoint, *offset};
            EXPECT_EQ(CoilObservationMs(c.coil, s), uint32_t(c.observationMs));
        }
    }
    // A coil that is off is 8 zero bytes: no point time, observation 0.
    EXPECT_EQ(CoilObservationMs(Coil::Big, CoilSettings{}), 0u);
    // Point 200 lies beyond the table, so the answer is 0 whatever the offset says, and the table
    // must not be indexed with it.
    EXPECT_EQ(CoilObservationMs(Coil::Small, CoilSettings{0, 0, 0, 200, 5000}), 0u);
    EXPECT_EQ(SmallCoilPointTimes.back(), 75000);
    EXPECT_EQ(BigCoilPointTimes.back(), 274000);
}

TEST(ScenarioProgram, ValuesWiderThanTheirFieldAreRefused) {
    using F = ScenarioFieldProblem::Field;
    struct Case {
        void (*change)(ScenarioProgramData&);
        ScenarioFieldProblem problem;
        const char* text;
    };
    // Tasks and scenarios are numbered from 1 in a problem. Scenario 0 marks a field of the task
    // header; the coil then has no meaning and stays out of the text.
    const Case cases[] = {
        {[](ScenarioProgramData& p) { p.tasks[0].scenarios[0].big.pumpMs = 256; },
         {1, 1, Coil::Big, F::Pump, 256, 0, 255},
         "Задание 1, сценарий 1, большая катушка: длительность накачки 256, допустимо от 0 до "
         "255"},
        {[](ScenarioProgramData& p) { p.tasks[2].scenarios[1].small.lastPoint = 300; },
         {3, 2, Coil::Small, F::LastPoint, 300, 0, 255},
         "Задание 3, сценарий 2, малая катушка: последняя точка 300, допустимо от 0 до 255"},
        {[](ScenarioProgramData& p) { p.tasks[1].header.cycleCount = 16777216; },
         {2, 0, Coil::Big, F::CycleCount, 16777216, 0, 16777215},
         "Задание 2: число циклов 16777216, допустимо от 0 до 16777215"},
        {[](ScenarioProgramData& p) { p.tasks[3].header.delaySeconds = 0xFFFFFFFF; },
         {4, 0, Coil::Big, F::Delay, 0xFFFFFFFF, 0, 16777215},
         "Задание 4: задержка 4294967295, допустимо от 0 до 16777215"},
    };
    for (const Case& c : cases) {
        ScenarioProgramData p = DefaultProgram();
        c.change(p);
        ScenarioProgramImage image;
        image.fill(0xEE);
        const auto problem = EncodeScenarioProgram(p, image);
        ASSERT_TRUE(problem) << c.text;
        EXPECT_EQ(*problem, c.problem);
        EXPECT_EQ(ScenarioFieldProblemText(*problem), c.text);
        // A refused program leaves the caller's image untouched, so the encoder must not write to
        // it before every field has passed.
        for (uint8_t b : image) ASSERT_EQ(b, 0xEE) << c.text;
    }
    // The widest values that fit are taken.
    ScenarioProgramData p = DefaultProgram();
    // 16777215 is 2^24 - 1, the largest number three bytes hold.
    p.tasks[0].header = {16777215, 16777215};
    p.tasks[0].scenarios[0].big.pumpMs = 255;
    ScenarioProgramImage image{};
    ASSERT_FALSE(EncodeScenarioProgram(p, image));
    EXPECT_EQ(DecodeScenarioProgram(image), p);
}

// Any 296 bytes decode, and encode back to the same bytes: no bit is lost
// or invented between the image and the values.
TEST(ScenarioProgram, AnyBytesDecodeAndEncodeBack) {
    std::mt19937 random(41);
    for (int round = 0; round < 200; ++round) {
        ScenarioProgramImage bytes;
        for (auto& b : bytes) b = uint8_t(random());
        const ScenarioProgramData p = DecodeScenarioProgram(bytes);
        for (const auto& task : p.tasks)
            for (const auto& r : task.scenarios) {
                // The results are dropped on purpose: random last points run past both tables and
                // offsets take any value, and the call has to cope with them.
                CoilObservationMs(Coil::Big, r.big);
                CoilObservationMs(Coil::Small, r.small);
            }
        ScenarioProgramImage again{};
        // Decoded values come from fields of the same width, so encoding can never refuse them.
        // Equal bytes also require the flags, and the settings of coils that are off, to be kept
        // as read.
        ASSERT_FALSE(EncodeScenarioProgram(p, again));
        ASSERT_EQ(again, bytes) << "round " << round;
    }
}

}  // namespace
