#pragma once
// Depth in the flowmeter and noise-meter viewers: "Добавить глубину" and
// "Привязать к глубине" run the shared depth commands (viewers/depthlinking)
// with the rules of these viewers:
// - a linking copies every time-indexed curve, the time curve included, and
//   "Отменить" in an interval's dialog only keeps that pair's marks: the
//   linking goes on with them;
// - at a stop (many samples at one depth) each copy takes its own first
//   point there, whatever the copies made before it took;
// - a depth load keeps the old depth curve until a new one is made, leaves
//   the view as it was when none is, and fits every curve from the view's
//   common first index, so the curves stay aligned;
// - the noise-meter window is hidden while the loaded depth is fitted and
//   shown in front again afterwards.

#include "viewers/vieweroptions.h"

ViewerDepthOptions FlowDepthOptions(bool noiseMeter);
