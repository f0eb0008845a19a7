#include "toolviewers/flowdepth.h"

ViewerDepthOptions FlowDepthOptions(bool noiseMeter) {
    return {.linkTimeCurve = true,
            .cancelKeepsMarks = true,
            .loadFitsCommonOrigin = true,
            .hideWhileLoadFits = noiseMeter,
            .unloadedKeepsView = true};
}
