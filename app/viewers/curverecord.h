#pragma once
// The legend and pen settings every curve of the survey window and of the
// curve viewers shares: axes, grid, frame and value-label fonts.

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
