#pragma once
// The legend and pen settings every curve of the survey window, of the curve
// viewers and of the loaded files shares: axes, grid, frame and value-label
// fonts (a curve may then set its own colours and fonts over them).

#include <string>

#include "grafon/datafloatvis.h"

// The title fonts' divisors of a screen of that size in points: 1.06 for
// 800..1023 wide (x) or 600..767 high (y), else 1.
struct FontDivisors {
    float kx = 1.0f;
    float ky = 1.0f;
};
FontDivisors FontDivisorsOf(int widthPoints, int heightPoints);

// Writes the shared settings into r; the title fonts are 14/7 (ordinate) and
// 21/7 (abscissa) points, divided by the divisors and truncated.
void SetSharedCurveLegend(make_datafloat& r, FontDivisors divisors = {});

// The record of a new curve "series&plan" indexed by typeIndex, as every
// curve starts: its pen "Pen" and its name, solid and 1 wide; the abscissa
// from 0 at scale 1 and the ordinate at scale 0.25; the shared legend
// settings; both axis titles drawn as plain text (draw types 1). A caller
// sets only what differs (capacity, colours, draw type, origin, titles).
make_datafloat NewCurveRecord(const std::string& series, const std::string& plan,
                              const std::string& typeIndex, FontDivisors divisors = {});
