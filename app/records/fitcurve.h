#pragma once
// Fitting a converted curve into its viewer: the curve sorted and its buffer
// shrunk to its records, its pen's scales and origins set so the whole
// record fits the view, its start index and its abscissa labels.

class DATAFLOAT;
class RecordViewerWindow;

// Scales of 0 (an empty or flat curve, a surface without size) become 0.1.
//
// The time curve "Время" (timeCurve null): BEGGRENA its smallest index,
// SCALEA its largest index over the surface's abscissa length, also stored
// as the viewer's AbscissaScale. Any other curve: BEGGRENO its smallest
// value, SCALEO its value range over the ordinate length, and the abscissa
// of the time curve. typeDrawA: 1 elapsed time, 2 calendar date and time.
void FitCurveToViewer(RecordViewerWindow& viewer, DATAFLOAT& curve, DATAFLOAT* timeCurve,
                      long double startMinutes, char typeDrawA);
