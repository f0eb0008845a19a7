#pragma once
// The curve sets of the flowmeter viewer ("Данные расходомера") and of the
// noise-meter viewer ("Шумомер"), in the order the windows make them: each
// curve's name, pen colour, draw type, ordinate origin and axis titles. The
// rest of a curve's settings is common to both windows.

#include <cstdint>
#include <span>

struct FlowCurveSpec {
    const char* name;
    int32_t colour;  // 0x00BBGGRR
    int32_t typeDraw;
    float begGrenO;
    const char* titleA;
    const char* titleO;
};

std::span<const FlowCurveSpec> FlowmeterCurveSet();
std::span<const FlowCurveSpec> NoiseCurveSet();

// Bytes each curve reserves for its records when it is made.
inline constexpr uint32_t kFlowCurveReserve = 3000000;
