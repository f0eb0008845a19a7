#include "mainwindow/deviceactionwindows.h"

#include "livetest/testdev.h"
#include "survey/livesurvey.h"

namespace {

// The gauges' live test and the live survey open their windows; the other
// live-test, set-up and scenario entries do nothing.
DeviceActionWindows ProgramWindows() {
    DeviceActionWindows w;
    w.gaugeLiveTest = [](const GaugeControls& controls) { RunGaugeLiveTest(controls); };
    w.flowmeterLiveTest = [] {};
    w.tevo42LiveTest = [] {};
    w.gammaLiveTest = [](bool) {};
    w.felaSetup = [] {};
    w.scenarioEditor = [] {};
    w.liveSurvey = [](SurveyFamily family) { RunLiveSurvey(family); };
    return w;
}

}  // namespace

DeviceActionWindows& ActionWindows() {
    static DeviceActionWindows windows = ProgramWindows();
    return windows;
}

void ResetActionWindows() {
    ActionWindows() = ProgramWindows();
}
