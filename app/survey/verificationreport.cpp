#include "survey/verificationreport.h"

void PressureVerificationReport(TREALTIME_SURVEY_TOOL&) {}
