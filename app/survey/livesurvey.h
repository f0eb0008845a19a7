#pragma once
// The live survey of a Modbus-generation instrument, as the main window's
// "Прибор" runs it: start time, the family's window, its controls, the poll
// thread, the modal window, and the port closed afterwards. The ЛОФ3 clock
// dialog comes before, in the device action.

#include <cstdint>
#include <ctime>
#include <functional>

#include "base/surveyfamily.h"
#include "survey/surveyentries.h"

class TREALTIME_SURVEY_TOOL;

// The window caption of a live survey.
inline constexpr const char* kLiveSurveyTitle = "Опрос прибора в реальном времени";

// The start time of a survey: the ЛОФ3 tools' clock when it can be read (3
// tries), else (and for the others) the computer's.
std::time_t SurveyStartTime(SurveyFamily family);

// Everything up to the running thread; the caller shows the window.
TREALTIME_SURVEY_TOOL* StartLiveSurvey(SurveyFamily family);
// StartLiveSurvey, the modal window, then the window destroyed (its closing
// has stopped the thread) and the port closed.
void RunLiveSurvey(SurveyFamily family);
