#pragma once
// Painting one plan (a window surface and the curves whose names contain the
// plan name, or, for a window that owns its objects by suffix, the surface of
// exactly that name and the curves whose names end in '&' and the name) into
// a paint box; the survey window and the curve viewers paint this way. Mode 0
// or 1 redraws the picture into the surface's off-screen copy and shows it in
// one piece (1 lays the surface out again first); modes 2 to 5 restore the
// last clean picture and draw the cross-hair or a rubber rectangle over it,
// so dragging never redraws curves.

#include <cstdint>
#include <string>
#include <vector>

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

// How a paint finds the index range the scroll bar spans.
enum class IndexRangeRule : uint8_t {
    Fresh,  // found again at every paint from the curves holding records
    Widen,  // only widened by the curves holding records
    Keep,   // left as the window set it
};

// The value-axis length (points) of a surface that its curves were fitted
// to, and with index its index-axis length too: a plot whose abscissa shows
// a whole set (the channels of a sample) rather than a stretch of a record
// it scrolls through keeps its index range across the plot as well.
struct FittedLength {
    PLANSHET* surface = nullptr;
    int lengthO = 0;
    bool index = false;
    int lengthA = 0;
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
    IndexRangeRule indexRange = IndexRangeRule::Fresh;
    int32_t page = 100;  // scroll units per page
    // Set by a window that scrolls by an abscissa in index units rather
    // than by scroll-bar units: the frame moves by their difference and goes
    // back to its origin when the position is 0.
    const float* scrollIndex = nullptr;
    float* scrollIndexDrawn = nullptr;
    // Objects by suffix ('&' and the plan name; the surface: the name itself)
    // rather than by substring.
    bool ownBySuffix = false;
    // The series drawn are the multi-channel series whose surface is the
    // plan's surface, whatever their names (a window that borrows another's
    // series).
    bool seriesBySurface = false;
    // The erase of a relayout starts here (the depth viewers erase from -200).
    int eraseOrigin = 0;
    // Curves holding at least this many elements (element 0 included) widen
    // the index range and are waited for by the drawing passes.
    unsigned long drawnFrom = 1;
    // Snapshot slots 0 .. snapshots-1 keep the clean picture; with
    // snapshotOnRelayout only a relayout stores them.
    int snapshots = 1;
    bool snapshotOnRelayout = false;
    // The idle paint puts the clean picture back when the pointer is over the
    // surface (the survey's cross-hair is drawn over it afterwards).
    bool restoreUnderPointer = true;
    // Surfaces whose curves keep their value ranges, at the lengths they
    // were last laid out at: a relayout that finds such a surface at another
    // length, once the legends have taken their room, scales the value axis
    // of every curve on it so that the ends of the plot show the values they
    // showed before (a window fitted at one size and shown or resized to
    // another shows its whole curves), and the entry takes the new length;
    // an entry that keeps its index range does the same along the abscissa,
    // the surface's scroll included, so the plot's left and right ends show
    // the indices they showed before.
    std::vector<FittedLength>* fitted = nullptr;
};

// A curve that stays empty answers 0 to every Draw; the passes stop after
// this many, so such a curve never keeps the picture from being shown.
inline constexpr int kMaxDrawPasses = 3;

// box: top, left, bottom, right in the canvas' coordinates.
void PaintPlan(grafon::WindowCanvas* canvas, const int32_t box[4], PlanPaintState& state);
// Lays the plan out at box as a paint in mode 1 does (the surfaces' frames,
// then the room each legend takes of them) without drawing a curve, so that
// a command fitting the curves to the frames can run before the first
// drawing. The mode becomes 1: the next paint lays out again and draws.
void LayOutPlan(grafon::WindowCanvas* canvas, const int32_t box[4], PlanPaintState& state);
// The axis lengths of the plan's surfaces as they stand now; index: their
// index ranges are kept too.
std::vector<FittedLength> FittedLengths(const PlanPaintState& state, bool index = false);
