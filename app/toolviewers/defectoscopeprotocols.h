#pragma once
// The protocols the defectoscope viewer makes from its marked intervals:
// the calibration protocol (Shift + left click on an empty place of the
// picture; ctrlHeld: Ctrl was held as well) and the pressure-gauge test
// protocol (Shift + right click on an empty place). Both are the device-data
// viewer's protocols (viewers/viewerprotocols) with this viewer's rules:
// - the calibration table groups only the pressure curve "PАЦП" (the
//   pressure sensor's temperature "TPАЦП" fills its own row alone), and the
//   user is told how many means fell outside the table;
// - a model outside the gauge families (a Latin name among them) gets the
//   list of pair means, "<DataFolder>/<model>(<n>)(<date stamp>).klb", its
//   sections named after the ADC curves in Cyrillic or Latin ("TАЦП" or
//   "TADC" is "[Температура]"), any other curve by its own name.

#include <string>

class CurveView;
struct CalibrationProtocolOptions;

void DefectoscopeCalibrationProtocol(CurveView& viewer, bool ctrlHeld);
void DefectoscopePressureGaugeTest(CurveView& viewer);

// The options of the calibration protocol of this viewer.
CalibrationProtocolOptions DefectoscopeCalibrationOptions();
// The section line of a curve (its name up to the first '&') in the list.
std::string DefectoscopeListHeading(const std::string& name);

// How often each protocol was asked for in this run, and whether Ctrl was
// held at the last calibration request.
struct ProtocolRequests {
    int calibration = 0;
    int gaugeTest = 0;
    bool ctrlHeld = false;
};
const ProtocolRequests& DefectoscopeProtocolRequests();
