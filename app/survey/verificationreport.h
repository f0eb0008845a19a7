#pragma once
// The pressure verification report of a survey window. It does nothing; the
// window calls it where the report belongs (Shift and a right click on the
// plot, the key 'P').

class SurveyWindowParts;

void PressureVerificationReport(SurveyWindowParts& window);
