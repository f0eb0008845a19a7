/*
 * Hands the viewer's two protocol requests to the shared protocol code, counting each one before
 * passing it on, and supplies the option set and heading function for the calibration protocol.
 * The counts sit in one file-local object shared by all callers.
 */
#include "toolviewers/defectoscopeprotocols.h"

#include "viewers/viewerprotocols.h"

namespace {

ProtocolRequests requests;

}  // namespace

std::string DefectoscopeListHeading(const std::string& name) {
    // The comparison is exact, so a name still carrying its "&" suffix would fall through to the
    // last return.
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

void DefectoscopeCalibrationProtocol(CurveView& viewer, bool ctrlHeld) {
    ++requests.calibration;
    requests.ctrlHeld = ctrlHeld;
    CalibrationProtocol(viewer, ctrlHeld, DefectoscopeCalibrationOptions());
}

void DefectoscopePressureGaugeTest(CurveView& viewer) {
    ++requests.gaugeTest;
    GaugeTestProtocol(viewer);
}

const ProtocolRequests& DefectoscopeProtocolRequests() {
    return requests;
}
