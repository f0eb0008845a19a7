#pragma once
// The scenario program of the ФЕЛ-НМ-АД defectoscope as the instrument holds
// it: 296 bytes, four task blocks of 74 bytes, task 1 first. A task block is
// a 6-byte header (delay before the task in seconds and the number of
// measurement cycles, each 24 bits big-endian) and four 17-byte scenario
// records. A scenario record is a flag byte (bit 0 big coil, bit 1 small
// coil, bit 2 temperature and pressure) and the 8-byte settings of the big
// and of the small coil: mode (bit 0 maximum excitation current, bit 4
// gain), pump duration in ms, first and last registered point (1-based) and
// the observation offset in µs, 32 bits signed little-endian: the
// observation time in µs less the point time of the last point.
//
// The same image travels over the serial line ('t' and 'T') and sits in the
// instrument's memory dump at offset 9, so both the scenario editor and the
// record conversion decode it here. Decoding takes any bytes; encoding
// refuses a value that does not fit its field instead of cutting it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/coil.h"

inline constexpr int kScenarioTasks = 4;
inline constexpr int kScenariosPerTask = 4;
inline constexpr size_t kTaskHeaderBytes = 6;
inline constexpr size_t kCoilSettingsBytes = 8;
inline constexpr size_t kScenarioRecordBytes = 1 + 2 * kCoilSettingsBytes;  // 17
inline constexpr size_t kTaskBlockBytes =
    kTaskHeaderBytes + kScenariosPerTask * kScenarioRecordBytes;                   // 74
inline constexpr size_t kScenarioProgramBytes = kScenarioTasks * kTaskBlockBytes;  // 296

// Widest values of the narrow fields.
inline constexpr uint32_t kScenarioMax24 = 0xFFFFFF;  // delay, cycle count
inline constexpr uint32_t kScenarioMax8 = 0xFF;       // pump, points

// Flag and mode bits.
inline constexpr uint8_t kScenarioBigCoil = 0x01;
inline constexpr uint8_t kScenarioSmallCoil = 0x02;
inline constexpr uint8_t kScenarioTP = 0x04;
inline constexpr uint8_t kCoilMaxCurrent = 0x01;
inline constexpr uint8_t kCoilGain = 0x10;

// Times of the registration points in µs, point 1 first. The small coil
// registers the first 42 of the big coil's 51.
inline constexpr size_t kBigCoilPoints = 51;
inline constexpr size_t kSmallCoilPoints = 42;
inline constexpr std::array<int32_t, kBigCoilPoints> BigCoilPointTimes{
    133,    178,    237,    316,    365,    422,    488,   562,   649,   750,   866,
    1000,   1150,   1330,   1540,   1780,   2060,   2370,  2740,  3160,  3650,  4220,
    4870,   5620,   6490,   7500,   8660,   10000,  11500, 13300, 15400, 17800, 20600,
    23700,  27400,  31600,  36500,  42200,  48700,  56200, 64900, 75000, 86600, 100000,
    115000, 133000, 154000, 178000, 206000, 237000, 274000};
inline constexpr std::span<const int32_t, kSmallCoilPoints> SmallCoilPointTimes{
    BigCoilPointTimes.data(), kSmallCoilPoints};

// The point-time table of a coil.
std::span<const int32_t> CoilPointTimes(Coil coil);
// The time of the 1-based point of the coil; nothing for a point outside
// the table (0, or above 51, respectively 42).
std::optional<int32_t> CoilPointTime(Coil coil, uint32_t point);

struct CoilSettings {
    uint8_t mode = 0;         // kCoilMaxCurrent | kCoilGain; other bits kept as read
    uint32_t pumpMs = 0;      // one byte in the image
    uint32_t firstPoint = 0;  // one byte
    uint32_t lastPoint = 0;   // one byte
    int32_t offsetUs = 0;
    bool maxCurrent() const { return mode & kCoilMaxCurrent; }
    bool gain() const { return mode & kCoilGain; }
    bool operator==(const CoilSettings&) const = default;
};

struct ScenarioRecord {
    uint8_t flags = 0;  // kScenarioBigCoil | kScenarioSmallCoil | kScenarioTP
    CoilSettings big, small;
    bool bigOn() const { return flags & kScenarioBigCoil; }
    bool smallOn() const { return flags & kScenarioSmallCoil; }
    bool tp() const { return flags & kScenarioTP; }
    bool operator==(const ScenarioRecord&) const = default;
};

struct TaskHeader {
    uint32_t delaySeconds = 0;  // 24 bits in the image
    uint32_t cycleCount = 0;    // 24 bits
    bool operator==(const TaskHeader&) const = default;
};

struct ScenarioTask {
    TaskHeader header;
    std::array<ScenarioRecord, kScenariosPerTask> scenarios{};
    bool operator==(const ScenarioTask&) const = default;
};

// The program as values; index 0 is task 1, scenario 1.
struct ScenarioProgramData {
    std::array<ScenarioTask, kScenarioTasks> tasks{};
    bool operator==(const ScenarioProgramData&) const = default;
};

using ScenarioProgramImage = std::array<uint8_t, kScenarioProgramBytes>;

// The image last read from the instrument or about to be written to it.
// Nothing in the program reads it back: every scenario window reads the
// instrument afresh or builds the image from its form.
extern ScenarioProgramImage ScenarioProgram;

// Any 296 bytes as values; nothing is checked.
ScenarioProgramData DecodeScenarioProgram(std::span<const uint8_t, kScenarioProgramBytes> bytes);

// A value that does not fit its field in the image.
struct ScenarioFieldProblem {
    enum class Field { Delay, CycleCount, Pump, FirstPoint, LastPoint, Observation };
    int task = 0;      // 1..4
    int scenario = 0;  // 1..4; 0 for the task header's fields
    Coil coil = Coil::Big;
    Field field = Field::Delay;
    int64_t value = 0;
    int64_t low = 0;  // the field takes low..high
    int64_t high = 0;
    bool operator==(const ScenarioFieldProblem&) const = default;
};
// "Задание 1, сценарий 2, большая катушка: длительность накачки 256, допустимо
// от 0 до 255".
std::string ScenarioFieldProblemText(const ScenarioFieldProblem& problem);

// The image of the values, or the first value (task, scenario, big coil
// before small) that does not fit; then image is left untouched.
std::optional<ScenarioFieldProblem> EncodeScenarioProgram(const ScenarioProgramData& program,
                                                          ScenarioProgramImage& image);

// The observation offset of an observation time in ms with the given last
// point: ms · 1000 − the point time. Nothing when the point is outside the
// coil's table or the offset does not fit 32 bits.
std::optional<int32_t> CoilObservationOffset(Coil coil, uint32_t lastPoint, int64_t observationMs);
// The observation time in ms back from the settings: (point time + offset)
// div 1000 in unsigned 32 bits, as the instrument's own software computes
// it; 0 when the last point has no time in the coil's table.
uint32_t CoilObservationMs(Coil coil, const CoilSettings& settings);
