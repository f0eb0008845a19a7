/*
 * Derives a viewer's options from the flowmeter's and passes them, with its own curve set, to the
 * base viewer class.
 */
#include "toolviewers/noiseviewer.h"

#include "toolviewers/flowdepth.h"
#include "toolviewers/flowsave.h"

TDATADEVVISNOISE* DATADEVVISNOISE = nullptr;

CurveViewerOptions NoiseViewerOptions() {
    CurveViewerOptions o = FlowViewerOptions("DATADEVVISNOISE");
    o.edit.keysOnRelease = true;
    o.depth = FlowDepthOptions(true);
    o.save = FlowSaveOptions(true);
    return o;
}

TDATADEVVISNOISE::TDATADEVVISNOISE(QWidget* owner, const DeviceRecord& record)
    : TDATADEVVISVUR(NoiseViewerOptions(), NoiseCurveSet(), true, owner, record) {}

TDATADEVVISNOISE::~TDATADEVVISNOISE() {
    // An older viewer that closes must not clear the pointer when it already names another one.
    if (DATADEVVISNOISE == this) DATADEVVISNOISE = nullptr;
}
