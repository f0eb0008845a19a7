// labels: memory
// Programs of random bytes, as a damaged instrument could answer them: points
// outside the tables, flag bits that mean nothing, counts of 24 bits. Each is
// shown and estimated without reading outside a table.
#include <gtest/gtest.h>

#include <random>

#include "programming/scenarioform.h"

namespace {

TEST(ScenarioRandomPrograms, AreShownWithinTheTables) {
    std::mt19937 random(296);
    for (int round = 0; round < 300; ++round) {
        ScenarioProgramImage bytes;
        for (auto& b : bytes) b = uint8_t(random());
        const ScenarioProgramData program = DecodeScenarioProgram(bytes);
        const ScenarioForm form = ScenarioFormOfProgram(program);
        for (int t = 0; t < kScenarioTasks; ++t)
            for (int s = 0; s < kScenariosPerTask; ++s) {
                const ScenarioRecord& r = program.tasks[t].scenarios[s];
                const ScenarioTexts& shown = form.tasks[t].scenarios[s];
                ASSERT_EQ(shown.big.on, r.bigOn());
                ASSERT_EQ(shown.small.pointE, std::to_string(r.small.lastPoint));
                if (r.big.lastPoint == 0 || r.big.lastPoint > kBigCoilPoints) {
                    ASSERT_EQ(shown.big.meas, "0");
                }
                if (r.small.lastPoint == 0 || r.small.lastPoint > kSmallCoilPoints) {
                    ASSERT_EQ(shown.small.meas, "0");
                }
            }
        const ScenarioEstimate e = EstimateScenarioMemory(form);
        for (int t = 0; t < kScenarioTasks; ++t) ASSERT_GE(e.cycleCount[t], 0);
        ScenarioFreeMemoryText(e);
        ScenarioProgramImage again{};
        BuildScenarioImage(form, again);
    }
}

}  // namespace
