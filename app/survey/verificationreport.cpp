/*
 * Runs the verification report the program set, or does nothing without one.
 */
#include "survey/verificationreport.h"

#include "survey/surveyentries.h"

void PressureVerificationReport(SurveyWindowParts& window) {
    if (SurveyVerificationReport) SurveyVerificationReport(window);
}
