// The ФЕЛ-НМ-АД scenario program as the editor holds it: the memory estimate,
// the image the write sends and the form a read shows, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "programming/scenarioform.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Scenario 1 of task 1 with T,P only.
ScenarioForm TPAlone(const char* hours) {
    ScenarioForm f;
    f.tasks[0].hReg = hours;
    f.tasks[0].scenarios[0].tp = true;
    return f;
}

TEST(ScenarioEstimate, WhatEachProgramLeavesFree) {
    struct Case {
        const char* what;
        ScenarioForm form;
        int64_t cycle1, bytes1, count1;
        const char* text;
    };
    ScenarioForm defaults = DefaultScenarioForm();
    // Ticked boxes count, whatever else the unticked coils hold.
    ScenarioForm untickedValues = TPAlone("14");
    untickedValues.tasks[0].scenarios[0].big.pump = "250";
    untickedValues.tasks[0].scenarios[0].big.meas = "900";
    ScenarioForm nothingTicked;
    nothingTicked.tasks[0].hReg = "300";
    // The point range the write sends, not the hidden point fields.
    ScenarioForm shortRange = defaults;
    shortRange.tasks[0].scenarios[0].big.pointS = "10";
    shortRange.tasks[0].scenarios[0].big.pointE = "12";
    // 4000 hours of every scenario: far beyond the memory, and beyond 32 bits.
    ScenarioForm beyond = defaults;
    for (TaskTexts& t : beyond.tasks) {
        t.hReg = "4000";
        for (ScenarioTexts& s : t.scenarios) s.tp = s.big.on = s.small.on = true;
    }
    const Case cases[] = {
        {"new form", ScenarioForm{}, 0, 0, 0, "Свободная память 35651584 из 35651584 байт"},
        {"defaults", defaults, 850000, 286, 59294, "Свободная память 18693500 из 35651584 байт"},
        {"T,P alone", TPAlone("14"), 150000, 7, 336000,
         "Свободная память 33299584 из 35651584 байт"},
        {"unticked coils", untickedValues, 150000, 7, 336000,
         "Свободная память 33299584 из 35651584 байт"},
        {"nothing ticked", nothingTicked, 0, 0, 0, "Свободная память 35651584 из 35651584 байт"},
        {"short point range", shortRange, 850000, 286, 59294,
         "Свободная память 18693500 из 35651584 байт"},
        {"beyond memory", beyond, 4 * 850000, 4 * 286, 4235294, "Ошибка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScenarioEstimate e = EstimateScenarioMemory(c.form);
        EXPECT_EQ(e.cycleTimeUs[0], c.cycle1);
        EXPECT_EQ(e.bytesPerCycle[0], c.bytes1);
        EXPECT_EQ(e.cycleCount[0], c.count1);
        EXPECT_EQ(ScenarioFreeMemoryText(e), c.text);
    }
}

TEST(ScenarioEstimate, FieldsReadAsLeadingNumbers) {
    struct Case {
        const char* text;
        int64_t value;
    };
    const Case cases[] = {{"", 0},
                          {"abc", 0},
                          {"007", 7},
                          {"  12x", 12},
                          {"-5", -5},
                          {"+8", 8},
                          {"99999999999999999999", 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(ScenarioTextNumber(c.text), c.value) << c.text;
}

TEST(ScenarioImage, DefaultsAsBytesAndBackAsTheyWereRegistered) {
    ScenarioProgramImage image;
    image.fill(0xEE);
    ASSERT_FALSE(BuildScenarioImage(DefaultScenarioForm(), image));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 23),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0xE7, 0x9E, 0x07, 0x01, 0xC8, 0x01, 0x33, 0x90,
                     0x65, 0x00, 0x00, 0x00, 0x64, 0x01, 0x2A, 0xA8, 0x61, 0x00, 0x00}));
    for (size_t i = 23; i < image.size(); ++i) ASSERT_EQ(image[i], 0) << "byte " << i;

    const ScenarioForm back = ScenarioFormOfProgram(DecodeScenarioProgram(image));
    ScenarioForm expected = DefaultScenarioForm();
    // 59294 cycles of 850000 µs are 13:59:59.4.
    expected.tasks[0].hReg = "13";
    expected.tasks[0].mReg = expected.tasks[0].sReg = "59";
    // What the image does not carry of the switched-off scenarios reads as 0.
    for (int t = 0; t < kScenarioTasks; ++t)
        for (int s = 0; s < kScenariosPerTask; ++s) {
            if (t == 0 && s == 0) continue;
            expected.tasks[t].scenarios[s].big = {false, false, false, true, false,
                                                  "0",   "0",   "0",   "0"};
            expected.tasks[t].scenarios[s].small = expected.tasks[t].scenarios[s].big;
        }
    EXPECT_EQ(back, expected);
    EXPECT_EQ(ScenarioFreeMemoryText(EstimateScenarioMemory(back)),
              "Свободная память 18694072 из 35651584 байт");
}

TEST(ScenarioImage, CoilsAsTheWriteSendsThem) {
    struct Case {
        const char* what;
        CoilTexts coil;
        Bytes big;  // the big coil's 8 bytes
        CoilTexts back;
    };
    const Case cases[] = {
        {"off coil, values kept in the form",
         {false, false, true, false, true, "50", "70", "3", "9"},
         Bytes(8, 0),
         {false, false, false, true, false, "0", "0", "0", "0"}},
        {"observation shorter than the last point",
         {true, true, false, true, false, "10", "100", "5", "6"},
         {0x00, 0x0A, 0x01, 0x33, 0x50, 0x58, 0xFD, 0xFF},  // -174000
         {true, true, false, true, false, "10", "100", "1", "51"}},
        {"neither current chosen: minimum",
         {true, true, false, false, true, "255", "274", "", ""},
         {0x10, 0xFF, 0x01, 0x33, 0, 0, 0, 0},
         {true, true, false, true, true, "255", "274", "1", "51"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioForm form;
        form.tasks[1].scenarios[2].big = c.coil;
        form.tasks[1].scenarios[2].tp = true;
        ScenarioProgramImage image{};
        ASSERT_FALSE(BuildScenarioImage(form, image));
        const size_t at = 74 + 6 + 2 * 17 + 1;
        EXPECT_EQ(Bytes(image.begin() + at, image.begin() + at + 8), c.big);
        EXPECT_EQ(ScenarioFormOfProgram(DecodeScenarioProgram(image)).tasks[1].scenarios[2].big,
                  c.back);
    }
}

TEST(ScenarioImage, ValuesTheImageCannotHoldAreRefused) {
    struct Case {
        const char* what;
        void (*change)(ScenarioForm&);
        const char* problem;
    };
    const Case cases[] = {
        {"pump above a byte", [](ScenarioForm& f) { f.tasks[0].scenarios[0].small.pump = "256"; },
         "Задание 1, сценарий 1, малая катушка: длительность накачки 256, допустимо от 0 до 255"},
        {"cycle count above 24 bits",  // 700 h of T,P alone: 16800000 cycles
         [](ScenarioForm& f) {
             f.tasks[2].hReg = "700";
             f.tasks[2].scenarios[3].tp = true;
         },
         "Задание 3: число циклов 16800000, допустимо от 0 до 16777215"},
        {"delay above 24 bits",
         [](ScenarioForm& f) {
             f.tasks[0].hDelay = "4660";
             f.tasks[0].mDelay = "21";
         },
         "Задание 1: задержка 16777260, допустимо от 0 до 16777215"},
        {"observation beyond the offset's 32 bits",
         [](ScenarioForm& f) { f.tasks[0].scenarios[0].big.meas = "2147758"; },
         "Задание 1, сценарий 1, большая катушка: наблюдение 2147758, допустимо от 0 до 2147757"},
        {"negative pump from a file",
         [](ScenarioForm& f) { f.tasks[0].scenarios[0].big.pump = "-1"; },
         "Задание 1, сценарий 1, большая катушка: длительность накачки -1, допустимо от 0 до 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioForm form = DefaultScenarioForm();
        c.change(form);
        ScenarioProgramImage image;
        image.fill(0xEE);
        const auto problem = BuildScenarioImage(form, image);
        ASSERT_TRUE(problem);
        EXPECT_EQ(ScenarioFieldProblemText(*problem), c.problem);
        for (uint8_t b : image) ASSERT_EQ(b, 0xEE);
    }
}

// The widest values that fit are sent; an unticked coil's values never reach
// the image, however wide.
TEST(ScenarioImage, WhatFitsIsSent) {
    ScenarioForm form = DefaultScenarioForm();
    form.tasks[0].hDelay = "4660";
    form.tasks[0].mDelay = "20";  // 16777200 s
    form.tasks[0].scenarios[0].big.pump = "255";
    form.tasks[0].scenarios[1].big.pump = "9999";
    form.tasks[3].hDelay = "99999";  // a task with nothing ticked sends no header
    ScenarioProgramImage image{};
    ASSERT_FALSE(BuildScenarioImage(form, image));
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 3), (Bytes{0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(image[8], 0xFF);
}

}  // namespace
