#include "toolviewers/flowmakers.h"

#include "records/viewerregistry.h"
#include "toolviewers/flowviewer.h"
#include "toolviewers/noiseviewer.h"

void RegisterFlowmeterViewers() {
    RegisterViewerMaker(ViewerFamily::Flowmeter, [](const DeviceRecord& record) {
        auto* viewer = new TDATADEVVISVUR(nullptr, record);
        DATADEVVISVUR = viewer;
        return static_cast<RecordViewerWindow*>(viewer);
    });
    RegisterViewerMaker(ViewerFamily::NoiseMeter, [](const DeviceRecord& record) {
        auto* viewer = new TDATADEVVISNOISE(nullptr, record);
        DATADEVVISNOISE = viewer;
        return static_cast<RecordViewerWindow*>(viewer);
    });
}
