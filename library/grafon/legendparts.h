#pragma once
// Pieces the curve legends share: text and font defaults, frame switching,
// temporary pens, grid phases, the grid itself, the bevelled ordinate strip
// and the abscissa tick labels. Coordinates are points of the surface's axis
// frame.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grafon/legendflt.h"
#include "grafon/lf.h"
#include "grafon/pencil.h"
#include "grafon/planshet.h"

namespace legendparts {

inline constexpr int kCopyPen = 13;
inline constexpr int kMaskPen = 9;  // the pen colour ANDed with the picture
inline constexpr int kWhite = 0xFFFFFF;
inline constexpr int kLightGrey = 0xE1E1E1;
inline constexpr int kVertical = 900;  // escapement of upward text, tenths of a degree

// An unset title is drawn as an empty one.
const std::string& Title(const std::optional<std::string>& t);
// A title starting with '~' hides itself and its strip.
bool Hidden(const std::optional<std::string>& t);
// The font of a title, created with the surface's defaults when unset.
LF& FontOf(std::unique_ptr<LF>& f);

struct Frames {
    REGIONPOINT a, o;
};
Frames Save(PLANSHET* s);
void Use(PLANSHET* s, const REGIONPOINT& a, const REGIONPOINT& o);

void Segment(PLANSHET* s, PENCIL* pen, int x1, int y1, int x2, int y2, int rop);
// Up to eight points in copy mode.
void Polyline(PLANSHET* s, PENCIL* pen, std::initializer_list<POSITIONPOINT> points);

// A pen built for one drawing; kept out of the root's list.
struct TempPen {
    PENCIL pen;
    TempPen(const char* name, OBJ* owner, int colour, int style, int width) : pen(name, owner) {
        pen.COLOR = colour;
        pen.STYLE = style;
        pen.WIDTH = width;
    }
    PENCIL* operator&() { return &pen; }
};

// The first grid line or tick lies phase points from the axis start, so
// that lines keep their places on the abscissa when the view scrolls.
double Phase(int scroll, double step);
// Steps below a point would only paint the plot over (and a step of 0
// would never advance).
bool Drawable(double step);

// The big and small grids of both axes over the current frames, ANDed onto
// the picture, gap points in from the edges.
void DrawGrid(const DataFloatLegParams& p, PLANSHET* s, int gap, OBJ* owner);
// The ordinate strip's background and bevelled border: bottom m, width l,
// height h, border width f.
void DrawBevel(PLANSHET* s, OBJ* owner, int m, int l, int h, int f, int background);

// The background of a text in the curve's colour on the legend's strip: the
// strip's own colour while the two read apart, else black or white, whichever
// sets the text off more (a light pen such as cyan on the grey strip).
// Colours are COLORREF values.
int ReadableBackground(int text, int background);
// The text of an abscissa tick label for value v (minutes for the time
// kinds): one row, or two for a date (second row in second); false when the
// value cannot be shown.
bool AbscissTickText(char kind, double v, long double startIndex, std::string& first,
                     std::string& second, int decimals = 0);
// The labels of ticks at ascending values, as AbscissTickText gives them,
// with as many more decimals (of the seconds of a time, of a number) as it
// takes for no two neighbouring labels to read the same, up to six: a step
// finer than what the plain label shows (a zoomed time axis, ticks 0.3 s
// apart) still gets labels that tell its ticks apart.
struct TickText {
    bool shown = false;
    std::string first, second;
};
std::vector<TickText> AbscissTickTexts(char kind, const std::vector<double>& values,
                                       long double startIndex);
// Takes the left and bottom margins (and, where given, the right and top
// ones) off the surface's frames.
void ShrinkFrames(PLANSHET* s, int left, int bottom, int right = 0, int top = 0);
// Stores a legend key of the float curve's set (titles, pens, steps; not the
// frame keys); false for another key.
bool SetLegParamKey(DataFloatLegParams& p, const char* key, const void* value);
// Stores "COLORFRAME", "TYPEFRAME" or "WIDTHFRAME"; false for another key.
bool SetFrameKey(const char* key, const void* value, int32_t& colour, int32_t& type,
                 int32_t& width);

}  // namespace legendparts
