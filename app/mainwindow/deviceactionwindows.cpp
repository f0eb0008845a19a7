#include "mainwindow/deviceactionwindows.h"

#include "survey/livesurvey.h"

namespace {

// Only the live survey opens a window; the live-test, set-up and scenario
// entries do nothing.
DeviceActionWindows ProgramWindows() {
    DeviceActionWindows w;
    w.gaugeLiveTest = [](const std::vector<std::string>&) {};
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
