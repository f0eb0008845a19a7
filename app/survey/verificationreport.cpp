#include "survey/verificationreport.h"

void PressureVerificationReport(SurveyWindowParts&) {}
