#include "toolviewers/defectoscopeprotocols.h"

#include "toolviewers/defectoscopewindow.h"
#include "viewers/viewerprotocols.h"

namespace {

ProtocolRequests requests;

}  // namespace

std::string DefectoscopeListHeading(const std::string& name) {
    if (name == "TАЦП" || name == "TADC") return "[Температура]";
    if (name == "TPАЦП" || name == "TPADC") return "[ТемператураДавления]";
    if (name == "PАЦП" || name == "PADC") return "[Давление]";
    return "[" + name + "]";
}

CalibrationProtocolOptions DefectoscopeCalibrationOptions() {
    CalibrationProtocolOptions o;
    o.table.groupTpAsPressure = false;
    o.listHeading = DefectoscopeListHeading;
    o.listInDataFolder = true;
    o.tellDropped = true;
    return o;
}

void CalibrationProtocol(TDATVIS_DEFORP& viewer, bool ctrlHeld) {
    ++requests.calibration;
    requests.ctrlHeld = ctrlHeld;
    CalibrationProtocol(static_cast<CurveView&>(viewer), ctrlHeld,
                        DefectoscopeCalibrationOptions());
}

void PressureGaugeTest(TDATVIS_DEFORP& viewer) {
    ++requests.gaugeTest;
    GaugeTestProtocol(viewer);
}

const ProtocolRequests& DefectoscopeProtocolRequests() {
    return requests;
}
