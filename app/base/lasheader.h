#pragma once
// The LAS 2.0 header every LAS writer of the program fills: the version and
// well sections with STRT, STOP, STEP and NULL, ten empty well texts and the
// curve section.

#include <cstddef>
#include <string>
#include <string_view>

// Units and values of STRT, STOP and STEP (the same unit three times), the
// NULL value and the curve lines (each ending with CR LF); the first curve
// line follows the two blanks of the last template line. The result ends
// with "~A", without a line end. STRT, STOP and STEP are written with
// indexDecimals decimals (at least two), so a step finer than a hundredth
// is written as it is.
std::string FormatLasHeader(const std::string& unit, double start, double stop, double step,
                            double nullValue, const std::string& curveLines, int indexDecimals = 2);

// One line of the curve section, "MNEM.UNIT  :   DESCRIPTION" and CR LF, as
// LAS 2.0 readers want it: text is the mnemonic, its full stop and its unit
// (the unit may be empty), led by the blanks of its line; a blank and the
// colon follow, the colons of the lines one under another. lead: the blanks
// the line follows on its own line, 2 for the first curve line, which
// follows the template's two. The description's colons are written as the
// mnemonics' are (LasDescription).
std::string LasCurveLine(std::string_view text, std::string_view description, size_t lead = 0);
