#pragma once
// Painting one plan (a window surface and the curves whose names contain the
// plan name) into a paint box. Mode 0 or 1 redraws the picture into the
// surface's off-screen copy and shows it in one piece (1 lays the surface out
// again first); modes 2 to 5 restore the last clean picture and draw the
// cross-hair or a rubber rectangle over it, so dragging never redraws curves.

#include <cstdint>
#include <string>

#include "grafon/planshet.h"

namespace grafon {
class WindowCanvas;
}

// Paint modes of a plan.
enum PlanMode : uint8_t {
    kPlanIdle = 0,
    kPlanRelayout = 1,
    kPlanCross = 2,
    kPlanValueBand = 3,
    kPlanIndexBand = 4,
    kPlanRectangle = 5,
};

// The paint state of one panel, owned by the window.
struct PlanPaintState {
    int32_t* lastBox = nullptr;  // top, left, bottom, right at the last layout
    uint8_t* mode = nullptr;
    std::string planName;
    int32_t scrollMin = 0;
    int32_t scrollMax = 32000;
    const int32_t* scrollPos = nullptr;
    int32_t* scrollDrawn = nullptr;
    POSITIONPOINT pointer;
    POSITIONPOINT press;
    float* indexMin = nullptr;
    float* indexMax = nullptr;
    unsigned long element = 0;  // handed to every curve's Draw
    bool keepIndexRange = false;
    int32_t page = 100;  // scroll units per page
};

// A curve that stays empty answers 0 to every Draw; the passes stop after
// this many, so such a curve never keeps the picture from being shown.
inline constexpr int kMaxDrawPasses = 3;

// box: top, left, bottom, right in the canvas' coordinates.
void PaintPlan(grafon::WindowCanvas* canvas, const int32_t box[4], PlanPaintState& state);
