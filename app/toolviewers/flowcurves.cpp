#include "toolviewers/flowcurves.h"

namespace {

constexpr float kHidden = 520334.0f;

constexpr FlowCurveSpec kFlowmeter[] = {
    {"Вертушка", 0xFF00FF, 7, kHidden, "~ ", " Вертушка, об/мин"},
    {"Время", 0x0000FF, 2, 0.0f, "Время", "~"},
    {"Локатор", 0xFF0000, 7, kHidden, "~ ", "Локатор"},
    {"U", 0x00FFFF, 1, kHidden, "~ ", "~Батарея"},
};

constexpr FlowCurveSpec kNoise[] = {
    {"F2000", 0x0000FF, 7, kHidden, "~ ", " 2000 Гц, ед.АЦП"},
    {"F1000", 0x00FF00, 7, kHidden, "~ ", " 1000 Гц, ед.АЦП"},
    {"F600", 0xFF0000, 7, kHidden, "~ ", " 600 Гц, ед.АЦП"},
    {"F200", 0xFF00FF, 7, kHidden, "~ ", " 200 Гц, ед.АЦП"},
    {"Время", 0x0000FF, 2, 0.0f, "Время", "~"},
    {"Локатор", 0x000000, 7, kHidden, "~ ", "Локатор"},
    {"U", 0x00FFFF, 1, kHidden, "~ ", "~Батарея"},
};

}  // namespace

std::span<const FlowCurveSpec> FlowmeterCurveSet() {
    return kFlowmeter;
}

std::span<const FlowCurveSpec> NoiseCurveSet() {
    return kNoise;
}
