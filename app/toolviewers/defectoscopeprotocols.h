#pragma once
// The protocols the defectoscope viewer makes from its marked intervals:
// the calibration protocol (Shift + left click on an empty place of the
// picture; ctrlHeld: Ctrl was held as well) and the pressure-gauge test
// protocol (Shift + right click on an empty place).

class TDATVIS_DEFORP;

void CalibrationProtocol(TDATVIS_DEFORP& viewer, bool ctrlHeld);
void PressureGaugeTest(TDATVIS_DEFORP& viewer);

// How often each protocol was asked for in this run, and whether Ctrl was
// held at the last calibration request.
struct ProtocolRequests {
    int calibration = 0;
    int gaugeTest = 0;
    bool ctrlHeld = false;
};
const ProtocolRequests& DefectoscopeProtocolRequests();
