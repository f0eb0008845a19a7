#pragma once
// Fitting legend texts into the room the legend's layout gives them. The
// layout stays as designed; where its texts would run into each other or
// past their strip, the range values lose their padding, the title moves
// into the free part of its column, a text too long for any room is printed
// in a smaller font of the same face, and what still does not fit is left
// out. Tick labels too wide for their step are printed at every n-th tick.

#include <string>
#include <vector>

#include "grafon/lf.h"

class PLANSHET;

namespace legendfit {

// A text placed along its run: printed from at, in font, when shown.
struct Placed {
    bool shown = false;
    std::string text;
    int at = 0;
    LF font;
};

// The largest copy of font, no smaller than two thirds of its height (and
// never below 8 points), in which text is at most room long; false when
// even the smallest is longer.
bool FontFor(PLANSHET* s, const std::string& text, const LF& font, int room, LF& out);

// The range values and title of an ordinate strip, as the layout places
// them: the lower value from lowerAt, the upper value from upperAt, the
// title from titleAt, all running upward inside [from, to]. The values
// share one column; the title shares it unless titleBeside.
struct OrdinatTexts {
    std::string lower, lowerBlank, upper, upperBlank, title;
    int lowerAt = 0, upperAt = 0, upperBlankAt = 0, titleAt = 0;
    int from = 0, to = 0;
    bool titleBeside = false;
    bool values = true;  // false: the strip shows its title only
};

struct OrdinatPlan {
    bool asLaidOut = false;  // nothing collides: print as laid out
    Placed lower, upper, title;
};

OrdinatPlan FitOrdinat(PLANSHET* s, const OrdinatTexts& t, const LF& font);

// A tick of an abscissa strip: k counts big steps from the unscrolled axis
// start, its label (one or two rows) starts at at.
struct TickLabel {
    double x = 0;
    double k = 0;
    int at = 0;
    std::string first, second;
    bool shown = true;
};

// Marks the labels to print: all of them when the longest fits in a step;
// else those of every n-th tick (counted by k, so that they keep their
// places while the view scrolls), n steps holding a label and the lead from
// its tick to its start. A label that would run past end is left out.
// Returns the number of steps between printed labels, 0 when every label
// is printed as laid out.
int ThinLabels(PLANSHET* s, std::vector<TickLabel>& ticks, const LF* font, double step, int lead,
               int end);

}  // namespace legendfit
