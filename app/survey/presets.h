#pragma once
// One function per instrument family that builds the plot plan and curves
// of a survey window in the object tree and then creates the window. The
// live survey and the viewer of a read-out use the same preset, so both
// look alike. Channels marked for "/all" exist only with that option.

#include <cstdint>
#include <string>

#include "base/surveyfamily.h"
#include "grafon/datafloatvis.h"
#include "grafon/planshetwindows98hnd.h"

class DATAFLOATDIM;
class TREALTIME_SURVEY_TOOL;

// Numbers the plans of every survey window the process creates. One counter
// for all families and wide enough never to repeat while the program runs:
// plans are found by name substring, so two live windows with the same
// title and number would find and delete each other's curves.
uint32_t NextSurveyPlanNumber();

// start: seconds since 1970 (0 when unknown); the curves' indices are minutes.
TREALTIME_SURVEY_TOOL* CreateLof3SSurveyWindow(const std::string& title, long double start);
TREALTIME_SURVEY_TOOL* CreateLof3TSurveyWindow(const std::string& title, long double start);
TREALTIME_SURVEY_TOOL* CreateDielectricSurveyWindow(const std::string& title);
TREALTIME_SURVEY_TOOL* CreateVeronSurveyWindow(const std::string& title, long double start);
TREALTIME_SURVEY_TOOL* CreateKeb6SurveyWindow(const std::string& title, long double start);
TREALTIME_SURVEY_TOOL* CreateKeb7SurveyWindow(const std::string& title, long double start);

// The pieces the presets are built from, for windows that show a survey read
// back from a file: the plan layout, the settings every curve shares, and the
// coil series of the decay panel.
make_plan SurveyPlanRecord(const std::string& name);
make_datafloat SurveyCurveRecord(const std::string& plan, const std::string& typeIndex,
                                 float scaleA, int32_t typeDrawA, int32_t typeDrawO);
DATAFLOATDIM* MakeSurveyCoilSeries(const std::string& decayPlan);
// The ordinate title the family's preset gives the channel of this caption,
// so a survey read back names its legends as the survey did; " " and the
// caption for a channel the preset lacks.
std::string SurveyCurveTitle(SurveyFamily family, const std::string& caption);
