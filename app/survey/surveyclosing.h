#pragma once
// Closing a live survey throws its samples away: the window asks first when
// some of them are not saved. A sample is saved once a save or export has
// written the whole survey as it stood after the sample came: the files of
// that one save hold every curve, over every sample. An export of some of
// the curves (a LAS, which takes no coil rows; AGL files), or of marked
// stretches that leave samples out, saves none, and the question names the
// curves such a save put in no file. Samples the poll thread handed over and
// the window has not taken yet count too. A window that took no live sample
// (a survey read from memory or a file, an instrument that never answered)
// has nothing to lose.

class SurveyWindowParts;

// True when the window may close with what it holds: nothing unsaved, or the
// user answered "Да", after which nothing it holds now is asked about again.
// "Нет" leaves the survey as it is.
bool AgreeToCloseSurvey(SurveyWindowParts& window);
