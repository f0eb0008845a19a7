#include "toolviewers/flowsave.h"

uint16_t FlowmeterAglNameClockOffset = 0;
uint16_t NoiseAglNameClockOffset = 0;

ViewerSaveOptions FlowSaveOptions(bool noiseMeter) {
    return {.zoomedSavesText = false,
            .refuseEditedTime = true,
            .aglNameClock = noiseMeter ? &NoiseAglNameClockOffset : &FlowmeterAglNameClockOffset};
}
