/*
 * Plugs the calibration commands into the survey window: four callbacks, and four procedure slots
 * reached through KeyProcedureOf, are set by plain assignment. They keep their earlier values
 * until this has run, so it has to come before the commands are used; a second call sets the same
 * functions again.
 */
#include "surveycalibration/register.h"

#include "survey/livesurvey.h"
#include "survey/realtime_survey_tool.h"
#include "survey/surveyentries.h"
#include "surveycalibration/calibrationbuttons.h"
#include "surveycalibration/keycalibration.h"
#include "surveycalibration/pointcalibration.h"
#include "surveycalibration/pressurecalibration.h"
#include "surveycalibration/verificationreport.h"

void RegisterSurveyCalibration() {
    SurveyCalibrationProgram = [](SurveyWindowParts& w) { CalibrationProgramClick(w); };
    SurveyCalibrationRead = [](TREALTIME_SURVEY_TOOL& w) { CalibrationReadClick(w); };
    SurveyKeyCalibration = [](SurveyWindowParts& w) { KeyCalibration(w); };
    SurveyVerificationReport = [](SurveyWindowParts& w) { VerificationReport(w); };
    KeyProcedureOf(KeyProcedure::Pressure) = SurveyPressureCalibration;
    KeyProcedureOf(KeyProcedure::Temperature) = SurveyTemperatureCalibration;
    KeyProcedureOf(KeyProcedure::Dielectric) = SurveyDielectricCalibration;
    KeyProcedureOf(KeyProcedure::Gamma) = SurveyGammaCalibration;
}
