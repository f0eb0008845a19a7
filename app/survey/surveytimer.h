#pragma once
// The live survey window's redraw tick and what its closing deletes.

class SurveyWindowParts;

// One tick of the redraw timer: extends the plot's index range past the
// newest sample (scrolling to it while "Авто" is checked), writes the
// read-outs and the newest coil-decay row, and repaints.
void SurveyRedrawTick(SurveyWindowParts& window);

// Deletes the window's library objects: the curves and surfaces of its plot
// and decay plans and its calibration tables. The poll thread must have
// stopped first.
void DeleteSurveyObjects(SurveyWindowParts& window);
