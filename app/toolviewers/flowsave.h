#pragma once
// "Сохранить" and "Экспорт" of the flowmeter and noise-meter viewers: the
// shared commands (viewers/viewerexport) with the rules of these viewers:
// - no text save of a zoomed window: "Сохранить" always cuts excerpts from
//   the raw record (or exports, once depth is loaded);
// - an excerpt is cut by element numbers of the time curve, which name raw
//   records only while that curve is as the conversion made it: once it has
//   been cut, averaged, read back or shifted, "Сохранить" says so and offers
//   the export instead;
// - an AGL time curve is sampled at its span over its element count,
//   unrounded, up to its own last index;
// - each viewer class names its AGL data files by a clock of its own.

#include <cstdint>

#include "viewers/vieweroptions.h"

// The AGL name clocks (AglNameClockOffset) of the flowmeter and the
// noise-meter viewers: seconds added to the clock when a data file is named,
// 60 more per file; 0 when the program starts, never reset. Shared by all
// the open windows of a class, so that their files never get the same name.
extern uint16_t FlowmeterAglNameClockOffset;
extern uint16_t NoiseAglNameClockOffset;

ViewerSaveOptions FlowSaveOptions(bool noiseMeter);
