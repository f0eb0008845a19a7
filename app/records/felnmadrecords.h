#pragma once
// The memory of the ФЕЛ-НМ-АД defectoscope walked into plain arrays. The
// dump holds 8 bytes, the instrument number at 8, the tool's program at 9
// (4 tasks of a header and 4 scenarios) and from 305 the stream of
// measurements in the order the program produced them: per task, per cycle,
// per scenario with a flag, the big coil's point values (signed 24-bit), IB
// and H; the small coil's values and IS; then P (u24), TP and T (u16), all
// little-endian. After seven 0xFF or seven 0x11 the tool writes a 0x00 that
// is no data: one after a run that starts within the first 169 bytes is
// taken out before the walk, and the walk skips the others as it reads.
//
// The running time restarts at 0 for each task and grows per scenario by the
// cycle time: 150 ms plus, per coil used, its pump time, the time of its last
// point and its observation offset.
//
// Points outside the coil's table are read, so the stream stays in step, and
// not stored; a scenario the stream ends inside is not stored either, and
// the walk stops there. Both are reported, for the user to be told.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// What one scenario of one task measured over its cycles.
struct FelNmAdScenarioSamples {
    int task = 0;      // 1..4
    int scenario = 0;  // 1..4
    uint8_t flags = 0;
    // How each coil was driven: 1 maximum, 0 minimum, 2 the coil is not used.
    std::array<int8_t, 4> coilModes{};  // big current, big gain, small current, small gain
    std::string bigText;                // "БК(I… У…)", empty for an unused coil
    std::string smallText;              // "МК(I… У…)"
    std::vector<float> minutes;         // one per cycle: the index and "Время"
    // Records of the multi-channel series: the index, then 51 (42) floats,
    // the all-ones pattern outside the programmed points.
    std::vector<float> big;
    std::vector<float> small;
    std::vector<uint16_t> ib, h, is;
    std::vector<uint32_t> pressureCode;
    std::vector<uint16_t> pressureTemperatureCode, temperatureCode;
};

struct FelNmAdSamples {
    uint8_t number = 0;
    // The (task, scenario) pairs that produced data, task by task and
    // scenario by scenario.
    std::vector<FelNmAdScenarioSamples> scenarios;
    bool pointsOutside = false;  // the program names points outside a coil's table
    bool cut = false;            // the stream ends inside a scenario
};

inline constexpr size_t kFelNmAdBigChannels = 51;
inline constexpr size_t kFelNmAdSmallChannels = 42;

// progress gets the stage (1: the stuffing pass, 2: the walk), the position
// and the length now and then.
FelNmAdSamples WalkFelNmAdDump(
    std::span<const uint8_t> dump,
    const std::function<void(int stage, size_t position, size_t length)>& progress = {});
