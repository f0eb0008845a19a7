#pragma once
// The LAS 2.0 header every LAS writer of the program fills: the version and
// well sections with STRT, STOP, STEP and NULL, ten empty well texts and the
// curve section.

#include <string>

// Units and values of STRT, STOP and STEP (the same unit three times), the
// NULL value and the curve lines (each ending with CR LF); the first curve
// line follows the two blanks of the last template line. The result ends
// with "~A", without a line end. STRT, STOP and STEP are written with
// indexDecimals decimals (at least two), so a step finer than a hundredth
// is written as it is.
std::string FormatLasHeader(const std::string& unit, double start, double stop, double step,
                            double nullValue, const std::string& curveLines, int indexDecimals = 2);
