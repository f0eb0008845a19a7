#include "viewers/curvetext.h"

// The exchange is not written yet: Alt and a left click change nothing.
void CurveTextRoundTrip(CurveViewer&, DATAFLOAT*) {}
