/*
 * Binds each entry of the window table to the function that opens the real window, and keeps the
 * one table that the device actions call through, so an entry can be replaced without touching the
 * actions.
 */
#include "mainwindow/deviceactionwindows.h"

#include "livetest/pel32.h"
#include "livetest/testdev.h"
#include "livetest/testtev42a.h"
#include "livetest/testvur.h"
#include "programming/scenarioeditor.h"
#include "programming/setupfela.h"
#include "survey/livesurvey.h"

namespace {

// The live tests, the defectoscope set-up windows and the live survey open
// their windows.
DeviceActionWindows ProgramWindows() {
    DeviceActionWindows w;
    w.gaugeLiveTest = [](const GaugeControls& controls) { RunGaugeLiveTest(controls); };
    w.flowmeterLiveTest = [] { RunFlowmeterLiveTest(); };
    w.tevo42LiveTest = [] { RunMultiSensorLiveTest(); };
    w.gammaLiveTest = [](bool photomultiplierButtons) { RunGammaLiveTest(photomultiplierButtons); };
    w.felaSetup = [] { ShowFelaSetup(); };
    w.scenarioEditor = [] { ShowScenarioEditor(); };
    w.liveSurvey = [](SurveyFamily family) { RunLiveSurvey(family); };
    return w;
}

}  // namespace

DeviceActionWindows& ActionWindows() {
    static DeviceActionWindows windows = ProgramWindows();
    return windows;
}

void ResetActionWindows() {
    // Assigns into the existing table, so references taken earlier from ActionWindows stay valid
    // and see the restored entries.
    ActionWindows() = ProgramWindows();
}
