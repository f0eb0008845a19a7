#pragma once
// "Печать" of a curve viewer: the view's curves move onto a printer surface
// whose abscissa runs down the page and whose ordinate runs across it, are
// printed page after page (or one marked interval on one page) below a
// header band of place texts on the first page, and come back to the window
// with their titles, fonts, pens and scales as they were.

#include <string>

class CurveView;

// Once a print has run this long, the progress window with "Прервать" shows
// between its pages.
extern int PrintProgressAfterMs;
// No print has more pages than this; the user is told when one is cut.
inline constexpr int kMaxPrintPages = 5000;

// The whole print, from the print dialog to the two final redraws.
void PrintViewer(CurveView& viewer);
