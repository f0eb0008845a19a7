#include "devlink/deviceactionwindows.h"

namespace {

// None of these windows exists yet: the live-test windows, the defectoscope
// set-up and scenario windows and the survey window are set here when their
// subsystems are built.
DeviceActionWindows ProgramWindows() {
    DeviceActionWindows w;
    w.gaugeLiveTest = [](const std::vector<std::string>&) {};
    w.flowmeterLiveTest = [] {};
    w.tevo42LiveTest = [] {};
    w.gammaLiveTest = [](bool) {};
    w.felaSetup = [] {};
    w.scenarioEditor = [] {};
    w.liveSurvey = [](SurveyFamily) {};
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
