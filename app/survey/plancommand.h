#pragma once
// The plot commands that change what a plan shows: scales and origins
// of the curves' axes, hidden bits, colours, interval labels, stretches and
// the zooms of the pointer tools. Nothing is drawn; every command that ran
// sets the plan's paint mode to 1 so that the next paint lays out again.

#include <cstdint>
#include <string>

#include "grafon/lf.h"
#include "plot/plotpane.h"

class DATA;
class OBJ;

#pragma pack(push, 1)
// Interval label as the label commands add it (the arguments of
// Make_LabX but the series, which is the command's object).
struct LabelBundle {
    const char* name = nullptr;
    uint32_t unused = 0;
    int32_t colour = 0;
    int32_t width = 0;
    int32_t style = 0;
    float position = 0;  // an index of the curve
    int8_t drawType = 0;
    const char* text = nullptr;
    const LF* font = nullptr;
    int32_t textColour = 0;
};

struct StretchRecord {
    uint8_t kind = 0;  // 1 stretch about a, 2 shift by c - b
    float a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

struct PointQuad {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct ZoomRecord {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t scrollMax = 0;
    int32_t scrollMin = 0;
    int32_t outScroll = 0;  // written by the command
    float indexMax = 0;
    float indexMin = 0;
};

struct IndexRange {
    float low = 0, high = 0;
};
#pragma pack(pop)

// The plot commands, by what they do; the numbers are the commands' own. "The
// legend's curve" is the owner of a legend object (or, for ValueScaleHalve and
// ValueScaleDouble, a float curve itself); "the curve" is a series object.
enum class PlotCommand : int {
    IndexScalesHalve = 1,     // every curve: index scale × 0.5
    IndexScalesDouble = 2,    // every curve: index scale × 2
    ValueScalesHalve = 3,     // every curve: value scale × 0.5
    ValueScalesDouble = 4,    // every curve: value scale × 2
    ValueScaleHalve = 5,      // the legend's curve: value scale × 0.5
    ValueScaleDouble = 6,     // the legend's curve: value scale × 2
    ValueAxisUp = 7,          // the legend's curve: value axis shifted up a quarter
    ValueAxisDown = 8,        // the legend's curve: shifted down a quarter
    ValueAxisLow = 9,         // the legend's curve: low end set to the float, high end kept
    ValueAxisHigh = 10,       // the legend's curve: high end set to the float, low end kept
    FitCurveValues = 11,      // the legend's curve: values fitted to its range
    ShowCurve = 12,           // the legend's curve: hidden bit cleared
    Repaint = 13,             // nothing but the repaint
    ToggleHidden = 14,        // the legend's curve: hidden bit toggled
    CurveColour = 15,         // the legend's curve: pen colour set to the int32
    AddLabel = 16,            // the curve: a label added unless one lies within 2 points
    RemoveLabels = 17,        // the curve: the labels within 2 points removed
    ToggleLabel = 18,         // the curve: a label added, or those near removed
    FitValues = 19,           // every curve: values fitted
    FitIndexEach = 20,        // every curve: index from its own smallest, values fitted
    FitIndexCommon = 21,      // every curve: common index range, values fitted
    AlignIndex = 22,          // every curve: common origin and widest fitting scale
    StretchIndices = 23,      // the curve: indices stretched or shifted (StretchRecord)
    ZoomValues = 24,          // every curve in the band: values zoomed (PointQuad)
    ZoomIndex = 25,           // every curve: index zoomed to the band (ZoomRecord)
    ZoomIndexAndValues = 26,  // both (ZoomRecord)
    MoveCurve = 27,           // the curve: moved along its value axis (PointQuad)
    ReplaceLabels = 28,       // the curve: every label replaced by the bundle's
    FitIndexRange = 29,       // every curve: the given index range (IndexRange), values fitted
};

// object is the curve or legend of the commands that work on one; param the
// record the command reads (named beside it above); xWindow, when given,
// makes the FitIndex commands set the index scale to xWindow / DELTAB instead
// of fitting it. A plan without curves runs nothing and keeps its mode.
void PlanCommand(PlotCommand command, const std::string& planName, uint8_t* mode, OBJ* object,
                 void* param, const float* xWindow = nullptr);
