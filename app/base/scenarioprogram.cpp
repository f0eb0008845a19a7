/*
 * Converts the 296-byte scenario image to values and back, and observation times to stored offsets
 * and back. Decoding accepts any bytes. Encoding first checks the whole program and only then
 * writes, returning the first misfit, which can be turned into a message for the user. Both
 * directions step through the same layout constants but spell out the field order separately, so a
 * layout change has to be made in both.
 */
#include "base/scenarioprogram.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <utility>

ScenarioProgramImage ScenarioProgram{};

namespace {

// Most significant byte first: 00 01 2C gives 300.
uint32_t Big24(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Bits above the 24th are dropped, so the value must have been checked against kScenarioMax24
// beforehand.
void PutBig24(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}

// The bytes are joined as unsigned, since shifting a high byte into the sign bit of an int is best
// avoided; the final conversion restores the sign, so FF FF FF FF gives -1.
int32_t Little32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                   (uint32_t(p[3]) << 24));
}

// Going through unsigned yields the two's complement bytes: -1000 is stored as 18 FC FF FF.
void PutLittle32(uint8_t* p, int32_t v) {
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

CoilSettings DecodeCoil(const uint8_t* p) {
    CoilSettings c;
    c.mode = p[0];
    c.pumpMs = p[1];
    c.firstPoint = p[2];
    c.lastPoint = p[3];
    c.offsetUs = Little32(p + 4);
    return c;
}

using Field = ScenarioFieldProblem::Field;

// Reports the first misfit in the order pump, first point, last point. Mode and offset are not
// tested because their types are exactly as wide as their fields.
std::optional<ScenarioFieldProblem> CheckCoil(const CoilSettings& c, int task, int scenario,
                                              Coil coil) {
    const std::pair<Field, uint32_t> fields[] = {{Field::Pump, c.pumpMs},
                                                 {Field::FirstPoint, c.firstPoint},
                                                 {Field::LastPoint, c.lastPoint}};
    for (const auto& [field, value] : fields)
        if (value > kScenarioMax8)
            return ScenarioFieldProblem{task, scenario, coil, field, value, 0, kScenarioMax8};
    return std::nullopt;
}

void PutCoil(uint8_t* p, const CoilSettings& c) {
    p[0] = c.mode;
    // These three casts lose nothing only because CheckCoil has passed the values.
    p[1] = uint8_t(c.pumpMs);
    p[2] = uint8_t(c.firstPoint);
    p[3] = uint8_t(c.lastPoint);
    PutLittle32(p + 4, c.offsetUs);
}

}  // namespace

// Both tables have static storage, so the returned span stays valid for the whole run.
std::span<const int32_t> CoilPointTimes(Coil coil) {
    if (coil == Coil::Big) return BigCoilPointTimes;
    return SmallCoilPointTimes;
}

std::optional<int32_t> CoilPointTime(Coil coil, uint32_t point) {
    const auto table = CoilPointTimes(coil);
    // Zero is turned away before the subtraction, which would wrap round. Point 12 gives 1000 µs;
    // point 43 gives 86600 for the big coil and nothing for the small one.
    if (point < 1 || point > table.size()) return std::nullopt;
    return table[point - 1];
}

ScenarioProgramData DecodeScenarioProgram(std::span<const uint8_t, kScenarioProgramBytes> bytes) {
    ScenarioProgramData program;
    for (int t = 0; t < kScenarioTasks; ++t) {
        const uint8_t* block = bytes.data() + t * kTaskBlockBytes;
        ScenarioTask& task = program.tasks[t];
        task.header.delaySeconds = Big24(block);
        task.header.cycleCount = Big24(block + 3);
        for (int s = 0; s < kScenariosPerTask; ++s) {
            // For task index 2 and scenario index 1 the record starts at 2 · 74 + 6 + 17 = 171.
            // The flag byte comes first, the big coil at +1 and the small coil at +9.
            const uint8_t* r = block + kTaskHeaderBytes + s * kScenarioRecordBytes;
            ScenarioRecord& record = task.scenarios[s];
            record.flags = r[0];
            record.big = DecodeCoil(r + 1);
            record.small = DecodeCoil(r + 1 + kCoilSettingsBytes);
        }
    }
    return program;
}

std::optional<ScenarioFieldProblem> EncodeScenarioProgram(const ScenarioProgramData& program,
                                                          ScenarioProgramImage& image) {
    // This pass only checks. Task and scenario are reported counting from 1.
    for (int t = 0; t < kScenarioTasks; ++t) {
        const ScenarioTask& task = program.tasks[t];
        if (task.header.delaySeconds > kScenarioMax24)
            return ScenarioFieldProblem{
                // Scenario 0 marks a header field; the coil is then a mere filler that the message
                // leaves out.
                t + 1, 0, Coil::Big, Field::Delay, task.header.delaySeconds, 0, kScenarioMax24};
        if (task.header.cycleCount > kScenarioMax24)
            return ScenarioFieldProblem{
                t + 1, 0, Coil::Big, Field::CycleCount, task.header.cycleCount, 0, kScenarioMax24};
        for (int s = 0; s < kScenariosPerTask; ++s) {
            const ScenarioRecord& r = task.scenarios[s];
            if (auto p = CheckCoil(r.big, t + 1, s + 1, Coil::Big)) return p;
            if (auto p = CheckCoil(r.small, t + 1, s + 1, Coil::Small)) return p;
        }
    }
    ScenarioProgramImage out{};
    for (int t = 0; t < kScenarioTasks; ++t) {
        uint8_t* block = out.data() + t * kTaskBlockBytes;
        const ScenarioTask& task = program.tasks[t];
        PutBig24(block, task.header.delaySeconds);
        PutBig24(block + 3, task.header.cycleCount);
        for (int s = 0; s < kScenariosPerTask; ++s) {
            uint8_t* r = block + kTaskHeaderBytes + s * kScenarioRecordBytes;
            const ScenarioRecord& record = task.scenarios[s];
            r[0] = record.flags;
            PutCoil(r + 1, record.big);
            PutCoil(r + 1 + kCoilSettingsBytes, record.small);
        }
    }
    // The caller's image changes only here, after every check has passed.
    image = out;
    return std::nullopt;
}

std::string ScenarioFieldProblemText(const ScenarioFieldProblem& p) {
    const char* field = "";
    switch (p.field) {
        case Field::Delay:
            field = "задержка";
            break;
        case Field::CycleCount:
            field = "число циклов";
            break;
        case Field::Pump:
            field = "длительность накачки";
            break;
        case Field::FirstPoint:
            field = "первая точка";
            break;
        case Field::LastPoint:
            field = "последняя точка";
            break;
        case Field::Observation:
            field = "наблюдение";
            break;
    }
    char where[128];
    if (p.scenario == 0)
        std::snprintf(where, sizeof where, "Задание %d", p.task);
    else
        std::snprintf(where, sizeof where, "Задание %d, сценарий %d, %s", p.task, p.scenario,
                      p.coil == Coil::Big ? "большая катушка" : "малая катушка");
    char text[320];
    // The casts make the arguments match %lld whatever type int64_t is on the platform.
    std::snprintf(text, sizeof text, "%s: %s %lld, допустимо от %lld до %lld", where, field,
                  static_cast<long long>(p.value), static_cast<long long>(p.low),
                  static_cast<long long>(p.high));
    return text;
}

std::optional<int32_t> CoilObservationOffset(Coil coil, uint32_t lastPoint, int64_t observationMs) {
    const auto pointTime = CoilPointTime(coil, lastPoint);
    // Limiting the milliseconds to 32 bits keeps the multiplication by 1000 well inside 64 bits.
    // The offset needs its own test below: 3000000 ms passes here but its offset is too large.
    if (!pointTime || observationMs < INT32_MIN || observationMs > INT32_MAX) return std::nullopt;
    // 300 ms with last point 42 (75000 µs) gives 300000 - 75000 = 225000.
    const int64_t offset = observationMs * 1000 - *pointTime;
    if (offset < INT32_MIN || offset > INT32_MAX) return std::nullopt;
    return int32_t(offset);
}

uint32_t CoilObservationMs(Coil coil, const CoilSettings& settings) {
    const auto pointTime = CoilPointTime(coil, settings.lastPoint);
    if (!pointTime) return 0;
    // Unsigned addition wraps, so a negative offset still comes out right: 75000 µs with offset
    // -65000 gives 10000 µs, or 10 ms. A sum below zero shows as a very large time instead of a
    // negative one, and fractions of a millisecond are cut off.
    return (uint32_t(*pointTime) + uint32_t(settings.offsetUs)) / 1000;
}
