#include "programming/scenarioform.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>


namespace {

constexpr int64_t kNumberBound = INT32_MAX;

std::string Decimal(int64_t v) {
    return std::to_string(v);
}

int64_t Seconds(const std::string& h, const std::string& m, const std::string& s) {
    return ScenarioTextNumber(h) * 3600 + ScenarioTextNumber(m) * 60 + ScenarioTextNumber(s);
}

// Cycle time and bytes of one ticked coil: its whole point range.
void AddCoil(const CoilTexts& coil, size_t points, int64_t& cycle, int64_t& bytes) {
    if (!coil.on) return;
    bytes += kScenarioPointBytes * int64_t(points);
    cycle += 1000 * ScenarioTextNumber(coil.pump) + 1000 * ScenarioTextNumber(coil.meas);
}

using Field = ScenarioFieldProblem::Field;

std::optional<ScenarioFieldProblem> OutOfRange(int task, int scenario, Coil coil, Field field,
                                               int64_t value, int64_t high) {
    if (value >= 0 && value <= high) return std::nullopt;
    return ScenarioFieldProblem{task, scenario, coil, field, value, 0, high};
}

// The fields of a ticked coil the image cannot hold: a pump outside a byte,
// an observation whose offset leaves 32 bits.
std::optional<ScenarioFieldProblem> CheckCoil(const CoilTexts& c, int task, int scenario,
                                              Coil coil) {
    if (!c.on) return std::nullopt;
    if (auto p = OutOfRange(task, scenario, coil, Field::Pump, ScenarioTextNumber(c.pump),
                            kScenarioMax8))
        return p;
    const auto points = CoilPointTimes(coil);
    const int64_t meas = ScenarioTextNumber(c.meas);
    if (meas < 0 || !CoilObservationOffset(coil, uint32_t(points.size()), meas)) {
        // The widest observation whose offset still fits.
        const int64_t high = (int64_t(INT32_MAX) + points.back()) / 1000;
        return ScenarioFieldProblem{task, scenario, coil, Field::Observation, meas, 0, high};
    }
    return std::nullopt;
}

CoilSettings CoilOfTexts(const CoilTexts& c, Coil coil) {
    CoilSettings s;
    if (!c.on) return s;
    const uint32_t last = uint32_t(CoilPointTimes(coil).size());
    s.mode = uint8_t((c.maxI ? kCoilMaxCurrent : 0) | (c.gain ? kCoilGain : 0));
    // Wider values are refused before an image is built; the cast keeps the
    // values' meaning for the checks of EncodeScenarioProgram.
    s.pumpMs = uint32_t(std::clamp<int64_t>(ScenarioTextNumber(c.pump), 0, UINT32_MAX));
    s.firstPoint = 1;
    s.lastPoint = last;
    s.offsetUs = CoilObservationOffset(coil, last, ScenarioTextNumber(c.meas)).value_or(0);
    return s;
}

CoilTexts TextsOfCoil(const CoilSettings& s, bool on, Coil coil) {
    CoilTexts c;
    c.on = on;
    c.groupEnabled = on;
    c.maxI = s.maxCurrent();
    c.minI = !s.maxCurrent();
    c.gain = s.gain();
    c.pump = Decimal(s.pumpMs);
    c.meas = Decimal(CoilObservationMs(coil, s));
    c.pointS = Decimal(s.firstPoint);
    c.pointE = Decimal(s.lastPoint);
    return c;
}

}  // namespace

int64_t ScenarioTextNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min(v * 10 + (text[i] - '0'), kNumberBound);
    return negative ? -v : v;
}

ScenarioEstimate EstimateScenarioMemory(const ScenarioForm& form) {
    ScenarioEstimate e;
    for (int t = 0; t < kScenarioTasks; ++t) {
        const TaskTexts& task = form.tasks[t];
        const int64_t registrationUs = Seconds(task.hReg, task.mReg, task.sReg) * 1000000;
        int64_t cycle = 0;
        int64_t bytes = 0;
        for (const ScenarioTexts& s : task.scenarios) {
            if (s.tp || s.big.on || s.small.on) cycle += kScenarioBaseCycleUs;
            if (s.tp) bytes += kScenarioTPBytes;
            AddCoil(s.big, kBigCoilPoints, cycle, bytes);
            AddCoil(s.small, kSmallCoilPoints, cycle, bytes);
        }
        e.cycleTimeUs[t] = cycle;
        e.cycleCount[t] = cycle > 0 && registrationUs > 0 ? registrationUs / cycle : 0;
        e.bytesPerCycle[t] = bytes;
        e.usedBytes += e.cycleCount[t] * bytes;
    }
    e.freeBytes = kScenarioMemoryBytes - e.usedBytes;
    return e;
}

std::string ScenarioFreeMemoryText(const ScenarioEstimate& e) {
    if (e.freeBytes < 0) return "Ошибка";
    char text[96];
    std::snprintf(text, sizeof text, "Свободная память %lld из %lld байт",
                  static_cast<long long>(e.freeBytes),
                  static_cast<long long>(kScenarioMemoryBytes));
    return text;
}

ScenarioProgramData ScenarioProgramOfForm(const ScenarioForm& form,
                                          const ScenarioEstimate& estimate) {
    ScenarioProgramData p;
    for (int t = 0; t < kScenarioTasks; ++t) {
        const TaskTexts& task = form.tasks[t];
        bool any = false;
        for (int s = 0; s < kScenariosPerTask; ++s) {
            const ScenarioTexts& texts = task.scenarios[s];
            ScenarioRecord& r = p.tasks[t].scenarios[s];
            r.flags = uint8_t((texts.tp ? kScenarioTP : 0) | (texts.big.on ? kScenarioBigCoil : 0) |
                              (texts.small.on ? kScenarioSmallCoil : 0));
            r.big = CoilOfTexts(texts.big, Coil::Big);
            r.small = CoilOfTexts(texts.small, Coil::Small);
            any = any || r.flags != 0;
        }
        if (any) {
            const int64_t delay = Seconds(task.hDelay, task.mDelay, task.sDelay);
            p.tasks[t].header.delaySeconds = uint32_t(std::clamp<int64_t>(delay, 0, UINT32_MAX));
            p.tasks[t].header.cycleCount =
                uint32_t(std::clamp<int64_t>(estimate.cycleCount[t], 0, UINT32_MAX));
        }
    }
    return p;
}

std::optional<ScenarioFieldProblem> BuildScenarioImage(const ScenarioForm& form,
                                                       ScenarioProgramImage& image) {
    for (int t = 0; t < kScenarioTasks; ++t) {
        const TaskTexts& task = form.tasks[t];
        bool any = false;
        for (int s = 0; s < kScenariosPerTask; ++s) {
            const ScenarioTexts& texts = task.scenarios[s];
            any = any || texts.tp || texts.big.on || texts.small.on;
            if (auto p = CheckCoil(texts.big, t + 1, s + 1, Coil::Big)) return p;
            if (auto p = CheckCoil(texts.small, t + 1, s + 1, Coil::Small)) return p;
        }
        const int64_t delay = Seconds(task.hDelay, task.mDelay, task.sDelay);
        if (any)
            if (auto p = OutOfRange(t + 1, 0, Coil::Big, Field::Delay, delay, kScenarioMax24))
                return p;
    }
    const ScenarioEstimate estimate = EstimateScenarioMemory(form);
    for (int t = 0; t < kScenarioTasks; ++t)
        if (estimate.cycleCount[t] > int64_t(kScenarioMax24))
            return ScenarioFieldProblem{
                t + 1, 0, Coil::Big, Field::CycleCount, estimate.cycleCount[t], 0, kScenarioMax24};
    return EncodeScenarioProgram(ScenarioProgramOfForm(form, estimate), image);
}

ScenarioForm ScenarioFormOfProgram(const ScenarioProgramData& program) {
    ScenarioForm form;
    for (int t = 0; t < kScenarioTasks; ++t) {
        const ScenarioTask& task = program.tasks[t];
        TaskTexts& texts = form.tasks[t];
        const uint32_t delay = task.header.delaySeconds;
        texts.hDelay = Decimal(delay / 3600);
        texts.mDelay = Decimal(delay / 60 % 60);
        texts.sDelay = Decimal(delay % 60);
        for (int s = 0; s < kScenariosPerTask; ++s) {
            const ScenarioRecord& r = task.scenarios[s];
            ScenarioTexts& st = texts.scenarios[s];
            st.tp = r.tp();
            st.big = TextsOfCoil(r.big, r.bigOn(), Coil::Big);
            st.small = TextsOfCoil(r.small, r.smallOn(), Coil::Small);
        }
    }
    const ScenarioEstimate estimate = EstimateScenarioMemory(form);
    for (int t = 0; t < kScenarioTasks; ++t) {
        const int64_t seconds =
            int64_t(program.tasks[t].header.cycleCount) * estimate.cycleTimeUs[t] / 1000000;
        TaskTexts& texts = form.tasks[t];
        texts.hReg = Decimal(seconds / 3600);
        texts.mReg = Decimal(seconds / 60 % 60);
        texts.sReg = Decimal(seconds % 60);
    }
    return form;
}

ScenarioForm DefaultScenarioForm() {
    ScenarioForm form;
    for (int t = 0; t < kScenarioTasks; ++t) {
        TaskTexts& task = form.tasks[t];
        task.hDelay = task.mDelay = task.sDelay = "0";
        task.hReg = t == 0 ? "14" : "0";
        task.mReg = task.sReg = "0";
        for (int s = 0; s < kScenariosPerTask; ++s) {
            const bool first = t == 0 && s == 0;
            ScenarioTexts& st = task.scenarios[s];
            st.tp = first;
            st.big = {first, first, first, !first, false, "200", "300", "1", "51"};
            st.small = {first, first, false, true, false, "100", "100", "1", "42"};
        }
    }
    return form;
}
