#pragma once
// The curve text round trip of a viewer: one curve, or every curve of the
// view, is written as a text table into the work folder, shown in the
// program's text editor and, when the table carries the index column and the
// user agrees, read back into the curves; the file is deleted and the view
// refitted whatever happened.

#include "viewers/vieweroptions.h"

class CurveView;
class DATAFLOAT;

// curve: the curve under the pointer, or null for every curve of the view.
void CurveTextRoundTrip(CurveView& viewer, DATAFLOAT* curve);
