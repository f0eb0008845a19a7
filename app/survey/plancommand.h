#pragma once
// The numbered commands that change what a plan shows: scales and origins
// of the curves' axes, hidden bits, colours, interval labels, stretches and
// the zooms of the pointer tools. Nothing is drawn; every command that ran
// sets the plan's paint mode to 1 so that the next paint lays out again.

#include <cstdint>
#include <string>

#include "grafon/lf.h"

class DATA;
class OBJ;

#pragma pack(push, 1)
// Interval label as commands 16, 17, 18 and 28 add it (the arguments of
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

// command 1 to 29; object is the curve or legend of the commands that work
// on one; param the record the command reads (a float for 9 and 10, an
// int32 colour for 15); xWindow, when given, makes commands 20, 21 and 29
// set the index scale to xWindow / DELTAB instead of fitting it.
void PlanCommand(int command, const std::string& planName, uint8_t* mode, OBJ* object, void* param,
                 const float* xWindow = nullptr);

// The index of a series under a window point: its surface converts the point
// into the axis frame and the series that x into its index units. 0 for a
// series without a surface.
float IndexUnderPoint(DATA* series, int x, int y);

// The draw type of a curve's pen (float curve or multi-channel series); null
// when its pen has no draw block.
int32_t* TypeDrawOf(DATA* curve);
