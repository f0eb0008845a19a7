// The clicks that ask for either protocol are counted; no protocol is made.

#include "toolviewers/defectoscopeprotocols.h"

namespace {

ProtocolRequests requests;

}  // namespace

void CalibrationProtocol(TDATVIS_DEFORP&, bool ctrlHeld) {
    ++requests.calibration;
    requests.ctrlHeld = ctrlHeld;
}

void PressureGaugeTest(TDATVIS_DEFORP&) {
    ++requests.gaugeTest;
}

const ProtocolRequests& DefectoscopeProtocolRequests() {
    return requests;
}
