#pragma once
// The pressure verification report of a survey window, as the window asks
// for it (Shift and a right click on the plot, the key 'P'): it runs the
// report the program set (SurveyVerificationReport, surveyentries.h).

class SurveyWindowParts;

void PressureVerificationReport(SurveyWindowParts& window);
