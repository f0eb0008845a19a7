#pragma once
// The pressure verification report of a survey window (key P, Shift and a
// right click): the means of the label pairs of "P,МПа" against the
// reference pressures the user types, as relative errors referred to the
// upper limit of the range, written to
// KlbBaseFolder/"Поверки"/<model>/"<model>(<number>)_<stamp>.txt" and
// opened in the editor. For the families whose row of the instrument table
// has SurveyCalibration::verificationReport; <model> is that row's name.
// When there is nothing to report on, the window says what is missing.

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SurveyWindowParts;

void VerificationReport(SurveyWindowParts& window);

// The report's text (CR LF lines) of the rows (reference, measured) taken
// from the table, with the upper limit (above 0) and the moment; the footer
// only when there is a row.
std::string VerificationReportText(const std::string& model, unsigned number, std::time_t when,
                                   float upperLimit,
                                   const std::vector<std::pair<float, float>>& rows);
