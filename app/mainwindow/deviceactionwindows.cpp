#include "mainwindow/deviceactionwindows.h"

#include "survey/livesurvey.h"

namespace {

// None of these windows exists yet but the survey window: the live-test
// windows and the defectoscope set-up and scenario windows are set here when
// their subsystems are built.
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
