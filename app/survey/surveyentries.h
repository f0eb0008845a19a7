#pragma once
// What the survey window runs for its calibration commands: the button "ЗК"
// (the calibration image written into the instrument), the key K (the
// calibration procedures) and the key P with Shift and a right click (the
// pressure verification report). The program sets them at start-up; unset,
// the command does nothing.

#include <functional>

class SurveyWindowParts;
class TREALTIME_SURVEY_TOOL;

// The calibration read of the survey window (the button "ЧК"); empty unless
// set. When set, a ВЕРОН survey always runs it before polling starts, the
// other Modbus-generation instruments only with "/klb", the dielectric meter
// never (livesurvey.h).
inline std::function<void(TREALTIME_SURVEY_TOOL&)> SurveyCalibrationRead;

inline std::function<void(SurveyWindowParts&)> SurveyCalibrationProgram;
inline std::function<void(SurveyWindowParts&)> SurveyKeyCalibration;
inline std::function<void(SurveyWindowParts&)> SurveyVerificationReport;
