#pragma once
// What the scenario editor of the ФЕЛ-НМ-АД shows, as plain values, and what
// is computed from it without a window: the memory estimate, the program
// image the instrument is given, the form a program read from the instrument
// becomes, and the default program.
//
// The estimate counts what the write sends: every ticked coil registers its
// whole point range (51 points of the big coil, 42 of the small one), since
// the write always sends those ranges whatever the hidden point fields hold.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/scenarioprogram.h"

// The instrument's memory, bytes.
inline constexpr int64_t kScenarioMemoryBytes = 35651584;  // 34 · 1048576
// Each active scenario's own time, µs; bytes of one T,P measurement and of
// one registered point.
inline constexpr int64_t kScenarioBaseCycleUs = 150000;
inline constexpr int64_t kScenarioTPBytes = 7;
inline constexpr int64_t kScenarioPointBytes = 3;

struct CoilTexts {
    bool on = false;
    bool groupEnabled = true;  // a new form has its groups enabled, coils off
    bool maxI = false;         // "Макс"; neither of the two selected in a new form
    bool minI = false;         // "Мин"
    bool gain = false;
    std::string pump, meas, pointS, pointE;
    bool operator==(const CoilTexts&) const = default;
};

struct ScenarioTexts {
    bool tp = false;
    CoilTexts big, small;
    bool operator==(const ScenarioTexts&) const = default;
};

struct TaskTexts {
    std::string hDelay, mDelay, sDelay;
    std::string hReg, mReg, sReg;
    std::array<ScenarioTexts, kScenariosPerTask> scenarios{};
    bool operator==(const TaskTexts&) const = default;
};

struct ScenarioForm {
    std::array<TaskTexts, kScenarioTasks> tasks{};
    bool operator==(const ScenarioForm&) const = default;
};

// A field as a number: blanks, an optional sign, the leading decimal digits;
// 0 without digits. Held within ±(2^31 − 1), so that sums and products of
// the estimate stay inside 64 bits.
int64_t ScenarioTextNumber(std::string_view text);

struct ScenarioEstimate {
    std::array<int64_t, kScenarioTasks> cycleTimeUs{};  // 0 when nothing is ticked
    std::array<int64_t, kScenarioTasks> cycleCount{};
    std::array<int64_t, kScenarioTasks> bytesPerCycle{};
    int64_t usedBytes = 0;
    int64_t freeBytes = kScenarioMemoryBytes;
};
ScenarioEstimate EstimateScenarioMemory(const ScenarioForm& form);
// "Свободная память %d из %d байт", or "Ошибка" when the program does not fit.
std::string ScenarioFreeMemoryText(const ScenarioEstimate& estimate);

// The values the write sends: a ticked coil with its mode, pump, points 1..51
// (1..42) and the offset of its observation; a task with anything ticked gets
// its delay and the estimate's cycle count. Nothing for an unticked coil or
// an empty task.
ScenarioProgramData ScenarioProgramOfForm(const ScenarioForm& form,
                                          const ScenarioEstimate& estimate);
// The image of the form, or the first field that does not fit it (then
// image is untouched). A negative typed value counts as not fitting.
std::optional<ScenarioFieldProblem> BuildScenarioImage(const ScenarioForm& form,
                                                       ScenarioProgramImage& image);

// The form showing a program read from the instrument: delays, boxes,
// modes, pumps, observations (0 where the last point has no time), points,
// and each task's registration as its cycle count times the cycle time of
// the scenarios shown, in whole seconds.
ScenarioForm ScenarioFormOfProgram(const ScenarioProgramData& program);

// "Параметры по умолчанию": 14 hours of T,P and both coils in scenario 1 of
// task 1, every other scenario off with the same values.
ScenarioForm DefaultScenarioForm();
