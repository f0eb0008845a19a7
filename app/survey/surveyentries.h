#pragma once
// What the survey window runs for its calibration commands: the button "ЗК"
// (the calibration image written into the instrument), the key K (the
// calibration procedures) and the key P with Shift and a right click (the
// pressure verification report). The program sets them at start-up; unset,
// the command does nothing. The button "ЧК" runs SurveyCalibrationRead
// (livesurvey.h).

#include <functional>

class SurveyWindowParts;

inline std::function<void(SurveyWindowParts&)> SurveyCalibrationProgram;
inline std::function<void(SurveyWindowParts&)> SurveyKeyCalibration;
inline std::function<void(SurveyWindowParts&)> SurveyVerificationReport;
